#include "platform/SoundOutputCheck.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <functional>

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

// Asks the desktop's sound server one question on a connection of this
// call's own: `ask` sends it once the connection is ready; `answered` says
// when its callback has the answer. `refused` is set when there was no
// server to ask (its socket is not there, or it refused the connection).
// The server the desktop's clients use, as Qt's output finds it; never one
// started for this question.
void askSoundServer(const std::function<pa_operation *(pa_context *)> &ask, const std::function<bool()> &answered,
                    int timeoutMs, bool *refused)
{
    *refused = false;
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "songvane output check");
    pa_operation *asked = nullptr;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        *refused = true;
    else if (context) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!answered() && !deadline.hasExpired()) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                *refused = !asked;
                break;
            }
            if (state == PA_CONTEXT_READY && !asked) {
                asked = ask(context);
                if (!asked)
                    break;
            }
            if (asked && pa_operation_get_state(asked) != PA_OPERATION_RUNNING)
                break;
            // One turn of the loop, waiting at most until the deadline.
            const qint64 left = qMax<qint64>(0, deadline.remainingTime());
            if (pa_mainloop_prepare(loop, int(qMin<qint64>(left, 1000)) * 1000) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    if (asked) {
        if (pa_operation_get_state(asked) == PA_OPERATION_RUNNING)
            pa_operation_cancel(asked);
        pa_operation_unref(asked);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
}

} // namespace

bool sound_output_exists(const QByteArray &name, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    int found = -1;
    bool refused = false;
    askSoundServer(
        [&](pa_context *context) {
            return pa_context_get_sink_info_by_name(context, name.constData(), onSinkInfo, &found);
        },
        [&] { return found >= 0; }, timeoutMs, &refused);
    // No such server: the output is another's, or Qt's finds it gone.
    return found == 1 || (refused && found < 0);
}

int sound_server_clients_named(const QByteArray &name, int timeoutMs)
{
    if (name.isEmpty())
        return -1;
    ClientQuestion question;
    question.name = &name;
    bool refused = false;
    askSoundServer(
        [&](pa_context *context) { return pa_context_get_client_info_list(context, onClientInfo, &question); },
        [&] { return question.done; }, timeoutMs, &refused);
    return question.done && !question.failed ? question.named : -1;
}
