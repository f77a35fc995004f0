#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QLabel;

namespace Ui {
class HowToDownloadForSites10;
}

// The sites how-to guide: a modal overlay over the whole main window (title
// bar included) that dims it and shows three steps of downloading from the
// built-in browser's sites. Dismissed by its close button or "Got it!", the
// panel gives way to one picture that shrinks in 10 ms steps towards the
// browser's help button, and the dialog then deletes itself. While it
// exists the update checker holds back its prompts. The opener creates it
// with itself as parent, sets the texts and the help-button rectangle and
// calls show(). GUI thread.
class HowToDownloadForSites10 : public QDialog
{
    Q_OBJECT
public:
    explicit HowToDownloadForSites10(QWidget *parent);
    ~HowToDownloadForSites10() override;

    void setLabel1Text(const QString &text);
    void setLabel2Text(const QString &text);
    void setLabel3Text(const QString &text);

    // `rect` in screen coordinates; the picture shrinks towards its
    // top-left corner.
    void setHelpBtnRect(const QRect &rect);

    // Starts the closing animation, as both buttons do.
    void showCloseAnimation();

    // One step of the closing animation: `rect` shrinks by about a sixth of
    // its width, its right edge moves halfway towards 20 pixels right of
    // `target`, its top halfway towards 6 pixels below `target`, and its
    // height becomes the old width / 1.7. False (and `rect` unchanged) once
    // the rectangle is narrower than 25 pixels: the animation is over.
    static bool shrinkStep(QRect *rect, const QPoint &target);

public slots:
    void onCloseClicked();
    void onGotItClicked();
    void onTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::HowToDownloadForSites10 *ui;
    QTimer m_timer;
    QPoint m_target;
    QLabel *m_animLabel = nullptr;
};
