#pragma once

#include <QtGlobal>

#include <string>

// What a window shows on the X display, read back from the X server (the
// pixels a user sees, not what the application believes it painted), for
// benchmarks that time a change of the screen from outside the
// application. Reads through the server's shared-memory extension where it
// can, else through plain image requests. Kept apart from Qt's headers: X's
// macros clash with Qt's names.
class BenchXScreen
{
public:
    // The window's area at its size now.
    explicit BenchXScreen(unsigned long window);
    ~BenchXScreen();
    BenchXScreen(const BenchXScreen &) = delete;
    BenchXScreen &operator=(const BenchXScreen &) = delete;

    // Whether this build can read the screen and the window is there.
    bool isOpen() const;
    // The window's pixels into `pixels`; false when they could not be read.
    bool grab(std::string &pixels);

private:
    void *m_display = nullptr;
    unsigned long m_window = 0;
    int m_width = 0;
    int m_height = 0;
    void *m_image = nullptr;
    // The shared-memory segment of m_image; -1 for plain image requests.
    int m_segment = -1;
    void *m_segmentInfo = nullptr;
};
