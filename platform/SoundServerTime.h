#pragma once

#include <pulse/timeval.h>

// The time `ms` from now, as the sound server's main loop takes its timers.
inline timeval soundServerTimeIn(int ms)
{
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(ms) * PA_USEC_PER_MSEC);
    return when;
}
