/*
 * Finds out, without blocking, whether something listens at one of several addresses. The
 * constructor asks the places in order: a local socket is settled on the spot, while a TCP connect
 * still under way is kept in m_pending with a write event. The result then comes from the loop,
 * through a defer event when it is already known, otherwise through the write events or the
 * deadline. Whichever callback settles the question goes through finish(), which releases the
 * events and sockets before it reports.
 */
#include "platform/ListenProbe.h"

#include "platform/SoundServerTime.h"

#include <pulse/pulseaudio.h>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The library's port when a TCP place names none.
const char *const kDefaultPort = "4713";

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether something listens on the local socket `path`. A server held
// still whose queue of connections is full refuses a non-blocking connect
// with EAGAIN; a refusal (ECONNREFUSED) or no socket there is nobody.
bool localSocketListens(const std::string &path)
{
    // Zeroed first, and a path that would fill sun_path is turned away, so a terminating zero byte
    // always follows the copied path.
    sockaddr_un address{};
    if (path.empty() || path[0] != '/' || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // Read before close(), which may overwrite errno.
    const int error = connected == 0 ? 0 : errno;
    ::close(probe);
    return connected == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

} // namespace

ListenProbe::ListenProbe(pa_mainloop_api *api, const std::vector<std::string> &places, int answerMs, Done done)
    : m_api(api)
    , m_done(std::move(done))
{
    // Stops at the first place known to be there, so probe() can assign m_somebodyThere outright
    // without losing an earlier yes.
    for (const std::string &place : places) {
        if (m_somebodyThere)
            break;
        probe(place);
    }
    if (m_somebodyThere || m_pending.empty()) {
        // Known now; told from the loop all the same.
        m_defer = m_api->defer_new(m_api, onDefer, this);
        return;
    }
    // Reached only with connects still open and no yes so far; one deadline covers them all,
    // whichever place they came from.
    const timeval when = soundServerTimeIn(answerMs);
    m_deadline = m_api->time_new(m_api, &when, onDeadline, this);
}

ListenProbe::~ListenProbe()
{
    // After finish() the pointers are null and the entries reset, so nothing is released twice;
    // before it, this drops the question and the callback is never called.
    if (m_defer)
        m_api->defer_free(m_defer);
    if (m_deadline)
        m_api->time_free(m_deadline);
    for (std::size_t index = 0; index < m_pending.size(); ++index)
        closePending(index);
}

void ListenProbe::probe(const std::string &place)
{
    if (startsWith(place, "unix:")) {
        m_somebodyThere = localSocketListens(place.substr(5));
        return;
    }
    if (startsWith(place, "/")) {
        m_somebodyThere = localSocketListens(place);
        return;
    }
    std::string address = place;
    for (const char *prefix : {"tcp:", "tcp4:", "tcp6:"}) {
        if (startsWith(address, prefix)) {
            address.erase(0, std::strlen(prefix));
            break;
        }
    }
    probeTcp(address);
}

void ListenProbe::probeTcp(const std::string &address)
{
    // "host", "host:port" or "[v6 address]:port", as the library reads them.
    std::string host = address;
    std::string port = kDefaultPort;
    if (startsWith(address, "[")) {
        const std::size_t close = address.find(']');
        if (close == std::string::npos)
            return;
        // For "[::1]:4713" close is 4: the host is the 3 characters from index 1, "::1", and the
        // port starts at index 6. "[::1]" alone, or with nothing after the colon, keeps the
        // default port.
        host = address.substr(1, close - 1);
        if (address.size() > close + 2 && address[close + 1] == ':')
            port = address.substr(close + 2);
    } else if (const std::size_t colon = address.rfind(':'); colon != std::string::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    }
    // AI_NUMERICHOST below rejects names, so localhost is spelled out as both loopback addresses;
    // a server may listen on just one of them.
    std::vector<std::string> hosts{host};
    if (host == "localhost")
        hosts = {"127.0.0.1", "::1"};
    for (const std::string &numeric : hosts) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo *found = nullptr;
        if (::getaddrinfo(numeric.c_str(), port.c_str(), &hints, &found) != 0)
            continue;
        for (const addrinfo *entry = found; entry && !m_somebodyThere; entry = entry->ai_next) {
            const int fd = ::socket(entry->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
                m_somebodyThere = true;
                ::close(fd);
            } else if (errno == EINPROGRESS) {
                // Answered by the kernel at once only when nobody listens
                // on this machine; told by the loop.
                Pending pending;
                pending.fd = fd;
                m_pending.push_back(pending);
            } else {
                ::close(fd);
            }
        }
        ::freeaddrinfo(found);
    }
    // Their events once every place is asked: a full vector moves.
    for (Pending &pending : m_pending) {
        // m_pending is shared by the TCP places, so entries from an earlier call already have
        // their event and must not get a second.
        if (!pending.event)
            pending.event = m_api->io_new(m_api, pending.fd,
                                          pa_io_event_flags_t(PA_IO_EVENT_OUTPUT | PA_IO_EVENT_ERROR | PA_IO_EVENT_HANGUP),
                                          onWritable, this);
    }
}

void ListenProbe::closePending(std::size_t index)
{
    // The event goes before its descriptor, so the loop never watches a closed one. The entry is
    // reset, not erased: indices stay valid and a second call does nothing.
    Pending &pending = m_pending[index];
    if (pending.event)
        m_api->io_free(pending.event);
    if (pending.fd >= 0)
        ::close(pending.fd);
    pending = Pending();
}

void ListenProbe::finish(bool somebodyThere)
{
    if (!m_done)
        return;
    // Moved to a local so that the callable outlives the probe if the callee destroys it; the
    // emptied m_done makes later calls return at once.
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (m_defer)
        m_api->defer_free(m_defer);
    m_defer = nullptr;
    if (m_deadline)
        m_api->time_free(m_deadline);
    m_deadline = nullptr;
    for (std::size_t index = 0; index < m_pending.size(); ++index)
        closePending(index);
    // Last: this probe may be gone after it.
    done(somebodyThere);
}

void ListenProbe::settleIfDone()
{
    bool open = false;
    for (const Pending &pending : m_pending)
        open = open || pending.fd >= 0;
    if (m_somebodyThere || !open)
        finish(m_somebodyThere);
}

void ListenProbe::onDefer(pa_mainloop_api *, pa_defer_event *, void *self)
{
    auto *probe = static_cast<ListenProbe *>(self);
    probe->finish(probe->m_somebodyThere);
}

void ListenProbe::onWritable(pa_mainloop_api *, pa_io_event *event, int fd, pa_io_event_flags_t, void *self)
{
    auto *probe = static_cast<ListenProbe *>(self);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        error = errno;
    // Still under way: asked again when it says more.
    if (error == EINPROGRESS)
        return;
    probe->m_somebodyThere = probe->m_somebodyThere || error == 0;
    for (std::size_t index = 0; index < probe->m_pending.size(); ++index) {
        if (probe->m_pending[index].event == event)
            probe->closePending(index);
    }
    // Nothing may touch the probe after this: the callback may have destroyed it.
    probe->settleIfDone();
}

void ListenProbe::onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *probe = static_cast<ListenProbe *>(self);
    // Unanswered: a server whose queue is full, or one that is slow.
    probe->finish(true);
}
