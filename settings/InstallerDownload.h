#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Quarrioutil;
class QUrl;

// The percent an installer download shows: downloaded × 100 / total in
// double precision, raised to 0, lowered to 100, truncated towards zero.
// A total of 0 or less tells nothing, and `last` stays.
int installerDownloadPercent(qlonglong downloaded, qlonglong total, int last);

// The download of the new version's disk image behind the two installer
// download windows. It downloads "<application file name>-mac.dmg" into the
// folder for files being downloaded through the download library, follows
// the library's reports of that one download (by its call id; progress and
// completion only for the whole download, thread index -1), checks the
// finished file and opens it.
//
// A download is Downloading, Failed (the library's failed state 64, or a
// finished file that does not check out), Finished (the library reported
// it complete and the file checks out) or NotOpened (finished, but the
// desktop could not open the file: it stays where it is, whole, and the
// owner offers to open it again rather than to download it again). The
// owner decides what a retry of a failed download does: resume() the same
// download or startOver() with a new one.
//
// While any of these objects exists, the downloading list's clean-up leaves
// the downloading folder alone (isAnyInstallerKept()): the file is being
// written, waits for a retry, or waits to be opened again.
//
// GUI thread; the library's reports arrive queued from its threads.
class InstallerDownload : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Downloading, Failed, Finished, NotOpened };

    explicit InstallerDownload(QObject *parent = nullptr);
    // Cancels the download; the library removes its side files.
    ~InstallerDownload() override;

    // Where the disk image goes: the downloading folder (it ends with a
    // separator) followed by "<application file name>-mac.dmg".
    static QString installerFileName();
    static QString defaultInstallerPath();

    // Removes any file of the installer's name (and the side files an
    // earlier attempt left), then starts the download of the client
    // configuration's installer address under a new call id. Without a
    // download library, or when it refuses the request, the download fails
    // once control is back in the event loop.
    void start();
    // Cancels the current download first, so that nothing writes into the
    // file any more, then start().
    void startOver();
    // Only a download the library itself reported failed can go on from
    // where it stopped; a finished download whose file did not check out
    // must start over.
    bool canResume() const;
    // The library goes on with the same download (same call id, the partial
    // file stays).
    void resume();
    // Cancels the download; later reports are ignored.
    void cancel();

    State state() const { return m_state; }
    int callbackId() const { return m_callbackId; }
    // The path of the current download (set by every start).
    QString path() const { return m_path; }
    int percent() const { return m_percent; }
    // The total size the last whole-download progress report of the current
    // download gave; -1 before one gave a size above 0.
    qlonglong lastKnownTotal() const { return m_lastTotal; }

    // The file at the installer path exists, is not empty and, when a
    // progress report gave the total size, has exactly that size.
    bool isFileComplete() const;
    // Opens the disk image, if it checks out, through the opener. Only once
    // it was opened are the update-success rows written
    // ("version_upgrade_success_dialog" 1, "version_before_upgrade" the
    // application's numeric web version). False when the file does not check
    // out (the download then counts as failed) or the opener refused (the
    // download is NotOpened; a later call tries the opening again).
    bool openInstaller();

    // Test seam: how the disk image is opened (QDesktopServices::openUrl
    // unless set); true when it was opened. Pass an empty function to go
    // back to the default.
    using Opener = std::function<bool(const QUrl &)>;
    static void setOpener(Opener opener);

    // True while any installer download exists.
    static bool isAnyInstallerKept();

signals:
    // Progress of the whole download, in percent; `blockSize` is the
    // library's block size of that report (for the log).
    void sProgress(int percent, qlonglong blockSize);
    // The download failed (see above).
    void sFailed();
    // The library reported the download complete and the file checks out.
    void sFinished();
    // The whole file is there, but the desktop could not open it.
    void sNotOpened();

private slots:
    void onDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                       qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);
    void onDownloadDone(int callbackId, int threadIdx);
    void onDownloadOperateState(int callbackId, int operatecode);

private:
    void fail(bool resumable);

    QPointer<Quarrioutil> m_quarrio;
    QString m_path;
    int m_callbackId = -1;
    // Tells a start from the starts after it.
    int m_serial = 0;
    qlonglong m_lastTotal = -1;
    int m_percent = 0;
    State m_state = State::Idle;
    bool m_bResumable = false;

    static int S_kept;
};
