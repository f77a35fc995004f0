#pragma once

#include <ctime>

// The CPU time the calling thread has used, in milliseconds: what a piece
// of work costs, whatever else the machine runs meanwhile.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
