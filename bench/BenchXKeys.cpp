#include "bench/BenchXKeys.h"

#include <time.h>

#ifdef SONGVANE_BENCH_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

qint64 benchMonotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

#ifdef SONGVANE_BENCH_XTEST

void *benchOpenXTestDisplay()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

void benchCloseXTestDisplay(void *display)
{
    if (display)
        XCloseDisplay(static_cast<Display *>(display));
}

BenchXKeys::BenchXKeys()
    : m_display(benchOpenXTestDisplay())
{
}

BenchXKeys::~BenchXKeys()
{
    benchCloseXTestDisplay(m_display);
}

bool BenchXKeys::isOpen() const
{
    return m_display != nullptr;
}

void BenchXKeys::focus(unsigned long window)
{
    if (!m_display)
        return;
    auto *display = static_cast<Display *>(m_display);
    XSetInputFocus(display, Window(window), RevertToParent, CurrentTime);
    XSync(display, False);
}

qint64 BenchXKeys::click(const char *keysymName)
{
    if (!m_display)
        return -1;
    auto *display = static_cast<Display *>(m_display);
    const KeySym symbol = XStringToKeysym(keysymName);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0)
        return -1;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    const qint64 sent = benchMonotonicUs();
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return sent;
}

#else

void *benchOpenXTestDisplay()
{
    return nullptr;
}

void benchCloseXTestDisplay(void *)
{
}

BenchXKeys::BenchXKeys() = default;
BenchXKeys::~BenchXKeys() = default;
bool BenchXKeys::isOpen() const
{
    return false;
}
void BenchXKeys::focus(unsigned long)
{
}
qint64 BenchXKeys::click(const char *)
{
    return -1;
}

#endif
