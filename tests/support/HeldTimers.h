#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

#include <functional>

// Waits up to `timeoutMs` for `done`, delivering this thread's queued calls
// but none of its timers. Qt's network access sends a request on a thread
// of its own, and a POST's start and its body pass through queued calls of
// the thread that made it; a time limit on the request (a transfer
// time-out, a reply's timer) is a timer of that thread. While they are
// held, a request reaches its server whatever the machine's load, and the
// limit can end it only after that: a test of a short limit waits for the
// request to arrive, not for the machine to send it within the limit.
inline bool holdTimersUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}
