#pragma once

#include <cstdint>

// The player's request to a reader (core/ReaderPool.h): "decode" a local
// song into PCM that the application plays as it comes.
//
//   request  "decode": "path" (the file's name as bytes), "rate" (samples a
//            second, 8000 to 192000), "channels" (1 or 2), "at" (where to
//            start, in milliseconds; 0 when not given).
//   question "pcm": the first states the format and the song's length
//            ("rate", "channels", "format" = "s16", "duration" in
//            milliseconds, 0 when unknown) and carries no samples; each
//            next one carries "data" (interleaved signed 16-bit samples,
//            least significant byte first, at most kMaxPcmBytes) and "at",
//            the position of its first sample in milliseconds. After a seek
//            the next one starts where the seek landed.
//   reply    "more" (go on), "seek" ("at" in milliseconds) or "stop".
//   answer   "end" (the song is over), "stopped" (after "stop"), or
//            "decode-error" with "cause" (one of the causes below) and
//            "why" (for the log).
//
// A reader decodes only what the application asked for: the flow of pcm
// questions and replies paces it to the playing. Plain C++, shared by the
// reader and the application.
namespace decode_messages {

inline constexpr char kRequest[] = "decode";
inline constexpr char kPcm[] = "pcm";
inline constexpr char kMore[] = "more";
inline constexpr char kSeek[] = "seek";
inline constexpr char kStop[] = "stop";
inline constexpr char kEnd[] = "end";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kError[] = "decode-error";

inline constexpr char kSampleFormat[] = "s16";
inline constexpr int kBytesPerSample = 2;

// The samples of one pcm question: about 370 ms of stereo at 44.1 kHz.
inline constexpr std::uint32_t kMaxPcmBytes = 64u * 1024;

inline constexpr int kMinRate = 8000;
inline constexpr int kMaxRate = 192000;

// Why a song cannot be decoded.
inline constexpr char kCauseMissing[] = "missing";         // no file at the path
inline constexpr char kCauseUnreadable[] = "unreadable";   // not a regular file, or it cannot be read
inline constexpr char kCauseNotMedia[] = "not-media";      // no single-file format takes it
inline constexpr char kCauseNoAudio[] = "no-audio";        // no audio stream
inline constexpr char kCauseUnsupported[] = "unsupported"; // no decoder for its codec
inline constexpr char kCauseBroken[] = "broken";           // reading or decoding failed on the way
inline constexpr char kCauseRequest[] = "request";         // the request or a reply made no sense

} // namespace decode_messages
