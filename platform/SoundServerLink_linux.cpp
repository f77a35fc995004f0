#include "platform/SoundServerLink.h"

#include "platform/SoundServerStream.h"

#include <QCoreApplication>
#include <QDebug>

#include <pulse/pulseaudio.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::atomic<SoundServerLink *> s_link{nullptr};

// Whether something listens on the local socket `server` ("unix:/path" or
// "/path", as libpulse names the server it tried last). A server held still
// accepts nobody, and once its queue of connections waiting to be accepted
// is full a connect() fails at once (EAGAIN), which libpulse reports as the
// connection refused, as it does for a socket nobody listens on: only a
// connect refused (ECONNREFUSED) or a socket that is not there mean no
// server. A server not reached through a local socket: libpulse's word.
bool somethingListens(const char *server)
{
    if (!server)
        return false;
    const char *path = server;
    if (std::strncmp(path, "unix:", 5) == 0)
        path += 5;
    sockaddr_un address{};
    const std::size_t length = std::strlen(path);
    if (path[0] != '/' || length >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length);
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int error = connected == 0 ? 0 : errno;
    ::close(probe);
    return connected == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int, void *self)
{
    if (info && info->sample_spec.rate > 0)
        static_cast<std::atomic<int> *>(self)->store(int(info->sample_spec.rate));
}

void onServerInfo(pa_context *context, const pa_server_info *info, void *self)
{
    if (!info)
        return;
    auto *rate = static_cast<std::atomic<int> *>(self);
    if (info->sample_spec.rate > 0)
        rate->store(int(info->sample_spec.rate));
    // The default sink's own rate, where it has one to say.
    if (info->default_sink_name) {
        if (pa_operation *operation = pa_context_get_sink_info_by_name(context, info->default_sink_name, onSinkInfo, rate))
            pa_operation_unref(operation);
    }
}

} // namespace

SoundServerLink &SoundServerLink::instance()
{
    // Never destroyed: an output may close its stream after the end, and
    // nothing of it must depend on the order of the static objects' end.
    static SoundServerLink *const link = [] {
        auto *made = new SoundServerLink;
        s_link = made;
        return made;
    }();
    return *link;
}

SoundServerLink::SoundServerLink()
{
    const QString application = QCoreApplication::applicationName();
    m_name = application.isEmpty() ? std::string("Songvane") : application.toStdString();
    m_loop = pa_threaded_mainloop_new();
    // Named before it starts: once it runs, libpulse names the thread that
    // asks (here the GUI thread) instead of the loop's.
    if (m_loop)
        pa_threaded_mainloop_set_name(m_loop, "sound server");
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        qWarning() << "[player] the sound server's loop cannot start";
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_status = Status::Ended;
        return;
    }
    lock();
    connectNow();
    unlock();
}

void SoundServerLink::end()
{
    SoundServerLink *link = s_link.load();
    if (!link || !link->m_loop)
        return;
    link->lock();
    link->endHere();
    link->unlock();
    // Waits only for the loop's thread, which never waits for the server
    // (its sockets do not block): a server held still does not hold this.
    pa_threaded_mainloop_stop(link->m_loop);
    pa_threaded_mainloop_free(link->m_loop);
    link->m_loop = nullptr;
}

void SoundServerLink::lock()
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
}

void SoundServerLink::unlock()
{
    if (m_loop)
        pa_threaded_mainloop_unlock(m_loop);
}

void SoundServerLink::connectNow()
{
    // A stream opened meanwhile waits for what this try finds.
    setStatus(Status::Connecting);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_context = pa_context_new(api, m_name.c_str());
    if (!m_context) {
        setStatus(Status::NoServer);
        scheduleRetry();
        return;
    }
    m_wasReady = false;
    pa_context_set_state_callback(m_context, onContextState, this);
    // No server named: libpulse finds it as every client of the desktop
    // does. None is started for us.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && m_context)
        contextChanged();
}

void SoundServerLink::tryNow()
{
    if (m_status != Status::NoServer || m_context)
        return;
    if (m_retry) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_retry);
        m_retry = nullptr;
    }
    connectNow();
}

void SoundServerLink::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void SoundServerLink::scheduleRetry()
{
    if (m_retry || m_status == Status::Ended)
        return;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(kRetryMs) * PA_USEC_PER_MSEC);
    m_retry = api->time_new(api, &when, onRetry, this);
}

void SoundServerLink::onRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self)
{
    auto *link = static_cast<SoundServerLink *>(self);
    api->time_free(event);
    link->m_retry = nullptr;
    if (!link->m_context && link->m_status != Status::Ended)
        link->connectNow();
}

void SoundServerLink::onContextState(pa_context *, void *self)
{
    static_cast<SoundServerLink *>(self)->contextChanged();
}

void SoundServerLink::contextChanged()
{
    const pa_context_state_t state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY) {
        m_wasReady = true;
        if (m_saidNoServer || m_saidSilent)
            qDebug() << "[player] the sound server is there again";
        m_saidNoServer = false;
        m_saidSilent = false;
        setStatus(Status::Ready);
        askSinkRate();
        const std::vector<SoundServerStream *> streams = m_streams;
        for (SoundServerStream *stream : streams)
            stream->linkChanged();
        return;
    }
    if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
        return;
    const int error = pa_context_errno(m_context);
    // A connection that never came up: a server that did not answer in
    // time, or whose queue of connections is full, is there, only silent.
    bool silent = false;
    if (!m_wasReady)
        silent = error == PA_ERR_TIMEOUT || somethingListens(pa_context_get_server(m_context));
    if (m_wasReady) {
        qWarning() << "[player] the connection to the sound server broke:" << pa_strerror(error);
        // The server found again may play on another device.
        m_sinkRate = 0;
    } else if (silent) {
        if (!m_saidSilent)
            qWarning() << "[player] the sound server does not answer:" << pa_strerror(error) << "; waited for";
        m_saidSilent = true;
    } else {
        if (!m_saidNoServer)
            qWarning() << "[player] no sound server to reach:" << pa_strerror(error);
        m_saidNoServer = true;
    }
    // The streams on a connection that broke go with it; the ones waiting
    // for a silent server wait on.
    setStatus(silent || m_wasReady ? Status::Connecting : Status::NoServer);
    const std::vector<SoundServerStream *> streams = m_streams;
    for (SoundServerStream *stream : streams)
        stream->linkChanged();
    dropContext();
    scheduleRetry();
}

void SoundServerLink::setStatus(Status status)
{
    m_status = status;
}

void SoundServerLink::askSinkRate()
{
    if (pa_operation *operation = pa_context_get_server_info(m_context, onServerInfo, &m_sinkRate))
        pa_operation_unref(operation);
}

void SoundServerLink::endHere()
{
    m_status = Status::Ended;
    const std::vector<SoundServerStream *> streams = m_streams;
    m_streams.clear();
    for (SoundServerStream *stream : streams)
        stream->drop();
    if (m_retry) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_retry);
        m_retry = nullptr;
    }
    dropContext();
}

void SoundServerLink::add(SoundServerStream *stream)
{
    if (m_status != Status::Ended)
        m_streams.push_back(stream);
}

void SoundServerLink::remove(SoundServerStream *stream)
{
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
}
