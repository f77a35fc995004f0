#pragma once

#include <functional>
#include <map>
#include <string>

namespace quarrio {

class RangeReader;

// What libavformat tells about a media file.
struct MediaInfo
{
    bool ok = false;          // audio or video streams were found
    double duration = 0;      // seconds, 0 when unknown
    long long bitRate = 0;    // bits per second of the audio (or the whole file)
    int height = 0;           // of the video stream, 0 without video
    bool hasAudio = false;
    bool hasVideo = false;    // a real video stream, not an attached cover
    std::string formatName;   // libavformat's short name(s), e.g. "mp3"
    std::map<std::string, std::string> tags;  // lower-case keys

    // The first of the format names: what ffmpeg's "-f" takes to read the
    // file as this format ("mov" for "mov,mp4,m4a,...").
    std::string demuxer() const { return formatName.substr(0, formatName.find(',')); }
};

// Looks into media files with libavformat. Only the single-file formats of
// core/MediaFormats.h are read, and nothing the file names is opened: a
// playlist or a reference file is no media.
class MediaProbe
{
public:
    // A local file. shouldAbort may be empty.
    static MediaInfo probeFile(const std::string &path, const std::function<bool()> &shouldAbort = {});
    // A remote file through a reader; nameHint (the link's file name) helps
    // to recognise the format.
    static MediaInfo probeReader(RangeReader &reader, const std::string &nameHint,
                                 const std::function<bool()> &shouldAbort);
};

} // namespace quarrio
