#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frameless, translucent dialog the application's dialogs, pop-up menus
// and main window derive from. It draws its own decoration: a 20-pixel
// shadow border painted from an image, an optional caption with logo, title
// and close button, and the white content frame `baseMainFrame` that a
// subclass builds its form into. With `shadow` set it also handles dragging
// by the caption band, resizing by the edges and maximising by double click.
//
// A subclass usually hides the caption, allows moving, sets a caption height
// (which is also the drag band, so 500 makes the whole box draggable), builds
// its form into `baseMainFrame`, then calls useFrameSize() and
// setBorderRadius().
//
// Escape, Return and Enter are swallowed unless the subclass sets
// m_bHandleDialogKeys. GUI thread.
class BaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BaseDialog(QWidget *parent = nullptr, bool shadow = true);

    // Keeps the position and sizes the dialog around the content frame's
    // current size (shadow margins and a shown caption included), then
    // centres it on its parent.
    void useFrameSize();
    // Position (0, 0) and the size around a content of width x height, then
    // centred on the parent.
    void setWindowSize(int width, int height);
    // Centres on the parent, within the available area of its screen
    // (placeOverParent), or in the available area of the first screen when
    // there is no parent or `onScreen` is set.
    void centerWindow(bool onScreen);
    // The content frame's rectangle at the dialog's position, inside the
    // shadow margin; the caption is not counted. Hides QWidget's.
    QRect frameGeometry() const;

    void enableStretch(bool on);
    void enableCaptionCanMove(bool on);
    void enableCaptionCanDBClick(bool on);
    void setCaptionHeight(int height);
    void setCaptionText(const QString &text);
    void showCaption(bool show);
    void setBorderRadius(int radius);
    // Shows (or hides) a layer over the whole dialog that dims it, or with
    // `transparent` only catches the mouse.
    void setMaskLayer(bool show, bool transparent);
    // The layer of setMaskLayer; null before its first use.
    QWidget *maskLayer() const { return m_maskLayer; }
    // A soft black drop shadow on `widget`, its alpha opacity x 255.
    void setShadowEffect(QWidget *widget, double opacity);

public slots:
    // Toggles between the available area of the screen under the cursor
    // (without shadow margins) and the geometry before maximising.
    void maximizedOrNormalWindow();
    void minimizedWindow();
    void onCaptionCloseBtnClick();

signals:
    void windowShowState(bool showmax);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    QFrame *baseMainFrame = nullptr;
    // Set in a subclass's constructor to let Escape, Return and Enter reach
    // QDialog's own handling.
    bool m_bHandleDialogKeys = false;

private:
    void updateCursor(const QPoint &globalPos);
    void resizeTo(const QPoint &globalPos);
    void dragTo(const QPoint &globalPos);
    int shadowMargin() const;
    int captionBlockHeight() const;
    bool isShownMaximized() const;

    QWidget *m_centralWidget = nullptr;
    QVBoxLayout *m_centralLayout = nullptr;
    bool m_stretch = false;
    bool m_resizing = false;
    int m_resizeEdges = 0;
    QPoint m_pressPoint;
    QRect m_pressGeometry;
    bool m_captionMovable = false;
    bool m_moving = false;
    QPoint m_dragOffset;
    bool m_doubleClick = false;
    int m_captionHeight = 30;
    QLabel *m_captionLabel = nullptr;
    QLabel *m_logoLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    bool m_captionShown = true;
    bool m_shadow = true;
    // Whether the shadow and its margin are drawn: a compositing manager
    // runs (WindowShadow).
    bool m_shadowShown = false;
    QWidget *m_maskLayer = nullptr;
    bool m_maximized = false;
    QRect m_normalGeometry;
};
