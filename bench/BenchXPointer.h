#pragma once

#include <QtGlobal>

// The pointer of the X display moved and its wheel turned the way a user's
// mouse does it (through the server's test extension, so the server sends
// the wheel steps to the window under the pointer), for benchmarks that time
// wheel steps from outside the application. Kept apart from Qt's headers:
// X's macros clash with Qt's names.
class BenchXPointer
{
public:
    BenchXPointer();
    ~BenchXPointer();
    BenchXPointer(const BenchXPointer &) = delete;
    BenchXPointer &operator=(const BenchXPointer &) = delete;

    // Whether this build can move the pointer and a display with the
    // extension is there.
    bool isOpen() const;
    // Moves the pointer to the point of the screen.
    void moveTo(int x, int y);
    // One wheel step, down (towards the end of a list) or up; returns the
    // monotonic clock (microseconds, benchMonotonicUs) when the step left
    // for the server, -1 without a display.
    qint64 wheel(bool down);

private:
    void *m_display = nullptr;
};
