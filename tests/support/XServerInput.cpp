/*
 * Talks to the X server over Qt's own X11 connection: input is faked through XTest and flushed
 * without waiting, while the queries block for the server's reply.
 */
#include "tests/support/XServerInput.h"

#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xserver {
bool windowManagerRuns()
{
    Display *display = QX11Info::display();
    const Atom selection = XInternAtom(display, "WM_S0", False);
    // Owner 0 (None) means nobody holds the selection.
    return XGetSelectionOwner(display, selection) != 0;
}

void movePointer(const QPoint &at)
{
    Display *display = QX11Info::display();
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    // Xlib buffers requests, so without the flush the motion could sit unsent.
    XFlush(display);
}

bool isUnderPointer(WId window)
{
    Display *display = QX11Info::display();
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window top = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // `top` becomes the root's direct child under the pointer, or 0 over bare root.
    if (!XQueryPointer(display, root, &rootReturn, &top, &rootX, &rootY, &x, &y, &mask) || !top)
        return false;
    // The window itself, or one of its ancestors below the root (its frame).
    for (Window w = Window(window); w && w != root;) {
        if (w == top)
            return true;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &rootReturn, &parent, &children, &count))
            return false;
        // Only the parent matters, but Xlib allocates the child list at each step up.
        if (children)
            XFree(children);
        w = parent;
    }
    return false;
}

void leftButton(bool down)
{
    Display *display = QX11Info::display();
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}
} // namespace xserver
