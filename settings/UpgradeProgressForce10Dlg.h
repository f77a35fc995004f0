#pragma once

#include "settings/UpgradeProgressCommon.h"

#include <QDialog>

namespace Ui {
class UpgradeProgressForce10Dlg;
}

// The installer download window of a required update: a modal frameless
// dialog that downloads the new version's disk image as soon as it is
// built and opens it once downloaded. It is left only by quitting the
// application: the system's close request and Escape are ignored, and the
// close cross asks whether to quit. After a failure its action button
// "Retry" goes on with the same download; 2000 ms after the disk image was
// opened it reads "Install" and opens it again. A disk image that arrived
// whole but could not be opened is shown with its path and a button that
// opens its folder, and "Retry" tries the opening again.
//
// The required-update dialog builds it on its stack with itself as parent
// and runs it with exec(); it opens over its parent. GUI thread.
class UpgradeProgressForce10Dlg : public QDialog, public UpgradeProgressCommon
{
    Q_OBJECT
public:
    explicit UpgradeProgressForce10Dlg(QWidget *parent = nullptr);
    // Cancels the download.
    ~UpgradeProgressForce10Dlg() override;

    // The download finished and the disk image was opened (2000 ms ago).
    bool isDone() const { return m_bDone; }

    static const int kInstallDelayMs = 2000;
    static const char *const kInstallTimerName;

public slots:
    // "Retry" after a failure (the download goes on) or after the disk
    // image could not be opened (it is opened again), "Install" when done.
    void onRetryBtnClicked();
    void onClickHereDownloadClicked();
    // The exit question; "YES" (or the question's own close button) quits.
    void onCloseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void onInstallerProgress(int percent);
    void onInstallerFailed();
    void onInstallerFinished();
    void onInstallerNotOpened();
    void downloadInstall();
    // Opens the disk image; once it was opened, "Install" comes 2000 ms
    // later.
    void openInstaller();

    Ui::UpgradeProgressForce10Dlg *ui;
    bool m_bDone = false;
};
