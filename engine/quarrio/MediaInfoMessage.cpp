/*
 * Turns a MediaInfo into a flat message of text fields and back. Tags travel as fields with a
 * prefix, beside the fixed fields. Reading is stricter than writing: the kind, the flags and the
 * numbers must all pass before the caller's object is assigned, while tags and the format name are
 * only cut to their limits.
 */
#include "engine/quarrio/MediaInfoMessage.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace quarrio {

namespace {

// The prefix keeps a file's own tag called "duration" apart from the fixed field of that name.
const std::string kTagPrefix = "tag:";

// Without a precision, to_chars gives the shortest text that reads back as the same double, with a
// point whatever the locale; 187.5 becomes "187.5".
std::string numberText(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The whole text must be one finite number: "12.5s" fails because reading stops before the "s",
// and "inf" or "nan", which from_chars accepts, fail the last check.
bool readNumber(const std::string &text, double *value)
{
    if (text.empty())
        return false;
    double parsed = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool readFlag(const reader::Message &message, const char *key, bool *value)
{
    const std::string text = message.get(key);
    if (text != "0" && text != "1")
        return false;
    *value = text == "1";
    return true;
}

} // namespace

reader::Message MediaInfoMessage::toMessage(const MediaInfo &info)
{
    reader::Message message(kKind);
    message.append("ok", info.ok ? "1" : "0");
    message.append("duration", numberText(info.duration));
    message.append("bitRate", std::to_string(info.bitRate));
    message.append("height", std::to_string(info.height));
    message.append("hasAudio", info.hasAudio ? "1" : "0");
    message.append("hasVideo", info.hasVideo ? "1" : "0");
    message.append("format", info.formatName.substr(0, kMaxTagBytes));
    std::size_t tags = 0;
    for (const auto &tag : info.tags) {
        // The count goes up before the key length is checked, so a tag left out for its long key
        // still uses one of the places.
        if (tags++ == kMaxTags)
            break;
        // The map's keys are unique, and so are they with the prefix; a key
        // too long for a message is left out.
        if (tag.first.size() + kTagPrefix.size() > 0xFFFF)
            continue;
        message.append(kTagPrefix + tag.first, tag.second.substr(0, kMaxTagBytes));
    }
    return message;
}

bool MediaInfoMessage::fromMessage(const reader::Message &message, MediaInfo *info)
{
    if (message.kind() != kKind)
        return false;
    MediaInfo read;
    if (!readFlag(message, "ok", &read.ok) || !readFlag(message, "hasAudio", &read.hasAudio)
        || !readFlag(message, "hasVideo", &read.hasVideo) || !readNumber(message.get("duration"), &read.duration)
        || read.duration < 0)
        return false;
    // This default marks a number that could not be had. It lies below INT_MIN, so the range check
    // on the height catches it too, before the narrowing to int.
    const std::int64_t none = INT64_MIN;
    const std::int64_t bitRate = message.getInt("bitRate", none);
    const std::int64_t height = message.getInt("height", none);
    if (bitRate == none || height < INT_MIN || height > INT_MAX)
        return false;
    read.bitRate = (long long)bitRate;
    read.height = int(height);
    read.formatName = message.get("format").substr(0, kMaxTagBytes);
    for (const auto &field : message.fields()) {
        if (read.tags.size() == kMaxTags)
            break;
        if (field.first.compare(0, kTagPrefix.size(), kTagPrefix) == 0)
            read.tags[field.first.substr(kTagPrefix.size())] = field.second.substr(0, kMaxTagBytes);
    }
    *info = std::move(read);
    return true;
}

} // namespace quarrio
