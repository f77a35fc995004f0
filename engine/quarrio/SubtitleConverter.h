#pragma once

#include <functional>
#include <string>

namespace quarrio {

// Turns WebVTT or SubRip subtitles into LRC lyrics: one "[mm:ss.xx]text"
// line per cue, tags removed, the lines of a cue joined by a blank.
class SubtitleConverter
{
public:
    // True when the text holds subtitle cues (a "-->" timing line).
    static bool looksLikeSubtitles(const std::string &text);
    // False when no cue could be read, or when stop() turned true (it is
    // asked before every line).
    static bool toLrc(const std::string &subtitles, std::string *lrc, const std::function<bool()> &stop = {});
};

} // namespace quarrio
