#pragma once

#include <QThread>

#include <atomic>

class threadRunClass;

// A thread whose body is one threadRunClass callback, run without an event
// loop. The owner holds it by value, sets the callback, and starts it (again,
// once it has finished, if it likes). Destruction raises the stop flag, waits
// for the callback to return and then calls the callback's threadStop().
// A callback that never tests the flag keeps the destructor waiting, so such
// an owner must outlive its thread.
//
// The thread is destroyed before the owner's other members only when it is
// declared after them; a callback that touches those members must therefore
// be stopped before they go (declare the thread last).
class Stdthread : public QThread
{
    Q_OBJECT

public:
    Stdthread();
    ~Stdthread() override;

    // Not owned. Set before start().
    void setCallback(threadRunClass *run);

    // Read by the callback's loop between units of work; any thread.
    bool isStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }

protected:
    void run() override;
    // Raises the stop flag for good; the destructor does this first.
    void requestStop() { m_stopRequested.store(true, std::memory_order_release); }

private:
    threadRunClass *m_callback = nullptr;
    std::atomic_bool m_stopRequested{false};
};
