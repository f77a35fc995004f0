/*
 * Downloads the application's installer through the shared Quarrioutil object and has the system
 * open it. start() clears the target, begins the download and keeps the returned id; the slots
 * then react only to that id and only while the state is Downloading. The state ends as Finished
 * or Failed, and openInstaller() checks the file again before opening it. A failure reported by
 * the downloader can be resumed, whereas a missing or short file calls for startOver().
 */
#include "settings/InstallerDownload.h"

#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "settings/Upgrade.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {
// The one operatecode that ends a download here; other codes are ignored.
const int kOperateFailed = 64;

// A function-local static, shared by setOpener() and openInstaller(); while it is empty,
// QDesktopServices opens the file.
InstallerDownload::Opener &opener()
{
    static InstallerDownload::Opener instance;
    return instance;
}
} // namespace

int InstallerDownload::S_kept = 0;

int installerDownloadPercent(qlonglong downloaded, qlonglong total, int last)
{
    // An unknown total keeps the last figure, so progress does not fall back to 0. Otherwise the
    // result is clamped and truncated: 999 of 1000 gives 99, and 1200 of 1000 gives 100.
    if (total <= 0)
        return last;
    const double percent = double(downloaded) * 100.0 / double(total);
    return int(qBound(0.0, percent, 100.0));
}

InstallerDownload::InstallerDownload(QObject *parent)
    : QObject(parent)
{
    ++S_kept;
    m_quarrio = Quarrioutil::Instance();
    if (m_quarrio) {
        connect(m_quarrio, &Quarrioutil::sDownloading, this, &InstallerDownload::onDownloading);
        connect(m_quarrio, &Quarrioutil::sDownloadDone, this, &InstallerDownload::onDownloadDone);
        connect(m_quarrio, &Quarrioutil::sDownloadOperateState, this, &InstallerDownload::onDownloadOperateState);
    }
}

InstallerDownload::~InstallerDownload()
{
    // Cancels a download still held, so it does not run on without an owner.
    cancel();
    --S_kept;
}

QString InstallerDownload::installerFileName()
{
    return QStringLiteral("%1-mac.dmg").arg(AppInfo::Instance()->appFileName());
}

QString InstallerDownload::defaultInstallerPath()
{
    return StoragePath::defaultDownloadingPath() + installerFileName();
}

void InstallerDownload::start()
{
    const QString url = LRCUrlConfig::Instance()->exeDownloadPath();
    m_path = defaultInstallerPath();
    removeDownloadTarget(m_path);
    // Outdates a failure still queued by an earlier start().
    ++m_serial;
    m_state = State::Downloading;
    m_bResumable = false;
    m_lastTotal = -1;
    m_percent = 0;
    m_callbackId = m_quarrio ? m_quarrio->DownloadFile(url, m_path, QString(), false, 0, 0) : -1;
    qDebug() << "[InstallerDownload] start" << url << "into" << m_path << "id" << m_callbackId;
    if (m_callbackId < 0) {
        // Nothing will report on this download.
        const int serial = m_serial;
        // Posted to the event loop, so sFailed() comes after start() has returned. A cancel() or
        // new start() in between changes m_serial and drops it.
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == m_serial && m_state == State::Downloading)
                fail(false);
        });
    }
}

// The cancel must come first, because start() overwrites m_callbackId and the old download could
// no longer be stopped.
void InstallerDownload::startOver()
{
    cancel();
    start();
}

bool InstallerDownload::canResume() const
{
    // fail() leaves m_callbackId in place, which is what makes resuming possible; cancel() resets
    // it to -1.
    return m_state == State::Failed && m_bResumable && m_quarrio && m_callbackId >= 0;
}

void InstallerDownload::resume()
{
    if (!canResume())
        return;
    m_state = State::Downloading;
    m_quarrio->GoonDownload(m_callbackId);
}

void InstallerDownload::cancel()
{
    if (m_quarrio && m_callbackId >= 0)
        m_quarrio->CancelDownoad(m_callbackId);
    m_callbackId = -1;
    ++m_serial;
    m_state = State::Idle;
}

bool InstallerDownload::isFileComplete() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo file(m_path);
    if (!file.isFile() || file.size() <= 0)
        return false;
    // With no known total, any non-empty file passes; with a total of 5000, a file of 4000 does
    // not.
    return m_lastTotal <= 0 || file.size() == m_lastTotal;
}

bool InstallerDownload::openInstaller()
{
    if (!isFileComplete()) {
        qWarning() << "[InstallerDownload] the installer is missing or incomplete:" << m_path
                   << QFileInfo(m_path).size() << "of" << m_lastTotal;
        fail(false);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(m_path);
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        qWarning() << "[InstallerDownload] the installer could not be opened:" << m_path;
        m_state = State::NotOpened;
        emit sNotOpened();
        return false;
    }
    m_state = State::Finished;
    // Recorded only once the installer has really been opened; toInt() gives 0 for a version that
    // is not a plain number.
    Config::Instance()->setFirstShowUpgradeSuccessDialog(true, AppInfo::Instance()->appVersionForWeb().toInt());
    return true;
}

void InstallerDownload::setOpener(Opener opener)
{
    ::opener() = std::move(opener);
}

bool InstallerDownload::isAnyInstallerKept()
{
    return S_kept > 0;
}

void InstallerDownload::fail(bool resumable)
{
    m_state = State::Failed;
    m_bResumable = resumable;
    emit sFailed();
}

void InstallerDownload::onDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                                      qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed)
{
    Q_UNUSED(threadbits)
    Q_UNUSED(downloadSpeed)
    if (callbackId < 0 || callbackId != m_callbackId || threadIdx != -1 || m_state != State::Downloading)
        return;
    // A report without a total must not erase the known one, which isFileComplete() compares with
    // the file.
    if (totoalSize > 0)
        m_lastTotal = totoalSize;
    m_percent = installerDownloadPercent(downloadedSize, totoalSize, m_percent);
    emit sProgress(m_percent, threadBlocksize);
}

void InstallerDownload::onDownloadDone(int callbackId, int threadIdx)
{
    if (callbackId < 0 || callbackId != m_callbackId || threadIdx != -1 || m_state != State::Downloading)
        return;
    // The downloader's word is not enough: the file on disk must match the last reported total.
    if (!isFileComplete()) {
        qWarning() << "[InstallerDownload] reported complete, but the file is missing or short:" << m_path
                   << QFileInfo(m_path).size() << "of" << m_lastTotal;
        fail(false);
        return;
    }
    m_state = State::Finished;
    m_percent = 100;
    emit sFinished();
}

void InstallerDownload::onDownloadOperateState(int callbackId, int operatecode)
{
    if (callbackId < 0 || callbackId != m_callbackId || operatecode != kOperateFailed
        || m_state != State::Downloading)
        return;
    fail(true);
}
