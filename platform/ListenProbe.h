#pragma once

#include <pulse/mainloop-api.h>

#include <functional>
#include <string>
#include <vector>

// Whether a server is there at one of `places` (sound server addresses as
// SoundServerPlaces gives them), though it may not answer: asked without
// waiting, on a sound client library's main loop. A server held still
// accepts nobody; once its queue of connections is full, a local socket's
// connect fails at once (EAGAIN) and a TCP port's is never answered, while
// a place nobody listens on refuses (or is not there). Only a refusal, or
// no such socket, at every place is nobody. A TCP place that says nothing
// within `answerMs` is there. A host given by name rather than by address
// is not looked up (that would wait for a name server): nobody, as the
// library said.
//
// `done` is called once, from the loop, never from the constructor; the
// probe may be destroyed there. Made, used and destroyed with the loop's
// lock held (or on its thread).
class ListenProbe
{
public:
    using Done = std::function<void(bool somebodyThere)>;

    ListenProbe(pa_mainloop_api *api, const std::vector<std::string> &places, int answerMs, Done done);
    ~ListenProbe();
    ListenProbe(const ListenProbe &) = delete;
    ListenProbe &operator=(const ListenProbe &) = delete;

private:
    struct Pending
    {
        int fd = -1;
        pa_io_event *event = nullptr;
    };

    void probe(const std::string &place);
    void probeTcp(const std::string &address);
    void finish(bool somebodyThere);
    void closePending(std::size_t index);
    void settleIfDone();

    static void onDefer(pa_mainloop_api *api, pa_defer_event *event, void *self);
    static void onWritable(pa_mainloop_api *api, pa_io_event *event, int fd, pa_io_event_flags_t flags, void *self);
    static void onDeadline(pa_mainloop_api *api, pa_time_event *event, const struct timeval *when, void *self);

    pa_mainloop_api *m_api;
    Done m_done;
    std::vector<Pending> m_pending;
    pa_defer_event *m_defer = nullptr;
    pa_time_event *m_deadline = nullptr;
    bool m_somebodyThere = false;
};
