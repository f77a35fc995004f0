#include "platform/SoundOutputCheck.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// -1 until answered; then whether the server named a device so.
extern "C" void onSinkInfo(pa_context *, const pa_sink_info *info, int last, void *found)
{
    int &answer = *static_cast<int *>(found);
    if (info)
        answer = 1;
    else if (last != 0 && answer < 0)
        answer = 0; // the list's end, or an error (no such device)
}

struct ClientQuestion
{
    const QByteArray *name = nullptr;
    int named = 0;     // clients of that name listed so far
    bool done = false; // the list's end
    bool failed = false;
};

extern "C" void onClientInfo(pa_context *, const pa_client_info *info, int last, void *asked)
{
    auto &question = *static_cast<ClientQuestion *>(asked);
    if (info && info->name && *question.name == info->name)
        ++question.named;
    if (last != 0) {
        question.done = true;
        question.failed = last < 0;
    }
}

// The clients of a name, every playback stream with its client and device,
// and the devices, as the server lists them; each list taken to its end.
struct StreamQuestion
{
    // Far above any real server's lists: a server that lists more is
    // taken as no answer.
    static constexpr std::size_t kMostListed = 1 << 16;

    const QByteArray *client = nullptr;
    std::vector<uint32_t> clients;                       // of that name
    std::vector<std::pair<uint32_t, uint32_t>> streams;  // client, device
    std::vector<uint32_t> devices;
    int listsDone = 0;
    bool failed = false;

    void ended(int last)
    {
        if (last == 0)
            return;
        ++listsDone;
        failed = failed || last < 0;
    }
    bool tooMany() const
    {
        return clients.size() > kMostListed || streams.size() > kMostListed || devices.size() > kMostListed;
    }
};

extern "C" void onStreamClient(pa_context *, const pa_client_info *info, int last, void *asked)
{
    auto &question = *static_cast<StreamQuestion *>(asked);
    if (info && info->name && *question.client == info->name && !question.tooMany())
        question.clients.push_back(info->index);
    question.ended(last);
}

extern "C" void onStream(pa_context *, const pa_sink_input_info *info, int last, void *asked)
{
    auto &question = *static_cast<StreamQuestion *>(asked);
    if (info && !question.tooMany())
        question.streams.emplace_back(info->client, info->sink);
    question.ended(last);
}

extern "C" void onStreamDevice(pa_context *, const pa_sink_info *info, int last, void *asked)
{
    auto &question = *static_cast<StreamQuestion *>(asked);
    if (info && !question.tooMany())
        question.devices.push_back(info->index);
    question.ended(last);
}

using Requests = std::vector<pa_operation *>;

// The local sockets the desktop's clients would reach the sound server on:
// the ones PULSE_SERVER names, else the user's and the system's own.
QByteArrayList serverSockets()
{
    QByteArrayList paths;
    const QByteArray named = qgetenv("PULSE_SERVER");
    if (!named.trimmed().isEmpty()) {
        for (QByteArray entry : named.simplified().split(' ')) {
            // "{machine}unix:/path": only this machine's can be probed, and
            // a server on another machine is not ours to probe.
            if (entry.startsWith('{')) {
                const int end = entry.indexOf('}');
                entry = end < 0 ? QByteArray() : entry.mid(end + 1);
            }
            if (entry.startsWith("unix:"))
                entry = entry.mid(5);
            if (entry.startsWith('/'))
                paths << entry;
        }
        return paths;
    }
    const QByteArray runtime = qgetenv("PULSE_RUNTIME_PATH");
    if (!runtime.isEmpty())
        paths << runtime + "/native";
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        paths << xdg + "/pulse/native";
    paths << "/run/pulse/native" << "/var/run/pulse/native";
    return paths;
}

// Whether something listens on a local socket at `path`. A server held still
// accepts nobody, and once its queue of connections waiting to be accepted
// is full a connect() fails at once with EAGAIN, which libpulse reports as
// the connection refused: only ECONNREFUSED (nobody listens) and a socket
// that is not there mean no server.
bool listensOn(const QByteArray &path)
{
    sockaddr_un address{};
    if (path.size() >= int(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int error = connected == 0 ? 0 : errno;
    ::close(probe);
    return connected == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

// libpulse could not connect: whether that is because there is no server,
// rather than a server there that takes no connection now. Where the
// server is not reached through a local socket, libpulse's word is taken.
bool noServerListens()
{
    const QByteArrayList paths = serverSockets();
    return std::none_of(paths.begin(), paths.end(), listensOn);
}

// Asks the desktop's sound server one question on a connection of this
// call's own: `ask` sends its requests once the connection is ready;
// `answered` says when their callbacks have the answer. `refused` is set
// when there was no server to ask (its socket is not there, or nobody
// listens on it); a server there that takes no connection now (held still,
// its queue full) is only slow. The server the desktop's clients use, as Qt's output
// finds it; never one started for this question.
void askSoundServer(const std::function<Requests(pa_context *)> &ask, const std::function<bool()> &answered,
                    int timeoutMs, bool *refused)
{
    *refused = false;
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "songvane output check");
    Requests asked;
    bool sent = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        *refused = true;
    else if (context) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!answered() && !deadline.hasExpired()) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                *refused = !sent;
                break;
            }
            if (state == PA_CONTEXT_READY && !sent) {
                sent = true;
                asked = ask(context);
                if (asked.empty() || std::count(asked.begin(), asked.end(), nullptr) > 0)
                    break;
            }
            if (sent && std::none_of(asked.begin(), asked.end(), [](pa_operation *operation) {
                    return operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING;
                }))
                break;
            // One turn of the loop, waiting at most until the deadline.
            const qint64 left = qMax<qint64>(0, deadline.remainingTime());
            if (pa_mainloop_prepare(loop, int(qMin<qint64>(left, 1000)) * 1000) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    for (pa_operation *operation : asked) {
        if (!operation)
            continue;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    if (*refused)
        *refused = noServerListens();
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
}

} // namespace

SoundServerAnswer sound_output_exists(const QByteArray &name, int timeoutMs)
{
    if (name.isEmpty())
        return SoundServerAnswer::No;
    int found = -1;
    bool refused = false;
    askSoundServer(
        [&](pa_context *context) {
            return Requests{pa_context_get_sink_info_by_name(context, name.constData(), onSinkInfo, &found)};
        },
        [&] { return found >= 0; }, timeoutMs, &refused);
    if (found >= 0)
        return found == 1 ? SoundServerAnswer::Yes : SoundServerAnswer::No;
    return refused ? SoundServerAnswer::NoServer : SoundServerAnswer::NoAnswer;
}

int sound_server_clients_named(const QByteArray &name, int timeoutMs)
{
    if (name.isEmpty())
        return -1;
    ClientQuestion question;
    question.name = &name;
    bool refused = false;
    askSoundServer(
        [&](pa_context *context) { return Requests{pa_context_get_client_info_list(context, onClientInfo, &question)}; },
        [&] { return question.done; }, timeoutMs, &refused);
    return question.done && !question.failed ? question.named : -1;
}

SoundServerAnswer sound_client_has_stream(const QByteArray &client, int timeoutMs)
{
    if (client.isEmpty())
        return SoundServerAnswer::No;
    StreamQuestion question;
    question.client = &client;
    bool refused = false;
    // Sent together, answered in turn: one moment's lists.
    askSoundServer(
        [&](pa_context *context) {
            return Requests{pa_context_get_client_info_list(context, onStreamClient, &question),
                            pa_context_get_sink_input_info_list(context, onStream, &question),
                            pa_context_get_sink_info_list(context, onStreamDevice, &question)};
        },
        [&] { return question.listsDone == 3; }, timeoutMs, &refused);
    if (question.listsDone < 3 || question.failed || question.tooMany())
        return refused ? SoundServerAnswer::NoServer : SoundServerAnswer::NoAnswer;
    const auto listed = [](const std::vector<uint32_t> &indices, uint32_t index) {
        return index != PA_INVALID_INDEX && std::find(indices.begin(), indices.end(), index) != indices.end();
    };
    for (const std::pair<uint32_t, uint32_t> &stream : question.streams) {
        if (listed(question.clients, stream.first) && listed(question.devices, stream.second))
            return SoundServerAnswer::Yes;
    }
    return SoundServerAnswer::No;
}
