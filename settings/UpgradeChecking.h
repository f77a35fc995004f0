#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QDialog>

namespace Ui {
class UpgradeChecking;
}

class QTimer;

// "Check for Updates": the modal dialog the title bar's option menu, the
// menu bar and the About dialog open.
//
// Mode 0 starts a check of the update checker (without the checker's own
// check dialog) and fills its bar in ten steps of one second. The first
// result wins and ends the dialog: no update (also a system below the
// manifest's minimum) hides it and runs the up-to-date dialog with the
// application's own version; a failure hides it and runs the update-failed
// dialog, one at a time; an offered update closes it before the main window
// opens the offer. Closed early ("Cancel", the close cross), it shows no
// later result while the check goes on in the checker.
//
// Any other mode (an installer download runs and was brought to the front)
// starts no check and closes the dialog 300 ms after it was built (a shot
// named kCloseTimerName).
//
// It opens over its parent's window and stays there until moved; a result
// opens in its place.
//
// Its opener builds it on its stack and runs it once. GUI thread.
class UpgradeChecking : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeChecking(int mode, QWidget *parent = nullptr);
    // Stops the progress timer.
    ~UpgradeChecking() override;

    static const char *const kCloseTimerName;
    static const char *const kProgressTimerName;

    int mode() const { return m_mode; }

    // Test seam: the self-close of the modes other than 0 and the progress
    // step (300 and 1000 ms); set before a dialog is built.
    static void setWaits(int closeMs, int stepMs);

public slots:
    void onCloseClicked();
    void onCloseUpgradeCheck();
    void onNotNeedUpgrade(bool unsupportOs, QString onlineVersion);
    void onUpgrade404(int retCode);
    // One progress step: ten more percent, at most 100.
    void onTimeout();

    void done(int result) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Whether a result may still be shown; a result shown now ends the
    // dialog for every later one.
    bool takeResult();
    // Runs the dialog with this dialog as its parent while this one is
    // hidden, then closes this one.
    void showResult(QDialog *result);

    Ui::UpgradeChecking *ui;
    int m_step = 0;
    QTimer *m_timer = nullptr;
    UpgradeWindowDrag m_drag;
    int m_mode = 0;
    bool m_bUpgrading = false;
    // A result was shown or the dialog ended: nothing more is shown.
    bool m_bEnded = false;
};
