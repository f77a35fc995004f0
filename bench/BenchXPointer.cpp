/*
 * Moves the pointer and turns the wheel through the connection helpers and the clock of
 * BenchXKeys, holding a connection of its own for the object's lifetime. Without
 * SONGVANE_BENCH_XTEST the stubs at the end stand in and isOpen is false.
 */
#include "bench/BenchXPointer.h"

#include "bench/BenchXKeys.h"

#ifdef SONGVANE_BENCH_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

BenchXPointer::BenchXPointer()
    : m_display(benchOpenXTestDisplay())
{
}

BenchXPointer::~BenchXPointer()
{
    benchCloseXTestDisplay(m_display);
}

bool BenchXPointer::isOpen() const
{
    return m_display != nullptr;
}

void BenchXPointer::moveTo(int x, int y)
{
    if (!m_display)
        return;
    auto *display = static_cast<Display *>(m_display);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    // A round trip to the server, so a wheel step sent next finds the pointer already moved.
    XSync(display, False);
}

qint64 BenchXPointer::wheel(bool down)
{
    if (!m_display)
        return -1;
    auto *display = static_cast<Display *>(m_display);
    // Buttons 4 and 5 are the wheel's steps up and down.
    const unsigned int button = down ? 5 : 4;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    // Flushed before the clock is read, so the stamp leaves out the release.
    XFlush(display);
    const qint64 sent = benchMonotonicUs();
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    return sent;
}

#else

BenchXPointer::BenchXPointer() = default;
BenchXPointer::~BenchXPointer() = default;
bool BenchXPointer::isOpen() const
{
    return false;
}
void BenchXPointer::moveTo(int, int)
{
}
qint64 BenchXPointer::wheel(bool)
{
    return -1;
}

#endif
