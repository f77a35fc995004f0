#pragma once

#include <QPoint>
#include <QWidget>

// What a test on a real X server (SONGVANE_TEST_NEEDS_DISPLAY) asks of it
// directly, as a user's mouse and desktop would: the pointer moved and the
// button pressed through the X server (XTest), which delivers them where
// windows are drawn. Its definitions are in XServerInput.cpp, compiled into
// each test that lists it (tests/support/XServerInput.cmake): the X
// headers' macros clash with Qt's names.
namespace xserver {
// Whether a window manager holds the screen's WM_S0 selection.
bool windowManagerRuns();
// The pointer moved to `at` (desktop coordinates), as a user's mouse moves.
void movePointer(const QPoint &at);
// The left button pressed or released where the pointer is.
void leftButton(bool down);
// Whether `window` (or the window manager's frame around it) is the
// topmost window under the pointer: a window just closed may still hold
// the place until the window manager has let its frame go.
bool isUnderPointer(WId window);
} // namespace xserver
