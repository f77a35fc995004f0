#pragma once

#include <atomic>
#include <string>
#include <vector>

class ListenProbe;
class SoundServerStream;
struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

// The application's one connection to the desktop's sound server, on a
// thread of its own (libpulse's threaded main loop), for the player's
// streams (SoundServerStream). Where libpulse finds the server is its own
// business (PULSE_SERVER, client.conf, the runtime folders); the link
// listens to what the connection says and, when nobody took it, asks every
// place libpulse tried whether anybody is there (SoundServerPlaces,
// ListenProbe):
// - a server there that does not answer (held still, busy, its queue of
//   connections full), wherever it was found, is waited for, never taken
//   as gone;
// - nobody at any of those places, a server that answered and refused the
//   connection (a cookie the user lacks, another protocol), or a connection
//   that breaks (the server ended, killed, crashed), is Gone for the
//   streams on it.
// Nothing is connected until a stream opens; while one waits for a server,
// a new connection is tried every retry interval (kRetryMs), and none once
// nothing waits: a stream that opens later tries at once.
//
// Nothing here waits for the server: the calls of other threads only take
// the loop's lock, which the loop's thread holds while it runs a callback,
// never while it waits for the server. Made on first use; end() stops it
// for good as the application ends. Any thread.
class SoundServerLink
{
public:
    enum class Status {
        Idle,       // no connection, and none tried until a stream opens
        Connecting, // a connection under way, or a server that has not answered yet
        Ready,      // connected: streams open on it
        NoServer,   // no server takes the player at any place libpulse tried; asked again while a stream waits
        Ended,      // end() was called
    };

    static constexpr int kRetryMs = 1000;
    // How long a TCP place that libpulse could not reach has to refuse a
    // connection before it is taken to be there, only silent.
    static constexpr int kProbeAnswerMs = 1000;

    // The link; its loop's thread runs from here on, idle.
    static SoundServerLink &instance();
    // Ends the connection and the loop's thread for good, waiting only for
    // that thread, which never waits for the server: the streams still open
    // hear nothing more, and new ones stay silent. The first call does it;
    // later ones, and any made on the loop's own thread, return at once. A
    // link made after it is ended from the start. The link's memory is
    // kept (its lock too), so that an output still holding a stream can
    // close it from any thread.
    static void end();

    Status status() const { return m_status.load(); }
    // The sample rate of the server's default sink; 0 until it has said.
    int sinkRate() const { return m_sinkRate.load(); }
    // The connections tried since the link was made.
    int connectionsTried() const { return m_tries.load(); }
    // Test seam: the time between tries while a stream waits (kRetryMs
    // unless set; 0 restores it).
    static void setRetryMs(int ms);

    SoundServerLink(const SoundServerLink &) = delete;
    SoundServerLink &operator=(const SoundServerLink &) = delete;

private:
    friend class SoundServerStream;

    explicit SoundServerLink(bool ended);
    void stopLoop();
    void lock();
    void unlock();
    // The rest runs with the loop's lock held.
    void connectNow();
    // A new stream has a server tried now, unless a try is under way.
    void tryNow();
    void dropContext();
    // Whether a stream opened that has not gone yet.
    bool isWaitedFor() const;
    // After a failure: the next try while a stream waits, else none.
    void retryOrRest();
    void contextChanged();
    // Once a connection failed (a failure of nobody taking it once every
    // place libpulse tried was asked): `silent` when a server there may
    // answer yet.
    void concludeFailure(int error, bool silent);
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
    ListenProbe *m_probe = nullptr; // asking the places tried, after a failure
    bool m_wasReady = false; // this context reached Ready
    bool m_saidNoServer = false;
    bool m_saidSilent = false;
    std::atomic<Status> m_status{Status::Idle};
    std::atomic<int> m_sinkRate{0};
    std::atomic<int> m_tries{0};
    std::vector<SoundServerStream *> m_streams;
};
