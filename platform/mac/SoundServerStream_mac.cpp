/*
 * Implements a stream that is over as soon as it is made: the constructor tells Event::Gone, and
 * the playing methods do nothing.
 */
#include "platform/SoundServerStream.h"

// No sound server to play on here: every stream is gone at once.
SoundServerStream::SoundServerStream(int rate, int channels, int bufferMs, Callbacks callbacks)
    : m_rate(rate)
    , m_channels(channels)
    , m_bufferMs(bufferMs)
    , m_callbacks(std::move(callbacks))
{
    // The callback runs inside the constructor, before the caller holds the finished object.
    tell(Event::Gone);
}

SoundServerStream::~SoundServerStream() = default;

void SoundServerStream::linkChanged() {}
void SoundServerStream::create() {}
void SoundServerStream::drop() {}
void SoundServerStream::tell(Event event)
{
    if (m_gone)
        return;
    // Set before the callback runs, so a tell() made from within it returns above. Nothing is told
    // after Gone.
    m_gone = event == Event::Gone;
    if (m_callbacks.event)
        m_callbacks.event(event);
}
bool SoundServerStream::fill()
{
    return false;
}
void SoundServerStream::tick() {}
void SoundServerStream::updateHeld() {}
void SoundServerStream::streamChanged() {}
void SoundServerStream::onState(pa_stream *, void *) {}
void SoundServerStream::onWrite(pa_stream *, size_t, void *) {}
void SoundServerStream::onTick(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *) {}
