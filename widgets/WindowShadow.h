#pragma once

class QWidget;

// The one place that decides whether a window drawn with a shadow margin
// (its card inside a margin of soft shadow, or a shape on a transparent
// ground) shows that margin. Translucency needs a compositing manager:
// without one the X server shows every transparent pixel black, and a
// window cut to its card by a mask is drawn away from where it takes its
// clicks. There the window has no margin at all: it is opaque, and it is
// its card, the card's top-left corner at the window's origin.
//
// Every such window calls prepare() where it would set
// Qt::WA_TranslucentBackground. The answer holds for the window's life (its
// native window is made translucent or opaque once). GUI thread.
class WindowShadow
{
public:
    enum class Compositing {
        AskTheScreen, // the display's own answer
        Running,      // test seam: as if a compositing manager ran
        NotRunning,   // test seam: as if none ran
    };

    // Makes the window translucent where the shadow shows and returns true.
    // Where it does not, the window stays opaque and returns false; a
    // window that builds its own margin (BaseDialog) leaves it out then,
    // and any other loses the margin its layout or background gives it
    // when it is first shown: it shrinks to its card (the pixels it paints
    // opaque), which keeps its place on the screen.
    static bool prepare(QWidget *window);

    // Whether translucent pixels show as translucent on the screen the
    // application runs on: on X11 whether a compositing manager runs (the
    // screen's _NET_WM_CM_S selection has an owner). The other platforms,
    // the offscreen one of the tests among them, compose every window.
    static bool isShown();

    // `width` where the shadow shows, else 0: the margin a window that
    // builds its own lays out.
    static int margin(int width);

    // Whether `window` is losing its margin right now: the moves and
    // resizes it gets meanwhile are no one else's placement.
    static bool isReshaping(const QWidget *window);

    // Test seam: the answer isShown() gives from now on.
    static void setCompositing(Compositing answer);
};
