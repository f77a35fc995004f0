// Any bytes as a song the player asks a reader to decode: the handler of
// "decode" spoken to over a socket pair as the application speaks to it.
// Whatever the bytes, it answers first with the format or with a cause,
// sends only whole 16-bit stereo frames in blocks within the bound, at
// positions that never go before the start, and ends with an answer
// ("stopped" only once it was asked to stop, past 64 blocks); the input's
// first byte picks a seek on the way.
#include "core/DecodeMessages.h"
#include "fuzz/FuzzSongFile.h"
#include "reader/DecodeHandler.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace decode_messages;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)quiet;
    const QString song = fuzzSongFile(data, size);
    if (song.isEmpty())
        return 0;
    int toReader[2];
    int fromReader[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toReader) != 0)
        return 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromReader) != 0) {
        ::close(toReader[0]);
        ::close(toReader[1]);
        return 0;
    }
    reader::Message request(kRequest);
    request.set("path", QFile::encodeName(song).toStdString());
    request.setInt("rate", 44100);
    request.setInt("channels", 2);
    std::thread handler([&] {
        reader::Channel channel(toReader[1], fromReader[1]);
        channel.send(reader::decodeSong(request, channel));
    });

    reader::Channel app(fromReader[0], toReader[0]);
    const int seekAt = size > 0 ? data[0] % 8 : -1;
    reader::Message message;
    bool first = true;
    bool stopAsked = false;
    for (int block = 0; app.receive(&message); ++block) {
        if (message.kind() != kPcm) {
            // "stopped" answers a stop only.
            check(message.kind() == kEnd || message.kind() == kError
                  || (stopAsked && message.kind() == kStopped));
            if (message.kind() == kError)
                check(!message.get("cause").empty());
            break;
        }
        if (first) {
            check(!message.has("data") && message.getInt("rate") == 44100 && message.getInt("channels") == 2);
            check(message.getInt("duration", -1) >= 0);
            first = false;
        } else {
            const std::string samples = message.get("data");
            check(!samples.empty() && samples.size() <= kMaxPcmBytes && samples.size() % 4 == 0);
            check(message.getInt("at", -1) >= 0);
        }
        reader::Message reply(kMore);
        if (block == seekAt) {
            reply = reader::Message(kSeek);
            reply.setInt("at", 500);
        } else if (block > 64) {
            reply = reader::Message(kStop);
            stopAsked = true;
        }
        if (!app.send(reply))
            break;
    }
    for (int fd : {toReader[0], toReader[1], fromReader[0], fromReader[1]})
        ::shutdown(fd, SHUT_RDWR);
    handler.join();
    for (int fd : {toReader[0], toReader[1], fromReader[0], fromReader[1]})
        ::close(fd);
    return 0;
}
