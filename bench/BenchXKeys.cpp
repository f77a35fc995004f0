/*
 * Sends synthetic key and button events through the XTEST extension and notes when a press was
 * written out. One connection, opened by the constructor and closed by the destructor, serves all
 * calls; when it is null they do nothing or return -1. Without SONGVANE_BENCH_XTEST the stubs in
 * the second half are built instead, so callers link either way and find isOpen false.
 */
#include "bench/BenchXKeys.h"

#include <time.h>

#ifdef SONGVANE_BENCH_XTEST
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

// Whole microseconds, the remainder cut off: 2 s and 3,500,900 ns give 2,003,500.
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
    // The query insists on these four out values; only its yes or no is used.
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
    // Waits until the server has handled the focus request, so keys sent afterwards are routed
    // with it in effect.
    XSync(display, False);
}

qint64 BenchXKeys::click(const char *keysymName, const char *modifierName)
{
    if (!m_display)
        return -1;
    auto *display = static_cast<Display *>(m_display);
    const KeySym symbol = XStringToKeysym(keysymName);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    // No X key has code 0, so it marks an unknown symbol here and an empty slot in held.
    if (code == 0)
        return -1;
    KeyCode held[2] = {0, 0};
    if (modifierName) {
        const KeySym modifier = XStringToKeysym(modifierName);
        held[0] = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
    }
    // A symbol on the key's second level ("(" on "9") wants Shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != symbol && XkbKeycodeToKeysym(display, code, 0, 1) == symbol)
        held[1] = XKeysymToKeycode(display, XK_Shift_L);
    // Modifiers go down before the key and come up after it, so the server sees them held for the
    // whole press.
    for (const KeyCode modifier : held) {
        if (modifier)
            XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    // Read after the flush, so the stamp marks the press leaving the client's buffer; the release
    // is queued later and does not delay it.
    const qint64 sent = benchMonotonicUs();
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (const KeyCode modifier : held) {
        if (modifier)
            XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    }
    XFlush(display);
    return sent;
}

void BenchXKeys::clickAt(int x, int y)
{
    if (!m_display)
        return;
    auto *display = static_cast<Display *>(m_display);
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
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
qint64 BenchXKeys::click(const char *, const char *)
{
    return -1;
}
void BenchXKeys::clickAt(int, int)
{
}

#endif
