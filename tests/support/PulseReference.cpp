/*
 * Makes one libpulse connection on a main loop of its own and turns the state the context ends in
 * into an outcome, an error number and a server name. connect() does all of it before it returns
 * and releases the context, so describe() works from copied values alone.
 */
#include "tests/support/PulseReference.h"

#include <QElapsedTimer>

#include <pulse/pulseaudio.h>

PulseReference PulseReference::connect(int waitMs)
{
    PulseReference reference;
    pa_mainloop *loop = pa_mainloop_new();
    pa_mainloop_api *api = pa_mainloop_get_api(loop);
    pa_context *context = pa_context_new(api, "reference");
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    // Settled is ready or failed; the states on the way there still count as good.
    const auto settled = [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    QElapsedTimer clock;
    clock.start();
    while (!settled() && clock.elapsed() < waitMs) {
        // Each turn waits for the loop's next event, 50 ms at most.
        if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            break;
    }
    // A context still under way when the wait ends takes neither branch and keeps the defaults,
    // Silent with error 0.
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        reference.m_outcome = Outcome::Connected;
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        reference.m_error = pa_context_errno(context);
        reference.m_outcome = reference.m_error == PA_ERR_CONNECTIONREFUSED ? Outcome::Nobody
            : reference.m_error == PA_ERR_TIMEOUT                           ? Outcome::Silent
                                                                            : Outcome::Refused;
    }
    // Copied while the context lives, as the string belongs to it.
    if (const char *server = pa_context_get_server(context))
        reference.m_server = QString::fromLocal8Bit(server);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return reference;
}

QString PulseReference::describe() const
{
    // Indexed by Outcome's values, so the order must match the enum: 0 is Connected, 3 Silent.
    const char *const outcomes[] = {"connected", "refused", "nobody there", "silent"};
    return QStringLiteral("libpulse: %1 (%2) at %3")
        .arg(QLatin1String(outcomes[int(m_outcome)]),
             QString::fromLocal8Bit(m_error ? pa_strerror(m_error) : "no error"), m_server);
}
