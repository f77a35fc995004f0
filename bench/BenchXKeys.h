#pragma once

#include <QtGlobal>

// Key presses sent to the X display the way a user's keyboard sends them
// (through the server's test extension, so the server routes them to the
// window with the input focus), for benchmarks that time keys from outside
// the application. Kept apart from Qt's headers: X's macros clash with
// Qt's names.
class BenchXKeys
{
public:
    BenchXKeys();
    ~BenchXKeys();
    BenchXKeys(const BenchXKeys &) = delete;
    BenchXKeys &operator=(const BenchXKeys &) = delete;

    // Whether this build can send keys and a display with the extension
    // is there.
    bool isOpen() const;
    // Gives the input focus to the window (an X window id).
    void focus(unsigned long window);
    // Presses and releases the key of the key symbol named (as "a" or
    // "BackSpace"), with Shift held when the symbol is the key's shifted
    // one (as "parenleft") and with the key of `modifierName` (as
    // "Control_L") held when given; returns the monotonic clock
    // (microseconds) when the press left for the server, -1 when the name
    // is no key.
    qint64 click(const char *keysymName, const char *modifierName = nullptr);
    // Moves the pointer to the screen point and presses and releases the
    // first button there.
    void clickAt(int x, int y);

private:
    void *m_display = nullptr;
};

// The monotonic clock in microseconds, the same in every process.
qint64 benchMonotonicUs();

// A connection to the X display whose server has the test extension (the
// Display of Xlib), or null: without the extension, a display or a build
// with it. Closed by benchCloseXTestDisplay.
void *benchOpenXTestDisplay();
void benchCloseXTestDisplay(void *display);
