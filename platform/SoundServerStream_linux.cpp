#include "platform/SoundServerStream.h"

#include "platform/SoundServerLink.h"
#include "platform/SoundServerTime.h"

#include <QDebug>

#include <pulse/pulseaudio.h>

#include <cstddef>

namespace {

// How much the server gathers before it starts playing a stream, and after
// the stream ran dry: a seek or a pick sounds with its first samples.
constexpr int kStartMs = 40;
// A timing question every that many turns of the pull (200 ms): each costs
// the server a round of its own, which asked every 30 ms took it several
// times the CPU of the playing itself. Between answers the time is carried
// on by the clock.
constexpr int kTimingTurns = 20;
// How long after an answer the device is taken to play on without another:
// a server that stops answering (held still) is not heard, and the time
// stands still that much after its last answer.
constexpr pa_usec_t kCarryOnUs = 300 * PA_USEC_PER_MSEC;
// After that many turns without samples, what the server holds is played
// even if it is less than it gathers to start (a song's last samples).
constexpr int kDryTurns = 2;

pa_sample_spec sampleSpec(int rate, int channels)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = uint32_t(qMax(0, rate));
    spec.channels = uint8_t(qBound(0, channels, int(PA_CHANNELS_MAX)));
    return spec;
}

} // namespace

SoundServerStream::SoundServerStream(int rate, int channels, int bufferMs, Callbacks callbacks)
    : m_rate(rate)
    , m_channels(channels)
    , m_bufferMs(bufferMs)
    , m_callbacks(std::move(callbacks))
{
    SoundServerLink &link = SoundServerLink::instance();
    link.lock();
    link.add(this);
    // An open asks for the server now, unless a try is under way: the
    // first open connects, and one that has come since the last try is
    // found at once.
    link.tryNow();
    linkChanged();
    link.unlock();
}

SoundServerStream::~SoundServerStream()
{
    SoundServerLink &link = SoundServerLink::instance();
    link.lock();
    link.remove(this);
    drop();
    link.unlock();
}

void SoundServerStream::linkChanged()
{
    if (m_gone)
        return;
    switch (SoundServerLink::instance().status()) {
    case SoundServerLink::Status::Ready:
        if (!m_stream)
            create();
        break;
    case SoundServerLink::Status::Idle:
    case SoundServerLink::Status::Connecting:
        // A server that has not answered yet is waited for; a connection
        // that broke under the stream takes it along.
        if (m_stream) {
            drop();
            tell(Event::Gone);
        }
        break;
    case SoundServerLink::Status::NoServer:
    case SoundServerLink::Status::Ended:
        drop();
        tell(Event::Gone);
        break;
    }
}

void SoundServerStream::create()
{
    SoundServerLink &link = SoundServerLink::instance();
    const pa_sample_spec spec = sampleSpec(m_rate, m_channels);
    if (!link.m_context || !pa_sample_spec_valid(&spec)) {
        qWarning() << "[player] the sound server cannot play" << m_rate << "Hz," << m_channels << "channels";
        tell(Event::Gone);
        return;
    }
    pa_channel_map map;
    const bool mapped = pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT) != nullptr;
    m_stream = pa_stream_new(link.m_context, link.m_name.c_str(), &spec, mapped ? &map : nullptr);
    if (!m_stream) {
        qWarning() << "[player] the sound server's stream cannot be made:"
                   << pa_strerror(pa_context_errno(link.m_context));
        tell(Event::Gone);
        return;
    }
    pa_stream_set_state_callback(m_stream, onState, this);
    pa_stream_set_write_callback(m_stream, onWrite, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(m_bufferMs) * PA_USEC_PER_MSEC, &spec));
    attributes.prebuf = uint32_t(pa_usec_to_bytes(pa_usec_t(kStartMs) * PA_USEC_PER_MSEC, &spec));
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    // The whole of `bufferMs` is held on the server, ahead of what its
    // device holds. Asked to adjust the latency instead, the server takes
    // `bufferMs` as the whole way to the speaker and keeps in its queue only
    // what is left once the device has its share (120 ms of 200, the device
    // asked for 80), while a device that renders in short blocks (a null
    // sink whose monitor is recorded at 10 ms) holds next to nothing of that
    // share: a loop thread kept from the CPU a little over 100 ms on a busy
    // machine was heard as a gap.
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        qWarning() << "[player] the sound server's stream cannot be opened:"
                   << pa_strerror(pa_context_errno(link.m_context));
        drop();
        tell(Event::Gone);
        return;
    }
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(link.m_loop);
    const timeval when = soundServerTimeIn(kPullMs);
    m_timer = api->time_new(api, &when, onTick, this);
}

void SoundServerStream::drop()
{
    if (m_timing) {
        pa_operation_cancel(m_timing);
        pa_operation_unref(m_timing);
        m_timing = nullptr;
    }
    SoundServerLink &link = SoundServerLink::instance();
    if (m_timer && link.m_loop) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(link.m_loop);
        api->time_free(m_timer);
    }
    m_timer = nullptr;
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_playing = false;
    m_triggered = false;
    m_dryTicks = 0;
    m_ticks = 0;
    m_written = 0;
    m_held = 0;
}

void SoundServerStream::tell(Event event)
{
    if (m_gone)
        return;
    if (event == Event::Gone) {
        m_gone = true;
        m_held = 0;
    }
    if (m_callbacks.event)
        m_callbacks.event(event);
}

void SoundServerStream::onState(pa_stream *, void *self)
{
    static_cast<SoundServerStream *>(self)->streamChanged();
}

void SoundServerStream::streamChanged()
{
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_READY) {
        if (!m_playing) {
            m_playing = true;
            tell(Event::Playing);
            fill();
            updateHeld();
        }
        return;
    }
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    pa_context *context = pa_stream_get_context(m_stream);
    // The connection itself failed: the link says what that means.
    if (pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    const int error = pa_context_errno(context);
    drop();
    if (error == PA_ERR_TIMEOUT) {
        // The server did not answer in time (held still, busy): it is
        // there, and asked again.
        qDebug() << "[player] the sound server did not answer the stream in time: asked again";
        create();
        return;
    }
    qWarning() << "[player] the sound server ended the stream:" << pa_strerror(error);
    tell(Event::Gone);
}

void SoundServerStream::onWrite(pa_stream *, size_t, void *self)
{
    static_cast<SoundServerStream *>(self)->fill();
}

bool SoundServerStream::fill()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY || !m_callbacks.pull)
        return false;
    const std::size_t frame = std::size_t(2 * m_channels);
    std::size_t writable = pa_stream_writable_size(m_stream);
    bool gave = false;
    bool dry = false;
    while (writable != std::size_t(-1) && writable >= frame) {
        void *data = nullptr;
        std::size_t size = writable;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data)
            break;
        size = qMin(size, writable) / frame * frame;
        const qint64 asked = qint64(size);
        const qint64 got = asked > 0 ? qBound<qint64>(0, m_callbacks.pull(static_cast<char *>(data), asked), asked) : 0;
        const std::size_t whole = std::size_t(got) / frame * frame;
        if (whole == 0) {
            pa_stream_cancel_write(m_stream);
            dry = true;
            break;
        }
        if (whole != std::size_t(got))
            qWarning() << "[player] a part of a frame was dropped:" << got - qint64(whole) << "bytes";
        if (pa_stream_write(m_stream, data, whole, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        gave = true;
        m_written += qint64(whole);
        writable -= whole;
        if (whole < size) {
            dry = true;
            break;
        }
    }
    if (gave) {
        m_dryTicks = 0;
        m_triggered = false;
    }
    return dry && !gave;
}

void SoundServerStream::onTick(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self)
{
    auto *stream = static_cast<SoundServerStream *>(self);
    stream->tick();
    // A gone stream has dropped its timer already.
    if (stream->m_timer == event) {
        const timeval when = soundServerTimeIn(kPullMs);
        api->time_restart(event, &when);
    }
}

void SoundServerStream::tick()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    if (fill())
        ++m_dryTicks;
    // Run dry with less than the server gathers to start: it plays what it
    // holds.
    if (m_dryTicks >= kDryTurns && !m_triggered && m_held.load() > 0) {
        if (pa_operation *operation = pa_stream_trigger(m_stream, nullptr, nullptr))
            pa_operation_unref(operation);
        m_triggered = true;
    }
    // Asked at once while the server has not said yet.
    const bool due = ++m_ticks % kTimingTurns == 0 || !pa_stream_get_timing_info(m_stream);
    if (due && (!m_timing || pa_operation_get_state(m_timing) != PA_OPERATION_RUNNING)) {
        if (m_timing)
            pa_operation_unref(m_timing);
        m_timing = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
    }
    updateHeld();
}

void SoundServerStream::updateHeld()
{
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    if (!timing) {
        // The server has not said yet: nothing was heard.
        m_held = m_written;
        return;
    }
    if (timing->write_index_corrupt || timing->read_index_corrupt)
        return;
    const pa_sample_spec *spec = pa_stream_get_sample_spec(m_stream);
    const qint64 queued = timing->write_index - timing->read_index;
    // Past the queue, the device still holds what it took (its latency);
    // an empty queue has nothing of ours left to hear.
    const qint64 inDevice = spec ? qint64(pa_usec_to_bytes(timing->sink_usec, spec)) : 0;
    qint64 held = queued + inDevice;
    if (timing->playing && spec) {
        // What the device played since the server's answer, at the stream's
        // rate (the clock is the system's, as the answer's time is).
        timeval now{};
        pa_gettimeofday(&now);
        const pa_usec_t since =
            pa_timeval_cmp(&now, &timing->timestamp) > 0 ? pa_timeval_diff(&now, &timing->timestamp) : 0;
        held -= qint64(pa_usec_to_bytes(qMin(since, kCarryOnUs), spec));
    }
    // Never more than was written: a device that had rendered far ahead
    // before this stream came plays it sooner than its latency says.
    m_held = queued > 0 ? qBound<qint64>(0, held, m_written) : 0;
}
