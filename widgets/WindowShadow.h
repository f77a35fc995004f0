#pragma once

#include <QRegion>

class QWidget;

// The one place that decides whether a window drawn with a translucent
// shadow margin (its card inside a margin of soft shadow, or a shape on a
// transparent ground) shows that margin. Translucency needs a compositing
// manager: without one the X server shows every transparent pixel black,
// so the margin would be a black box around the window. There the window
// keeps its size and its card, and its shape is cut to the pixels it paints
// opaque: the shadow is left out and what lies beneath shows through.
//
// Every such window calls prepare() where it would set
// Qt::WA_TranslucentBackground; the answer is asked again each time the
// window is shown or resized, so a compositing manager started or stopped
// meanwhile is followed. GUI thread.
class WindowShadow
{
public:
    enum class Compositing {
        AskTheScreen, // the display's own answer
        Running,      // test seam: as if a compositing manager ran
        NotRunning,   // test seam: as if none ran
    };

    // Sets the window translucent and makes it follow the answer.
    static void prepare(QWidget *window);

    // Whether translucent pixels show as translucent on the screen the
    // application runs on.
    static bool isShown();

    // Test seam: the answer isShown() gives from now on.
    static void setCompositing(Compositing answer);

    // The pixels of `window` that it paints (nearly) opaque, as it would
    // now be drawn, in its own coordinates; widgets drawn by OpenGL or a
    // native window of their own count whole.
    static QRegion paintedRegion(QWidget *window);
};
