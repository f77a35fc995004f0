#pragma once

// Counts the QObjects made since start() that are still alive, through the
// object hooks Qt keeps for debugging tools (made and destroyed objects of
// every thread). A test or benchmark runs a step many times and compares
// the count before and after: whatever a step keeps shows as objects.
// start() once, from the thread that made the application, before the work.

#include <QObject>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <unordered_set>

// Qt's hook table (its private header qhooks_p.h): entries 3 and 4 are
// called with each QObject made and destroyed.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace LiveObjects {

namespace detail {
enum Hook { AddQObject = 3, RemoveQObject = 4 };
using Callback = void (*)(QObject *);

struct State
{
    std::mutex lock;
    std::unordered_set<QObject *> alive;
    Callback previousAdd = nullptr;
    Callback previousRemove = nullptr;
    bool started = false;
};

inline State &state()
{
    static State instance;
    return instance;
}

inline void added(QObject *object)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.alive.insert(object);
    }
    if (s.previousAdd)
        s.previousAdd(object);
}

inline void removed(QObject *object)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.alive.erase(object);
    }
    if (s.previousRemove)
        s.previousRemove(object);
}
} // namespace detail

inline void start()
{
    detail::State &s = detail::state();
    if (s.started)
        return;
    s.started = true;
    s.previousAdd = reinterpret_cast<detail::Callback>(qtHookData[detail::AddQObject]);
    s.previousRemove = reinterpret_cast<detail::Callback>(qtHookData[detail::RemoveQObject]);
    qtHookData[detail::AddQObject] = reinterpret_cast<quintptr>(&detail::added);
    qtHookData[detail::RemoveQObject] = reinterpret_cast<quintptr>(&detail::removed);
}

// The objects made since start() and not yet destroyed.
inline int count()
{
    detail::State &s = detail::state();
    std::lock_guard<std::mutex> guard(s.lock);
    return int(s.alive.size());
}

// The objects made since start() and alive now.
inline std::unordered_set<QObject *> alive()
{
    detail::State &s = detail::state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.alive;
}

// The classes of the objects alive now that `before` (an alive() taken
// earlier) does not hold, for a test's failure message. GUI thread.
inline QStringList classesMadeSince(const std::unordered_set<QObject *> &before)
{
    QStringList classes;
    for (QObject *object : alive()) {
        if (!before.count(object))
            classes << QString::fromLatin1(object->metaObject()->className());
    }
    return classes;
}

} // namespace LiveObjects
