/*
 * Copies a window's pixels out of the X server. The constructor connects, fixes the size and tries
 * to set up a shared-memory image; grab then uses that image, or asks for a new one over the
 * connection each time when the set-up did not succeed. m_image, m_segment and m_segmentInfo are
 * set together as the last step, so m_segment >= 0 means that all three are usable.
 */
#include "bench/BenchXScreen.h"

#ifdef SONGVANE_BENCH_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

BenchXScreen::BenchXScreen(unsigned long window)
    : m_window(window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, Window(window), &attributes) || attributes.width <= 0
        || attributes.height <= 0) {
        XCloseDisplay(display);
        return;
    }
    // From here on the object counts as open: a later return only leaves m_segment at -1, which
    // sends grab to XGetImage.
    m_display = display;
    m_width = attributes.width;
    m_height = attributes.height;
    if (!XShmQueryExtension(display))
        return;
    auto *info = new XShmSegmentInfo{};
    XImage *image = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, info,
                                    unsigned(m_width), unsigned(m_height));
    if (!image) {
        delete info;
        return;
    }
    info->shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
    if (info->shmid < 0) {
        XDestroyImage(image);
        delete info;
        return;
    }
    info->shmaddr = image->data = static_cast<char *>(shmat(info->shmid, nullptr, 0));
    info->readOnly = False;
    // shmat reports failure as address -1, not null, and the server is asked to attach only when
    // the local mapping worked.
    const bool attached = info->shmaddr != reinterpret_cast<char *>(-1) && XShmAttach(display, info);
    // The server must have handled the attach before the segment is marked for removal below, or
    // it could find the segment gone.
    XSync(display, False);
    // Gone once both sides have let go of it.
    shmctl(info->shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (info->shmaddr != reinterpret_cast<char *>(-1))
            shmdt(info->shmaddr);
        // XDestroyImage frees the data pointer as heap memory, so it is cleared first; shared
        // memory is let go with shmdt.
        image->data = nullptr;
        XDestroyImage(image);
        delete info;
        return;
    }
    m_image = image;
    m_segment = info->shmid;
    m_segmentInfo = info;
}

BenchXScreen::~BenchXScreen()
{
    auto *display = static_cast<Display *>(m_display);
    if (m_segmentInfo) {
        auto *info = static_cast<XShmSegmentInfo *>(m_segmentInfo);
        // The server detaches first, and the sync makes sure it has, before the mapping and the
        // info it was set up with go away.
        XShmDetach(display, info);
        XSync(display, False);
        shmdt(info->shmaddr);
        static_cast<XImage *>(m_image)->data = nullptr;
        XDestroyImage(static_cast<XImage *>(m_image));
        delete info;
    }
    if (display)
        XCloseDisplay(display);
}

bool BenchXScreen::isOpen() const
{
    return m_display != nullptr;
}

bool BenchXScreen::grab(std::string &pixels)
{
    if (!m_display)
        return false;
    auto *display = static_cast<Display *>(m_display);
    if (m_segment >= 0) {
        auto *image = static_cast<XImage *>(m_image);
        if (!XShmGetImage(display, Window(m_window), image, 0, 0, AllPlanes))
            return false;
        // Whole rows are copied, any padding included: 800 x 600 at 4 bytes a pixel gives
        // 1,920,000 bytes.
        pixels.assign(image->data, size_t(image->bytes_per_line) * size_t(image->height));
        return true;
    }
    XImage *image = XGetImage(display, Window(m_window), 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    pixels.assign(image->data, size_t(image->bytes_per_line) * size_t(image->height));
    XDestroyImage(image);
    return true;
}

#else

BenchXScreen::BenchXScreen(unsigned long window)
    : m_window(window)
{
}
BenchXScreen::~BenchXScreen() = default;
bool BenchXScreen::isOpen() const
{
    return false;
}
bool BenchXScreen::grab(std::string &)
{
    return false;
}

#endif
