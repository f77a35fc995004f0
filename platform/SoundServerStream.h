#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

struct pa_mainloop_api;
struct pa_operation;
struct pa_stream;
struct pa_time_event;
struct timeval;

// One playback stream of signed 16-bit little-endian samples on the sound
// server's link (SoundServerLink), at the rate and channels it is made
// with: the server converts them for its device. The stream pulls its
// samples as the server asks for them, on the link's thread; a source that
// has none for a moment is asked again every kPullMs.
//
// It opens once the link is connected; a server that has not answered yet
// (held still, busy) is waited for, the stream made again when its making
// was not answered in time. It tells `Playing` once the server has taken
// it, and `Gone` once, when there is no server, the connection broke, or
// the server ended the stream (its device went, it was killed): a gone
// stream takes nothing more, and a new one is made for another try.
//
// Made, closed and destroyed on one thread (the GUI thread), which only
// ever takes the link's lock for as long as a callback runs.
class SoundServerStream
{
public:
    enum class Event { Playing, Gone };
    // Both called on the link's thread, with its lock held: they must not
    // wait, and must not call into this stream.
    struct Callbacks
    {
        // Fills up to `size` bytes (whole frames); returns how many it gave.
        std::function<qint64(char *data, qint64 size)> pull;
        std::function<void(Event event)> event;
    };

    static constexpr int kPullMs = 10;

    // `bufferMs`: how much the server is asked to hold ahead of the device.
    SoundServerStream(int rate, int channels, int bufferMs, Callbacks callbacks);
    ~SoundServerStream();
    SoundServerStream(const SoundServerStream &) = delete;
    SoundServerStream &operator=(const SoundServerStream &) = delete;

    // Bytes pulled that have not been heard yet, as the server last said;
    // they stand still while the server does not answer. Any thread.
    qint64 heldBytes() const { return m_held.load(); }

private:
    friend class SoundServerLink;

    // With the link's lock held.
    void linkChanged();
    void create();
    void drop();
    void tell(Event event);
    // Writes what the source gives while the server has room; true when
    // the source had nothing for the room there was.
    bool fill();
    void tick();
    void updateHeld();
    void streamChanged();

    static void onState(pa_stream *stream, void *self);
    static void onWrite(pa_stream *stream, size_t bytes, void *self);
    static void onTick(pa_mainloop_api *api, pa_time_event *event, const struct timeval *when, void *self);

    const int m_rate;
    const int m_channels;
    const int m_bufferMs;
    Callbacks m_callbacks;
    pa_stream *m_stream = nullptr;
    pa_time_event *m_timer = nullptr;
    pa_operation *m_timing = nullptr; // a timing question out
    bool m_playing = false;
    bool m_gone = false;
    bool m_triggered = false; // asked to play what it holds since its last samples
    int m_dryTicks = 0;
    int m_ticks = 0;
    qint64 m_written = 0; // bytes written since the stream was made
    std::atomic<qint64> m_held{0};
};
