#include "core/ProcessExit.h"

#include <QDebug>
#include <QString>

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

// The message handler in place before ours, which gets every message.
std::atomic<QtMessageHandler> s_previousHandler{nullptr};
std::once_flag s_watching;

// Runs the step, if one is set, and clears it: it runs once, wherever it is
// reached first.
void runStep()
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

// One entry of exit()'s list per arm(): the latest runs first and runs the
// step; the ones before find it gone.
extern "C" void runStepAtExit()
{
    runStep();
}

// Passes the message on; one that announces an exit() runs the step right
// there, on the thread that is about to call exit().
void watchMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QtMessageHandler previous = s_previousHandler.load())
        previous(type, context, message);
    if (type != QtDebugMsg && type != QtInfoMsg && ProcessExit::announcesExit(message))
        runStep();
}

} // namespace

void ProcessExit::setStep(Step step)
{
    const bool set = static_cast<bool>(step);
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        shared().step = std::move(step);
    }
    if (!set)
        return;
    arm();
    std::call_once(s_watching, [] { s_previousHandler = qInstallMessageHandler(watchMessage); });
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

bool ProcessExit::announcesExit(const QString &message)
{
    // Qt's X11 plug-in, as its event queue or Xlib finds the display's
    // connection broken; exit(1) follows on the same thread.
    return message.startsWith(QLatin1String("The X11 connection broke"));
}
