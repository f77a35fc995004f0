#pragma once

// Deadlines of the readers for tests that are about something else.

#include "core/ReaderPool.h"

// Gives the readers of this process (every import reading and every tag
// write asks one) deadlines that a loaded machine does not reach on the
// small songs the tests make. Under the usual ones a reader whose start and
// read take more than about 8 s of wall time is ended, which a sanitizer's
// build beside other builds does reach; the import or the write then fails
// for that, and not for what the test looks at. The resident bound stays.
// Call it before any reading (a forked child takes the limits with it).
inline void allowSlowReaders()
{
    reader::Limits limits = reader::ReaderPool::shared().limits();
    limits.cpuSecondsBase = 30;
    limits.wallPerCpuSecond = 10;
    reader::ReaderPool::shared().setLimits(limits);
}
