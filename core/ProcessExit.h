#pragma once

#include <functional>

class QString;

// The way out the application does not choose: exit() called while it still
// runs (Qt's X11 plug-in calls it on the GUI thread when the display goes; a
// library may call it anywhere), or main() left without start-up's own
// tear-down. exit() then destroys the process's static objects (Qt's
// sound-server connection, its thread pools, its plug-ins' globals, the
// tables our own functions make on first use) while our threads may still
// use them. The step set here runs first, once, on the thread that ends the
// process:
// - where the exit() is announced (Qt's X11 plug-in says that the display's
//   connection broke just before it calls exit()), as the message is
//   logged: before exit() is called, so every static object still stands,
//   whenever it was made;
// - otherwise from exit()'s own list, before the static objects made up to
//   the last arm() are destroyed (exit() destroys them in the reverse order
//   of their making, and runs the step where it was last armed).
//
// Start-up sets the step (the threads ended, the readers, the database
// checkpointed) and clears it once its own tear-down has run. Code that
// makes something whose static objects a thread of ours still uses until
// the step ends it (the audio device's sound-server connection) calls arm()
// once it has been made. Any thread.
//
// What our threads read that a function makes on first use (a writer's,
// an import's and a reader's tables and patterns, the download library's)
// is never destroyed (`static const auto &x = *new const T(...)`): an
// exit() that is not announced still finds it there.
class ProcessExit
{
public:
    using Step = std::function<void()>;

    // The work of such an exit; empty: nothing is left to do. Arms, and
    // from the first step on listens for the messages that announce an
    // exit() (passing every message on to the handler installed before).
    static void setStep(Step step);
    // The step runs before the static objects made so far are destroyed.
    // Each call costs an entry in exit()'s list: call it once per kind of
    // thing made, not once per use.
    static void arm();
    // Whether an exit() runs the step (or has run it): work that would
    // start a thread or wait for the event loop refuses from here on.
    static bool isExiting();
    // Whether `message`, logged, announces an exit() that follows it.
    static bool announcesExit(const QString &message);
};
