#include "core/ProcessExit.h"

#include <QDebug>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Made once and never destroyed: exit() may reach the step after every
// static destructor made before the first arm() has run.
struct Shared
{
    std::mutex mutex;
    ProcessExit::Step step;
};

Shared &shared()
{
    static Shared *instance = new Shared;
    return *instance;
}

std::atomic_bool s_exiting{false};

// One entry of exit()'s list per arm(): the latest runs first and runs the
// step; the ones before find it gone.
extern "C" void runStepAtExit()
{
    ProcessExit::Step step;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        std::swap(step, shared().step);
    }
    if (!step)
        return;
    s_exiting = true;
    qWarning() << "[ProcessExit] the process ends without the event loop's return: its work is ended first";
    step();
}

} // namespace

void ProcessExit::setStep(Step step)
{
    const bool set = static_cast<bool>(step);
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        shared().step = std::move(step);
    }
    if (set)
        arm();
}

void ProcessExit::arm()
{
    if (std::atexit(runStepAtExit) != 0)
        qWarning() << "[ProcessExit] no room in exit()'s list";
}

bool ProcessExit::isExiting()
{
    return s_exiting.load();
}
