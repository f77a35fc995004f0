#pragma once

#include <atomic>
#include <string>
#include <vector>

class SoundServerStream;
struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

// The application's one connection to the desktop's sound server, on a
// thread of its own (libpulse's threaded main loop), for the player's
// streams (SoundServerStream). Where libpulse finds the server is its own
// business (PULSE_SERVER, client.conf, the runtime folders); the link only
// listens to what the connection says:
// - a server there that does not answer (held still, busy, its queue of
//   connections full) is waited for, never taken as gone;
// - no server, or a connection that breaks (the server ended, killed,
//   crashed), is Gone for the streams on it; a new connection is tried
//   every kRetryMs, in the background, for as long as the process runs,
//   and at once when a stream opens, so that a server that comes later is
//   found.
//
// Nothing here waits for the server: the calls of other threads only take
// the loop's lock, which the loop's thread holds while it runs a callback,
// never while it waits for the server. Made on first use; end() stops it
// for good as the application ends. Any thread.
class SoundServerLink
{
public:
    enum class Status {
        Connecting, // a connection under way, or a server that has not answered yet
        Ready,      // connected: streams open on it
        NoServer,   // no server to reach; asked again every kRetryMs
        Ended,      // end() was called
    };

    static constexpr int kRetryMs = 1000;

    // The link, its first connection started with it.
    static SoundServerLink &instance();
    // Ends the connection and the loop's thread for good (waiting only for
    // that thread, which never waits for the server): the streams still
    // open hear nothing more, and new ones stay silent. The link's memory
    // is kept, so that an output still holding a stream can close it.
    static void end();

    Status status() const { return m_status.load(); }
    // The sample rate of the server's default sink; 0 until it has said.
    int sinkRate() const { return m_sinkRate.load(); }

    SoundServerLink(const SoundServerLink &) = delete;
    SoundServerLink &operator=(const SoundServerLink &) = delete;

private:
    friend class SoundServerStream;

    SoundServerLink();
    void lock();
    void unlock();
    // The rest runs with the loop's lock held.
    void connectNow();
    // No server found last time: a new stream has it tried again now,
    // rather than at the next retry.
    void tryNow();
    void dropContext();
    void scheduleRetry();
    void contextChanged();
    void setStatus(Status status);
    void askSinkRate();
    void endHere();
    void add(SoundServerStream *stream);
    void remove(SoundServerStream *stream);

    static void onContextState(pa_context *context, void *self);
    static void onRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *when, void *self);

    std::string m_name; // what the server shows of this client
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_retry = nullptr; // the next try, while one waits
    bool m_wasReady = false; // this context reached Ready
    bool m_saidNoServer = false;
    bool m_saidSilent = false;
    std::atomic<Status> m_status{Status::Connecting};
    std::atomic<int> m_sinkRate{0};
    std::vector<SoundServerStream *> m_streams;
};
