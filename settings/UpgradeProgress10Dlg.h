#pragma once

#include "settings/UpgradeProgressCommon.h"

#include <QMainWindow>

#include <functional>

namespace Ui {
class UpgradeProgress10Dlg;
}

class QTimer;

// The installer download window of an optional update: a frameless
// top-level window that downloads the new version's disk image as soon as
// it is built, stays on top, can be sent to the background while the
// download goes on ("Run in Background"), offers "Retry" (a new download)
// after a failure, and quits the application once the disk image was
// opened. A disk image that arrived whole but could not be opened is shown
// with its path and a button that opens its folder, and "Retry" tries the
// opening again. "Cancel" and the close cross free the window and cancel
// the download.
//
// At most one lives at a time: Instance() returns it, and it holds the
// update checker's upgrading flag while it lives. The optional-update
// dialog builds it on the heap without a parent; the window frees itself.
//
// GUI thread.
class UpgradeProgress10Dlg : public QMainWindow, public UpgradeProgressCommon
{
    Q_OBJECT
public:
    explicit UpgradeProgress10Dlg(QWidget *parent = nullptr);
    ~UpgradeProgress10Dlg() override;

    // The live window, or null when none exists.
    static UpgradeProgress10Dlg *Instance();
    // Asks to stay on top and shows, restores and raises the window, also
    // when it was sent to the background.
    void goToFront();
    // Moves the window to the middle of the owner's window, or of the
    // primary screen without an owner.
    void centreOver(const QWidget *owner);

    bool isFailed() const { return m_bFailed; }
    bool isSentToBackground() const { return m_bSentToBackground; }
    bool isTopMostRequested() const { return m_bTopMost; }

    static const int kTopMostIntervalMs = 50;
    // One click of the action button per this time, program-wide.
    static const int kClickDebounceMs = 2000;
    static const char *const kTopMostTimerName;

    // Test seam: the clock of the click debounce, in milliseconds (a
    // monotonic clock when unset).
    static void setClock(std::function<qint64()> clock);

public slots:
    // Asks the window to stay on top and shows it.
    void onTopMost();
    // Withdraws that request (the stays-on-top flag, once set, stays).
    void onNoTopMost();

    // "Run in Background" while downloading, "Retry" after a failure (a new
    // download) or after the disk image could not be opened (it is opened
    // again).
    void onRetryBtnClicked();
    // The download page.
    void onClickHereDownloadClicked();
    // "Cancel" and the close cross: the window goes away, the download
    // with it.
    void onCloseClicked();
    void onTimerTopMostTimeOut();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onInstallerProgress(int percent, qlonglong blockSize);
    void onInstallerFailed();
    void onInstallerFinished();
    void onInstallerNotOpened();
    // Starts the download (again) and puts the action button back to
    // "Run in Background".
    void downloadInstall();
    // Opens the disk image; only when it was opened the web cache is marked
    // for keeping and the application quits.
    void openInstaller();

    Ui::UpgradeProgress10Dlg *ui;
    QTimer *m_topMostTimer = nullptr;
    bool m_bFailed = false;
    bool m_bActive = true;
    bool m_bTopMost = false;
    bool m_bSentToBackground = false;
};
