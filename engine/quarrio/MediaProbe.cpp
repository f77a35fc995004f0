#include "engine/quarrio/MediaProbe.h"

#include "core/ReaderPool.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/Log.h"
#include "engine/quarrio/MediaInfoMessage.h"
#include "engine/quarrio/RangeReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quarrio {

namespace {

// The most a reader asks for at once (libavformat reads 32 KiB pieces).
constexpr std::int64_t kMostBytesAsked = 1 << 20;
// What a remote probe reads at most (RangeReader's budget), for its
// deadline.
constexpr std::uint64_t kRemoteProbeBytes = std::uint64_t(8) << 20;

// The library's readers and their pool end with it, when it is unloaded or
// the process exits (Engine::terminate ends the readers earlier, for good).
// Made before the engine, this ends after it: the engine's threads are
// joined then.
struct EndReadersWithLibrary
{
    ~EndReadersWithLibrary() { reader::ReaderPool::releaseShared(); }
} endReadersWithLibrary;

MediaInfo fromAnswer(const reader::Answer &answer, const char *what)
{
    MediaInfo info;
    switch (answer.outcome) {
    case reader::Outcome::Answered:
        if (!MediaInfoMessage::fromMessage(answer.message, &info)) {
            logLine("probe", std::string(what) + " refused: the reader answered "
                                 + (answer.message.kind() == "error" ? "that it failed" : "no media"));
            return MediaInfo();
        }
        return info;
    case reader::Outcome::Stopped:
        return info;
    case reader::Outcome::Failed:
    case reader::Outcome::Unavailable:
        logLine("probe", std::string(what) + " refused: " + answer.why);
        return info;
    }
    return info;
}

} // namespace

MediaInfo MediaProbe::probeFile(const std::string &path, const std::function<bool()> &shouldAbort)
{
    const long long size = Files::size(path);
    if (size <= 0)
        return MediaInfo();
    reader::Message request("probe");
    request.set("path", path);
    return fromAnswer(reader::ReaderPool::shared().ask(request, std::uint64_t(size), shouldAbort), "a local file");
}

MediaInfo MediaProbe::probeReader(RangeReader &reader, const std::string &nameHint,
                                  const std::function<bool()> &shouldAbort)
{
    reader::Message request("probe-stream");
    request.set("name", nameHint);
    // The reader reads the bytes this library fetched, through its
    // questions: it never reaches the network itself.
    std::vector<std::uint8_t> buffer;
    const auto answer = [&reader, &buffer](const reader::Message &question, reader::Message *reply) {
        if (question.kind() == "size") {
            *reply = reader::Message("size");
            reply->setInt("size", reader.size() > 0 ? reader.size() : -1);
            return true;
        }
        if (question.kind() != "read")
            return false;
        const std::int64_t at = question.getInt("at", -1);
        const std::int64_t size = question.getInt("size", -1);
        if (at < 0 || size <= 0 || size > kMostBytesAsked)
            return false;
        buffer.resize(std::size_t(size));
        const int got = reader.seek(at, SEEK_SET) < 0 ? -1 : reader.read(buffer.data(), int(size));
        if (got < 0) {
            *reply = reader::Message("error");
            return true;
        }
        *reply = reader::Message("bytes");
        reply->set("data", std::string(reinterpret_cast<const char *>(buffer.data()), std::size_t(got)));
        return true;
    };
    const std::uint64_t bytes =
        reader.size() > 0 ? std::min(std::uint64_t(reader.size()), kRemoteProbeBytes) : kRemoteProbeBytes;
    return fromAnswer(reader::ReaderPool::shared().ask(request, bytes, shouldAbort, answer), "a remote file");
}

} // namespace quarrio
