/*
 * Provides a frameless dialog that does the work of a window frame itself: it sizes, centres,
 * drags, stretches and maximises around a content frame. The outer size is the content plus a
 * shown caption plus the shadow margin on both sides, and the margin is 0 when no shadow is drawn.
 * A mouse press decides between resizing and dragging and records its starting point; moves then
 * apply that state until a release or a loss of focus ends it. Caption visibility feeds into both
 * sizes and corner radii, so it should be settled before useFrameSize() and setBorderRadius().
 */
#include "widgets/BaseDialog.h"

#include "widgets/DialogPlacement.h"
#include "widgets/WindowShadow.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Width of the shadow border around the content, on every side.
const int kShadowWidth = 20;
// Width of the band along each edge where a press starts a resize.
const int kResizeBand = 20;

// Bit flags, so a corner is two edges joined: bottom right is 1 | 2 = 3, and resizeTo() handles
// each bit on its own.
enum ResizeEdge { EdgeRight = 1, EdgeBottom = 2, EdgeLeft = 4, EdgeTop = 8 };

// Null when there is no screen; centerWindow() then keeps the current position.
QScreen *firstScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}
} // namespace

// Nests the caption and the content frame in a central widget that fills the dialog. The shadow is
// prepared first because shadowMargin(), used for the layout below, depends on its result.
BaseDialog::BaseDialog(QWidget *parent, bool shadow)
    : QDialog(parent)
    , m_shadow(shadow)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without a compositing manager the dialog draws no shadow and has no
    // margin for it: it is its content. One without shadow is translucent
    // (its rounded corners) only where translucency shows.
    if (shadow)
        m_shadowShown = WindowShadow::prepare(this);
    else
        setAttribute(Qt::WA_TranslucentBackground, WindowShadow::isShown());

    auto *dialogLayout = new QVBoxLayout(this);
    dialogLayout->setSpacing(0);
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("mainCentralWidget"));
    dialogLayout->addWidget(m_centralWidget);

    // Left out only when a shadow was asked for but cannot be drawn. The one width fills both
    // places: the border's size and the slice cut from the image.
    if (!m_shadow || m_shadowShown)
        setStyleSheet(QStringLiteral("QWidget#mainCentralWidget{border-width: %1px; "
                                     "border-image: url(:/image/main_window_shadow.png) %1; }")
                          .arg(kShadowWidth));

    m_centralLayout = new QVBoxLayout(m_centralWidget);
    m_centralLayout->setSpacing(0);
    const int margin = shadowMargin();
    m_centralLayout->setContentsMargins(margin, margin, margin, margin);

    const int h = m_captionHeight;
    m_captionLabel = new QLabel(m_centralWidget);
    m_captionLabel->setObjectName(QStringLiteral("mainCaptionTitle"));
    m_captionLabel->setMinimumHeight(h);
    m_captionLabel->setMaximumSize(QWIDGETSIZE_MAX, h);
    // Keeps the title clear of the logo, which lies over the same label: at a height of 30 the
    // logo is 20 wide and starts at 10, so it ends at 30, and the text begins at 36.
    m_captionLabel->setIndent(2 * h / 3 + 16);
    auto *captionLayout = new QHBoxLayout(m_captionLabel);
    captionLayout->setContentsMargins(10, 0, 6, 0);
    captionLayout->setSpacing(0);

    m_logoLabel = new QLabel(m_captionLabel);
    m_logoLabel->setPixmap(QPixmap(QStringLiteral(":/image/logo@2x.png")));
    m_logoLabel->setMaximumSize(2 * h / 3, 2 * h / 3);
    m_logoLabel->setScaledContents(true);
    captionLayout->addWidget(m_logoLabel);
    captionLayout->addStretch();

    m_closeButton = new QPushButton(m_captionLabel);
    m_closeButton->setObjectName(QStringLiteral("mainCaptionCloseBtn"));
    m_closeButton->setMaximumSize(2 * h / 3, 2 * h / 3);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/image/close.png")));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton#mainCaptionCloseBtn { border: 0; background-color: rgba(255, 255, 255, 0);}"
        "QPushButton#mainCaptionCloseBtn:hover { background-color: rgb(255, 0, 0);}"));
    connect(m_closeButton, &QPushButton::clicked, this, &BaseDialog::onCaptionCloseBtnClick);
    captionLayout->addWidget(m_closeButton);

    m_centralLayout->addWidget(m_captionLabel);
    m_captionShown = true;

    baseMainFrame = new QFrame(m_centralWidget);
    baseMainFrame->setObjectName(QStringLiteral("baseMainFrame"));
    baseMainFrame->setFrameShape(QFrame::NoFrame);
    m_centralLayout->addWidget(baseMainFrame);
    // setStyleSheet() replaces the whole sheet, so the new rule is appended to the border rule set
    // above.
    setStyleSheet(styleSheet() + QStringLiteral("QFrame#baseMainFrame{ background-color: #FFFFFF; border: 0; }"));
}

int BaseDialog::shadowMargin() const
{
    return m_shadow && m_shadowShown ? kShadowWidth : 0;
}

int BaseDialog::captionBlockHeight() const
{
    return m_captionShown ? m_captionLabel->height() : 0;
}

// With a shadow and a 30-pixel caption, a 400 x 300 content frame gives a dialog of 440 x 370.
void BaseDialog::useFrameSize()
{
    resize(baseMainFrame->width() + 2 * shadowMargin(),
           baseMainFrame->height() + captionBlockHeight() + 2 * shadowMargin());
    centerWindow(false);
}

void BaseDialog::setWindowSize(int width, int height)
{
    setGeometry(0, 0, width + 2 * shadowMargin(), height + captionBlockHeight() + 2 * shadowMargin());
    centerWindow(false);
}

void BaseDialog::centerWindow(bool onScreen)
{
    QWidget *parent = parentWidget();
    if (parent && !onScreen) {
        keepOverParent(this, parent);
        return;
    }
    // The position is worked out from the size handed in, not from the dialog's current one.
    keepPlaced(this, [this](const QSize &size) {
        const QScreen *screen = firstScreen();
        return screen ? placeOverArea(screen->availableGeometry(), size, screen) : pos();
    });
}

QRect BaseDialog::frameGeometry() const
{
    return QRect(pos() + QPoint(shadowMargin(), shadowMargin()), baseMainFrame->size());
}

// Without mouse tracking, moves arrive only while a button is held, and updateCursor() could not
// react to hovering. The children need it too, as they cover most of the dialog. Only children
// that exist at this call are reached, so call it after building the form.
void BaseDialog::enableStretch(bool on)
{
    m_stretch = on;
    setAttribute(Qt::WA_MouseTracking, on);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setAttribute(Qt::WA_MouseTracking, on);
}

void BaseDialog::enableCaptionCanMove(bool on)
{
    m_captionMovable = on;
}

void BaseDialog::enableCaptionCanDBClick(bool on)
{
    m_doubleClick = on;
}

// The height is stored even with the caption hidden, because mousePressEvent() uses it as the drag
// band. For a shown caption the other sizes follow from it: 45 gives a 30-pixel logo and button,
// an indent of 46 and a 15-pixel close icon.
void BaseDialog::setCaptionHeight(int height)
{
    m_captionHeight = height;
    if (!m_captionShown)
        return;
    const int icon = 2 * height / 3;
    m_captionLabel->setMinimumHeight(height);
    m_captionLabel->setMaximumHeight(height);
    m_captionLabel->setIndent(icon + 16);
    m_logoLabel->setMinimumSize(icon, icon);
    m_logoLabel->setMaximumSize(icon, icon);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/image/close.png")));
    m_closeButton->setIconSize(QSize(height / 3, height / 3));
    m_closeButton->setMinimumSize(icon, icon);
    m_closeButton->setMaximumSize(icon, icon);
}

void BaseDialog::setCaptionText(const QString &text)
{
    m_captionLabel->setText(text);
}

void BaseDialog::showCaption(bool show)
{
    m_captionShown = show;
    m_captionLabel->setVisible(show);
}

// The rounded corners belong to whichever widgets form the outline: with a caption, it takes the
// top two and the content frame the bottom two; without one, the content frame takes all four. The
// choice is made at the time of the call, so showCaption() has to come first.
void BaseDialog::setBorderRadius(int radius)
{
    m_centralWidget->setAttribute(Qt::WA_TranslucentBackground);
    QString sheet = styleSheet();
    if (m_captionShown) {
        sheet += QStringLiteral("QFrame#baseMainFrame{ border-bottom-left-radius: %1px; "
                                "border-bottom-right-radius: %1px; } ")
                     .arg(radius);
        m_captionLabel->setStyleSheet(m_captionLabel->styleSheet()
                                      + QStringLiteral("QLabel#mainCaptionTitle { border-top-left-radius: %1px; "
                                                       "border-top-right-radius: %1px; } ")
                                            .arg(radius));
    } else {
        sheet += QStringLiteral("QFrame#baseMainFrame{ border-radius: %1px;}").arg(radius);
    }
    // The sheet starts from the dialog's own, so a second call replaces the radius set here
    // earlier instead of adding to it.
    m_centralWidget->setStyleSheet(sheet);

    if (m_shadow && m_shadowShown) {
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setBlurRadius(20);
        effect->setColor(QColor(200, 200, 200));
        effect->setOffset(0, 4);
        // Qt deletes an effect that is already installed, so repeated calls do not pile them up.
        setGraphicsEffect(effect);
    }
}

void BaseDialog::setMaskLayer(bool show, bool transparent)
{
    if (!m_maskLayer)
        m_maskLayer = new QWidget(m_centralWidget);
    if (!show) {
        m_maskLayer->hide();
        return;
    }
    m_maskLayer->setStyleSheet(QStringLiteral("background-color: rgba(16, 20, 23, %1); border-radius: %2px;")
                                   .arg(transparent ? 0.0 : 0.5, 0, 'g', -1)
                                   .arg(0));
    // The layer is in no layout, so it is placed by hand and takes the dialog's size as of this
    // call. Raising it puts it above siblings created after it.
    m_maskLayer->move(0, 0);
    m_maskLayer->setFixedSize(width(), height());
    m_maskLayer->raise();
    m_maskLayer->setVisible(true);
}

void BaseDialog::setShadowEffect(QWidget *widget, double opacity)
{
    if (!widget)
        return;
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(20);
    // Opacity runs from 0 to 1 and the product is cut to an integer: 0.5 gives an alpha of 127.
    // The effect belongs to the widget and is freed with it.
    effect->setColor(QColor(0, 0, 0, int(opacity * 255)));
    effect->setOffset(0, 4);
    widget->setGraphicsEffect(effect);
}

// Either source counts: the dialog's own flag survives when the window system drops its state, and
// isMaximized() covers a dialog maximised without maximizedOrNormalWindow().
bool BaseDialog::isShownMaximized() const
{
    return m_maximized || isMaximized();
}

void BaseDialog::maximizedOrNormalWindow()
{
    if (isShownMaximized()) {
        m_maximized = false;
        const int margin = shadowMargin();
        m_centralLayout->setContentsMargins(margin, margin, margin, margin);
        showNormal();
        // The rectangle is still invalid if the dialog was never maximised through this method;
        // showNormal() alone then decides the geometry.
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
        emit windowShowState(false);
        return;
    }
    // Placing the window below drops the window system's maximised state on
    // some platforms, so the dialog keeps its own, with the geometry to go
    // back to.
    m_normalGeometry = geometry();
    m_maximized = true;
    // A maximised dialog shows no shadow border, so its content reaches the edges of the screen.
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    showMaximized();
    // Offscreen and on some multi-screen set-ups no screen lies under the
    // cursor; the dialog's own screen, then the primary one, stand in.
    QScreen *target = QGuiApplication::screenAt(QCursor::pos());
    if (!target)
        target = screen();
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (target)
        setGeometry(target->availableGeometry());
    emit windowShowState(true);
}

void BaseDialog::minimizedWindow()
{
    showMinimized();
}

void BaseDialog::onCaptionCloseBtnClick()
{
    close();
}

void BaseDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_shadow) {
        QDialog::mousePressEvent(event);
        return;
    }
    const QPoint global = event->screenPos().toPoint();
    // The band is as wide as the shadow border, so with a shadow drawn a resize starts on that
    // border. For a dialog whose right edge is at 499, x from 480 to 499 counts as the right band.
    if (m_stretch && !isShownMaximized() && event->button() == Qt::LeftButton) {
        const QRect g = geometry();
        const bool right = global.x() > g.right() - kResizeBand;
        const bool bottom = global.y() > g.bottom() - kResizeBand;
        const bool left = global.x() < g.left() + kResizeBand;
        const bool top = global.y() < g.top() + kResizeBand;
        int edges = 0;
        // Corners are tested before single edges, since a press in a corner also satisfies both
        // edge tests and would otherwise stretch one side only.
        if (right && bottom)
            edges = EdgeRight | EdgeBottom;
        else if (left && top)
            edges = EdgeLeft | EdgeTop;
        else if (right && top)
            edges = EdgeRight | EdgeTop;
        else if (left && bottom)
            edges = EdgeLeft | EdgeBottom;
        else if (right)
            edges = EdgeRight;
        else if (bottom)
            edges = EdgeBottom;
        else if (left)
            edges = EdgeLeft;
        else if (top)
            edges = EdgeTop;
        if (edges) {
            m_resizing = true;
            m_pressPoint = global;
            m_pressGeometry = g;
            m_resizeEdges = edges;
        }
    }
    // A resize found above wins over a drag, as the top band lies inside the caption band. With
    // the default height and a shadow, the top 50 pixels of the dialog start a drag.
    if (m_captionMovable && !m_resizing && !isShownMaximized() && event->button() == Qt::LeftButton
        && qRound(event->localPos().y()) < m_captionHeight + shadowMargin()) {
        m_moving = true;
        // The cursor's distance from the dialog's corner; dragTo() subtracts it so that the
        // grabbed point stays under the cursor.
        m_dragOffset = global - pos();
    }
    event->accept();
    QDialog::mousePressEvent(event);
}

void BaseDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_resizing = false;
    m_moving = false;
    QDialog::mouseReleaseEvent(event);
}

void BaseDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_shadow || !m_doubleClick)
        return;
    const int y = qRound(event->localPos().y());
    // Maximising removes the shadow margin, so the band shrinks with it, from 50 to 30 pixels at
    // the default height.
    const int band = isShownMaximized() ? m_captionHeight : m_captionHeight + shadowMargin();
    if (y < band)
        maximizedOrNormalWindow();
}

void BaseDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_shadow) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint global = event->screenPos().toPoint();
    if (m_stretch && !isShownMaximized()) {
        updateCursor(global);
        if (m_resizing)
            resizeTo(global);
    }
    if (m_moving)
        dragTo(global);
    event->accept();
    QDialog::mouseMoveEvent(event);
}

// Corners use a 20-pixel band as for presses, but the sides use narrower ones: 15 pixels at the
// right and bottom, 12 at the left and top. Anywhere else the arrow comes back, which also clears
// the shape left by an earlier move.
void BaseDialog::updateCursor(const QPoint &p)
{
    const QRect g = geometry();
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((p.x() > g.right() - 20 && p.y() > g.bottom() - 20) || (p.x() < g.left() + 20 && p.y() < g.top() + 20))
        shape = Qt::SizeFDiagCursor;
    else if ((p.x() > g.right() - 20 && p.y() < g.top() + 20) || (p.x() < g.left() + 20 && p.y() > g.bottom() - 20))
        shape = Qt::SizeBDiagCursor;
    else if (p.x() > g.right() - 15)
        shape = Qt::SizeHorCursor;
    else if (p.y() > g.bottom() - 15)
        shape = Qt::SizeVerCursor;
    else if (p.x() < g.left() + 12)
        shape = Qt::SizeHorCursor;
    else if (p.y() < g.top() + 12)
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}

// Works from the geometry and point saved at the press, not from the previous move, so rounding or
// a size limit met on the way does not add up.
void BaseDialog::resizeTo(const QPoint &p)
{
    const int dx = p.x() - m_pressPoint.x();
    const int dy = p.y() - m_pressPoint.y();
    QRect g = m_pressGeometry;
    const QSize minimum = baseMainFrame->minimumSize();
    const int chrome = 2 * shadowMargin();
    if (m_resizeEdges & EdgeRight)
        g.setRight(g.right() + dx);
    if (m_resizeEdges & EdgeBottom)
        g.setBottom(g.bottom() + dy);
    if (m_resizeEdges & EdgeLeft) {
        const int left = g.left() + dx;
        // Stops the left edge at the minimum width, so the right edge stays put instead of the
        // dialog being pushed along. With the right edge at 499, a minimum of 200 and 40 for the
        // margins, the left edge goes no further than 260. The top edge works the same way.
        if (g.right() + 1 - left < minimum.width() + chrome)
            g.setLeft(g.right() + 1 - minimum.width() - chrome);
        else
            g.setLeft(left);
    }
    if (m_resizeEdges & EdgeTop) {
        const int top = g.top() + dy;
        if (g.bottom() + 1 - top < minimum.height() + chrome)
            g.setTop(g.bottom() + 1 - minimum.height() - chrome);
        else
            g.setTop(top);
    }
    if (m_resizeEdges)
        setGeometry(g);
}

void BaseDialog::dragTo(const QPoint &p)
{
    int nx = p.x() - m_dragOffset.x();
    int ny = p.y() - m_dragOffset.y();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect available = primary->availableGeometry();
        if (ny + 50 > available.bottom())
            ny = available.bottom() - 50;
    }
    // The limit to the right treats the screens as lying side by side from x = 0: two of 1920 give
    // 3840, so the dialog's left edge stops at 3790 and 50 pixels remain in reach.
    int totalWidth = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        totalWidth += screen->geometry().width();
    if (nx + 50 >= totalWidth)
        nx = totalWidth - 50;
    if (ny <= -50)
        ny = -40;
    // If y = 10 is asked for with an offset of 90 and the window ends up at 25, the offset becomes
    // 75. A cursor 5 pixels lower then asks for 30, which continues from where the window really
    // is.
    move(nx, ny);
    // A position the window system corrected must not make the window jump.
    m_dragOffset += QPoint(nx, ny) - pos();
}

void BaseDialog::keyPressEvent(QKeyEvent *event)
{
    // Returning early keeps QDialog from closing on Escape or clicking the default button on
    // Return and Enter. The event stays accepted, so the parent does not get it either.
    if (!m_bHandleDialogKeys) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

// Ends a drag or resize whose release may go to another window; otherwise the dialog would go on
// following the mouse.
void BaseDialog::focusOutEvent(QFocusEvent *event)
{
    m_resizing = false;
    m_moving = false;
    QDialog::focusOutEvent(event);
}
