#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CheckUpdateDlg;
class Quarrioutil;
class QTimer;
class QWidget;

// True when `offered` is newer than `running`: both are split at every "."
// (empty parts kept); texts with a different number of parts never compare
// as newer; parts compare as decimal numbers from the left, a part that is
// not a number counting 0; equal versions are not newer.
bool isNeedUpdate(const QString &offered, const QString &running);

// True when the running system's version `system` meets `minimum`: true when
// either is empty; otherwise both are split at "." and compared position by
// position over the longer of the two, a missing part or one that is not a
// number counting 0; equal versions qualify.
bool isNeedUpdateByOs(const QString &system, const QString &minimum);

// Removes a file the download library is about to write anew, with the side
// files an earlier attempt may have left beside it, so that the new download
// never continues an older file. Missing files are no error.
void removeDownloadTarget(const QString &path);

// The software update checker. A check downloads the update manifest (the
// client configuration's "upgradeJsonMac") through the download library into
// the folder for files being downloaded, judges it 1000 ms after the download
// completed and reports the outcome through its four signals; a check with
// the dialog shows CheckUpdateDlg's progress face meanwhile, and an
// evaluation that offers no update may show its tip face. Either face opens
// in the middle of the screen (CheckUpdateDlg::centerWindow()).
//
// A check ends once: by its evaluation, its cancel, its failure (the
// library's failed state, or no completion within 10000 ms), or a newer
// check, which cancels its download and skips its evaluation. Every failure
// is reported as sUpgrade404(28), at most once per check.
//
// It also holds the program-wide upgrading flag that the installer download
// windows and the update-failed dialog raise while they exist.
//
// Created on first use, never freed; GUI thread. The download library's
// reports arrive queued from its threads.
class Upgrade : public QObject
{
    Q_OBJECT
public:
    static Upgrade *Instance();

    // Starts a check; with `showDialog` the check dialog shows its progress.
    // Returns at once; the outcome arrives as a signal.
    void checkUpdate(bool showDialog);
    // Checks started so far, and whether the last one showed the dialog.
    int checkCount() const { return m_checkCount; }
    bool lastCheckShown() const { return m_bLastCheckShown; }

    // The last manifest's version is newer than `version`.
    bool isNeedUpdate(const QString &version) const;
    // The running system meets the last manifest's minimum.
    bool isNeedUpdateByOs() const;
    // Reads and judges the manifest the last check downloaded: the outcome
    // signals, the tip and the "APP_VERSION" row.
    void fetchUpgradeFile();

    // The application's version and release date.
    QString getVersion() const;
    QString getUpdateDatetime() const;
    // The last manifest's "version", "remark" and "date".
    QString getUpdateVersion() const { return m_version; }
    QString getUpdateRemark() const { return m_remark; }
    QString getUpdatetime() const { return m_date; }
    // The application's numeric version code.
    int currentVersion() const;

    // While set (the how-to guide is open), a completed manifest is dropped.
    void setIsDisableUpdate(bool disable);
    bool isDisableUpdate() const { return m_bDisableUpdate; }

    // Counts the holders of the upgrading flag: true adds one, false
    // releases one. isUpgrading() is true while anyone holds it.
    static void setIsUpgrading(bool upgrading);
    static bool isUpgrading();

    // The check dialog, made by the first check (null before, and after
    // its parent went away).
    CheckUpdateDlg *checkDialog() const;

    static const char *const kTimeoutTimerName;

    // Test seams. The time-out of the manifest download and the wait
    // between its completion and the evaluation (10000 and 1000 ms).
    static void setWaits(int timeoutMs, int evaluateDelayMs);
    // Where the running system's version comes from (get_os_version() when
    // empty); this build's systems report none.
    static void setSystemVersionSource(std::function<QString()> source);

    // The manifest's "forceUpdate".
    bool m_bForceUpdate = false;
    // Parent of the check dialog; the main window sets itself.
    QPointer<QWidget> m_dialogParent;

signals:
    // A newer version is offered; the checking dialog closes. Always just
    // before sNeedUpgrade().
    void sCloseUpgradeCheck();
    // A newer version is offered and the running system may install it.
    void sNeedUpgrade();
    // No update: the system is below the minimum (true, the manifest's
    // version) or the application is up to date (false, "").
    void sNotNeedUpgrade(bool unsupportOs, QString onlineVersion);
    // The check failed; 28 for every failure.
    void sUpgrade404(int retCode);

public slots:
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                       qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);
    void onDownloadDone(int callbackId, int threadIdx);
    void onDownloadOperateState(int callbackId, int operatecode);
    void onCancelChekcUpdate();
    void onNetworkTimerout();

private:
    explicit Upgrade(QObject *parent = nullptr);

    enum class CheckState { Idle, Downloading, Waiting };

    // Made by the first check with the registered parent; made again when
    // that parent took it along.
    void ensureCheckDialog();
    // Follows the download library's wrapper of the moment (tests and
    // start-up make it after this object).
    void followDownloadSignals();
    // A report of the download the running check follows.
    bool isFollowed(int callbackId) const;
    // Ends a downloading check as the time-out does: cancels the download,
    // clears m_bShowDialog, closes the dialog and reports the failure.
    void failCheck();
    // The end of an evaluation that could not read a manifest.
    void failEvaluation();
    void showTip();
    QString systemVersion() const;

    QPointer<CheckUpdateDlg> m_checkDlg;
    bool m_bShowDialog = false;
    int m_callbackId = -1;
    QString m_osVersion;
    QString m_remark;
    QString m_version;
    QString m_date;
    bool m_bDisableUpdate = false;
    // The manifest download's time-out, one shot per check (a child named
    // kTimeoutTimerName).
    QTimer *m_timer = nullptr;

    CheckState m_state = CheckState::Idle;
    // Tells a check from the checks after it.
    int m_checkSerial = 0;
    // The file the followed download writes.
    QString m_manifestPath;
    QPointer<Quarrioutil> m_quarrio;
    int m_checkCount = 0;
    bool m_bLastCheckShown = false;

    static int S_upgradingHolders;
};
