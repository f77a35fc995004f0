#include "platform/SoundServerLink.h"

#include "platform/ListenProbe.h"
#include "platform/SoundServerPlaces.h"
#include "platform/SoundServerStream.h"
#include "platform/SoundServerTime.h"

#include <QCoreApplication>
#include <QDebug>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// The link's making and its end, which may come from different threads.
std::mutex &lifeMutex()
{
    // Never destroyed: an end() may come as the static objects go.
    static std::mutex *const mutex = new std::mutex;
    return *mutex;
}
SoundServerLink *s_link = nullptr; // under lifeMutex()
bool s_ended = false;              // under lifeMutex()
std::atomic<int> s_retryMs{0};

int retryMs()
{
    const int ms = s_retryMs.load();
    return ms > 0 ? ms : SoundServerLink::kRetryMs;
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
        const std::lock_guard<std::mutex> guard(lifeMutex());
        s_link = new SoundServerLink(s_ended);
        return s_link;
    }();
    return *link;
}

SoundServerLink::SoundServerLink(bool ended)
{
    const QString application = QCoreApplication::applicationName();
    m_name = application.isEmpty() ? std::string("Songvane") : application.toStdString();
    if (ended) {
        m_status = Status::Ended;
        return;
    }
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
    }
    // Idle: nothing is connected until a stream opens.
}

void SoundServerLink::setRetryMs(int ms)
{
    s_retryMs = ms;
}

void SoundServerLink::end()
{
    SoundServerLink *link = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lifeMutex());
        if (s_ended)
            return;
        // The loop's thread cannot wait for itself.
        if (s_link && s_link->m_loop && pa_threaded_mainloop_in_thread(s_link->m_loop)) {
            qWarning() << "[player] the sound server's link cannot be ended from its own thread";
            return;
        }
        s_ended = true;
        link = s_link;
    }
    if (link)
        link->stopLoop();
}

void SoundServerLink::stopLoop()
{
    if (!m_loop) {
        m_status = Status::Ended;
        return;
    }
    lock();
    endHere();
    unlock();
    // Waits only for the loop's thread, which never waits for the server
    // (its sockets do not block): a server held still does not hold this.
    // The loop itself is kept, never freed: other threads may still take
    // its lock, and m_loop never changes after the link is made.
    pa_threaded_mainloop_stop(m_loop);
    qDebug() << "[player] the sound server's link ended, its thread joined";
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
    ++m_tries;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_context = pa_context_new(api, m_name.c_str());
    if (!m_context) {
        concludeFailure(PA_ERR_INTERNAL, false);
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
    if (m_status == Status::Ended || m_context || m_probe)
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

bool SoundServerLink::isWaitedFor() const
{
    return std::any_of(m_streams.begin(), m_streams.end(), [](const SoundServerStream *stream) { return !stream->m_gone; });
}

void SoundServerLink::retryOrRest()
{
    if (m_retry || m_status == Status::Ended)
        return;
    if (!isWaitedFor()) {
        // Nobody waits: no more tries until a stream opens.
        if (m_status == Status::Connecting)
            setStatus(Status::Idle);
        return;
    }
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    const timeval when = soundServerTimeIn(retryMs());
    m_retry = api->time_new(api, &when, onRetry, this);
}

void SoundServerLink::onRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self)
{
    auto *link = static_cast<SoundServerLink *>(self);
    api->time_free(event);
    link->m_retry = nullptr;
    if (link->m_context || link->m_probe || link->m_status == Status::Ended)
        return;
    if (link->isWaitedFor())
        link->connectNow();
    else
        link->retryOrRest();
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
    // A connection that broke, or a server that did not answer in time:
    // libpulse has said all there is.
    if (m_wasReady || error == PA_ERR_TIMEOUT) {
        concludeFailure(error, !m_wasReady);
        return;
    }
    // A server that answered and would not take this client (a cookie the
    // user lacks, a protocol or version it does not speak): no server for
    // the player, whoever else listens. libpulse tries the next place only
    // when nobody takes the connection at one.
    if (error != PA_ERR_CONNECTIONREFUSED) {
        concludeFailure(error, false);
        return;
    }
    // Nobody took the connection anywhere: libpulse names only the last
    // place it tried, and a server held still whose queue of connections is
    // full (or a TCP port it gave up on) fails as one nobody listens on.
    // Every place is asked; the streams wait meanwhile.
    dropContext();
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_probe = new ListenProbe(api, SoundServerPlaces::current(), kProbeAnswerMs, [this, error](bool somebodyThere) {
        // The probe's last act: it may go.
        delete m_probe;
        m_probe = nullptr;
        concludeFailure(error, somebodyThere);
    });
}

void SoundServerLink::concludeFailure(int error, bool silent)
{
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
    m_wasReady = false;
    retryOrRest();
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
    delete m_probe;
    m_probe = nullptr;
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
