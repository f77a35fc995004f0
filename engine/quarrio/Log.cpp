/*
 * Writes a line to standard error under one lock, so lines of concurrent callers do not mix.
 */
#include "engine/quarrio/Log.h"

#include <cstdio>
#include <mutex>

namespace quarrio {

void logLine(const std::string &area, const std::string &text)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "[quarrio] %s %s\n", area.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace quarrio
