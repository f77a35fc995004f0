/*
 * Checks for a new version: it downloads a JSON manifest through the download library, compares it
 * with the running application and the system, and reports the outcome by signals and a tip. A
 * check goes from Idle to Downloading in checkUpdate(), to Waiting when the file is complete, and
 * back to Idle just before fetchUpgradeFile() judges it. Library reports count only while
 * Downloading and only with the current call id. Delayed steps also compare the check's serial
 * number, so a newer check makes them void. Failures end in sUpgrade404, after the dialog has been
 * closed.
 */
#include "settings/Upgrade.h"

#include "core/AppInfo.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "settings/CheckUpdateDlg.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

namespace {
const char *const kManifestName = "upgrade.json";
// Side files a download may leave beside its target.
const char *const kSideFileEndings[] = {".rec", ".part", ".part.info"};
const char *const kAppVersionKey = "APP_VERSION";
// The same code goes out with sUpgrade404 for every kind of failure, so receivers cannot tell a
// timeout from a bad manifest by it.
const int kFailureCode = 28;
const int kOperateFailed = 64;
const int kProgressOnBegin = 35;
// Taken for the total when the server announces none.
const qlonglong kAssumedTotal = 102400;

// The timeout covers the whole manifest download: checkUpdate() starts it once and progress
// reports do not extend it.
int s_timeoutMs = 10000;
int s_evaluateDelayMs = 1000;
std::function<QString()> s_systemVersionSource;

// A version part as a decimal number; 0 when it is not one.
long long partValue(const QString &part)
{
    // The whole part must be a number: "3b", an empty part and a value too large for 64 bits all
    // count as 0.
    bool ok = false;
    const long long value = part.toLongLong(&ok, 10);
    return ok ? value : 0;
}
} // namespace

// Parts are compared as numbers from the left, and the first difference decides: "1.10.0" is newer
// than "1.9.5" because 10 > 9. Equal versions need no update. Versions with different part counts
// are never offered, so "2.0" against "1.9.9" gives false.
bool isNeedUpdate(const QString &offered, const QString &running)
{
    const QStringList offeredParts = offered.split(QLatin1Char('.'));
    const QStringList runningParts = running.split(QLatin1Char('.'));
    if (offeredParts.size() != runningParts.size())
        return false;
    for (int i = 0; i < offeredParts.size(); ++i) {
        const long long a = partValue(offeredParts.at(i));
        const long long b = partValue(runningParts.at(i));
        if (a != b)
            return a > b;
    }
    return false;
}

// Unlike the application versions, these may differ in length, as systems report "13" as well as
// "13.0". value(i) gives an empty string past the end, which counts as 0, so "13" meets "13.0"
// while "12.6" fails "13". An unknown version on either side does not block the update.
bool isNeedUpdateByOs(const QString &system, const QString &minimum)
{
    if (system.isEmpty() || minimum.isEmpty())
        return true;
    const QStringList systemParts = system.split(QLatin1Char('.'));
    const QStringList minimumParts = minimum.split(QLatin1Char('.'));
    const int positions = qMax(systemParts.size(), minimumParts.size());
    for (int i = 0; i < positions; ++i) {
        const long long a = partValue(systemParts.value(i));
        const long long b = partValue(minimumParts.value(i));
        if (a != b)
            return a > b;
    }
    return true;
}

// Files that do not exist are passed over silently. Partial data must go along with the target, or
// a new download could meet the remains of an earlier one.
void removeDownloadTarget(const QString &path)
{
    QFile::remove(path);
    for (const char *ending : kSideFileEndings)
        QFile::remove(path + QLatin1String(ending));
}

int Upgrade::S_upgradingHolders = 0;
const char *const Upgrade::kTimeoutTimerName = "upgradeTimeoutTimer";

// Created on the first call and never deleted, so its destructor does not run at exit.
Upgrade *Upgrade::Instance()
{
    static Upgrade *instance = new Upgrade;
    return instance;
}

Upgrade::Upgrade(QObject *parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QLatin1String(kTimeoutTimerName));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Upgrade::onNetworkTimerout);
    // The library wrapper may not exist yet at this point, so checkUpdate() calls this again.
    followDownloadSignals();
}

void Upgrade::setWaits(int timeoutMs, int evaluateDelayMs)
{
    s_timeoutMs = timeoutMs;
    s_evaluateDelayMs = evaluateDelayMs;
}

void Upgrade::setSystemVersionSource(std::function<QString()> source)
{
    s_systemVersionSource = std::move(source);
}

QString Upgrade::systemVersion() const
{
    return s_systemVersionSource ? s_systemVersionSource() : get_os_version();
}

void Upgrade::followDownloadSignals()
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    // Connecting the same wrapper twice would deliver each report twice. Two null pointers are
    // equal as well and need nothing done.
    if (wrapper == m_quarrio)
        return;
    if (m_quarrio)
        disconnect(m_quarrio, nullptr, this, nullptr);
    m_quarrio = wrapper;
    if (!wrapper)
        return;
    // From here on the reports of all downloads arrive, not just the manifest's; isFollowed()
    // sorts them out in each slot.
    connect(wrapper, &Quarrioutil::sDownloadBegin, this, &Upgrade::onDownloadBegin);
    connect(wrapper, &Quarrioutil::sDownloading, this, &Upgrade::onDownloading);
    connect(wrapper, &Quarrioutil::sDownloadDone, this, &Upgrade::onDownloadDone);
    connect(wrapper, &Quarrioutil::sDownloadOperateState, this, &Upgrade::onDownloadOperateState);
}

// The cancel signal is connected together with the creation of the dialog, so an existing dialog
// keeps its single connection.
void Upgrade::ensureCheckDialog()
{
    if (m_checkDlg)
        return;
    m_checkDlg = new CheckUpdateDlg(m_dialogParent);
    connect(m_checkDlg, &CheckUpdateDlg::cancelCheckUpdate, this, &Upgrade::onCancelChekcUpdate);
}

void Upgrade::checkUpdate(bool showDialog)
{
    followDownloadSignals();
    ++m_checkCount;
    m_bLastCheckShown = showDialog;

    ensureCheckDialog();
    if (showDialog) {
        m_bShowDialog = true;
        m_checkDlg->setShowState(CheckUpdateDlg::SHOW_PROGRESS);
        m_checkDlg->setProgress(0);
        m_checkDlg->centerWindow();
        m_checkDlg->show();
    }

    const QString address = LRCUrlConfig::Instance()->upgradeJsonUrl();
    const QString path = StoragePath::defaultDownloadingPath() + QLatin1String(kManifestName);
    qDebug() << "[checkUpdate]" << address << "[FileName]" << path;

    // The earlier check ends here: its download would write into the same
    // file, and its evaluation (should it be waiting) is skipped.
    if (m_state == CheckState::Downloading && m_quarrio && m_callbackId >= 0)
        m_quarrio->CancelDownoad(m_callbackId);
    // Marks everything the earlier check still has scheduled as out of date. If check 4 is waiting
    // for its evaluation when check 5 starts, its callback finds 4 != 5 and returns.
    ++m_checkSerial;
    m_state = CheckState::Downloading;
    m_manifestPath = path;
    m_timer->start(s_timeoutMs);

    // Comes after the cancelling above and before the new request, so that an old manifest cannot
    // be taken for the new answer.
    removeDownloadTarget(path);

    // Forgets the old id, so that late reports of the earlier download are not followed when no
    // new one can be started.
    m_callbackId = -1;
    if (!address.isEmpty() && m_quarrio)
        m_callbackId = m_quarrio->DownloadFile(address, path, QString(), false, 0, 0);
    qDebug() << "[Upgrade CallbackId]" << m_callbackId;

    if (m_callbackId < 0) {
        // No address (the configuration is not loaded) or no library:
        // nothing will report, so the check fails once its caller is back in
        // the event loop.
        const int serial = m_checkSerial;
        QTimer::singleShot(0, this, [this, serial] {
            // By the time this runs a newer check may have started or the user may have cancelled;
            // in both cases there is nothing left to fail.
            if (serial == m_checkSerial && m_state == CheckState::Downloading)
                failCheck();
        });
    }
}

bool Upgrade::isFollowed(int callbackId) const
{
    return m_state == CheckState::Downloading && m_callbackId >= 0 && callbackId == m_callbackId;
}

void Upgrade::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive)
{
    Q_UNUSED(totoalSize)
    Q_UNUSED(isHttpLive)
    if (!isFollowed(callbackId))
        return;
    // Moves the bar as soon as the server answers; the percentages follow with the progress
    // reports.
    if (httpCode == 200 && m_checkDlg)
        m_checkDlg->setProgress(kProgressOnBegin);
}

void Upgrade::onDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                            qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed)
{
    Q_UNUSED(threadbits)
    Q_UNUSED(threadBlocksize)
    Q_UNUSED(downloadSpeed)
    if (!isFollowed(callbackId) || threadIdx != -1 || !m_checkDlg)
        return;
    // With no announced total, 51200 bytes count as 51200 / 102400 = 50 percent, and 204800 bytes
    // give 200, which is held at 100. A total of 0 is left out because it would be a division by
    // zero.
    const qlonglong total = totoalSize < 0 ? kAssumedTotal : totoalSize;
    if (total == 0)
        return;
    const double percent = double(downloadedSize) / double(total) * 100.0;
    m_checkDlg->setProgress(qBound(0, int(percent), 100));
}

void Upgrade::onDownloadDone(int callbackId, int threadIdx)
{
    if (!isFollowed(callbackId) || threadIdx != -1)
        return;
    // Index -1 stands for the whole download; single threads finishing do not end the check. The
    // timer stops here, so the timeout covers neither the delay nor the evaluation.
    m_timer->stop();
    // With updates disabled the finished manifest is not evaluated and no result signal is sent.
    if (m_bDisableUpdate) {
        m_state = CheckState::Idle;
        return;
    }
    m_state = CheckState::Waiting;
    if (m_checkDlg) {
        m_checkDlg->setProgress(100);
        m_checkDlg->accept();
    }
    const int serial = m_checkSerial;
    QTimer::singleShot(s_evaluateDelayMs, this, [this, serial] {
        if (serial != m_checkSerial || m_state != CheckState::Waiting)
            return;
        // Idle is set first because the signals sent during the evaluation may run a modal dialog,
        // from which another check can start.
        m_state = CheckState::Idle;
        fetchUpgradeFile();
    });
}

void Upgrade::onDownloadOperateState(int callbackId, int operatecode)
{
    if (isFollowed(callbackId) && operatecode == kOperateFailed)
        failCheck();
}

// Only a running download is cancelled. During the wait after it the evaluation still takes place,
// but with m_bShowDialog cleared, so the tip for an unchanged version stays hidden.
void Upgrade::onCancelChekcUpdate()
{
    if (m_state == CheckState::Downloading) {
        m_timer->stop();
        m_state = CheckState::Idle;
        if (m_quarrio && m_callbackId >= 0)
            m_quarrio->CancelDownoad(m_callbackId);
    }
    m_bShowDialog = false;
    if (m_checkDlg)
        m_checkDlg->close();
}

void Upgrade::onNetworkTimerout()
{
    if (m_state == CheckState::Downloading)
        failCheck();
}

void Upgrade::failCheck()
{
    qWarning() << "[Upgrade] the manifest download failed or timed out; id" << m_callbackId;
    m_timer->stop();
    // The state changes before the download is cancelled, so a failure report caused by the
    // cancelling is no longer followed and sUpgrade404 goes out once.
    m_state = CheckState::Idle;
    if (m_quarrio && m_callbackId >= 0)
        m_quarrio->CancelDownoad(m_callbackId);
    m_bShowDialog = false;
    if (m_checkDlg)
        m_checkDlg->close();
    emit sUpgrade404(kFailureCode);
}

// Used once the file has been downloaded: the state is Idle and the timer stopped already, so just
// the dialog and the signal remain.
void Upgrade::failEvaluation()
{
    m_bShowDialog = false;
    if (m_checkDlg)
        m_checkDlg->close();
    emit sUpgrade404(kFailureCode);
}

void Upgrade::fetchUpgradeFile()
{
    const QString path = m_manifestPath.isEmpty()
                             ? StoragePath::defaultDownloadingPath() + QLatin1String(kManifestName)
                             : m_manifestPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[Upgrade] cannot open the manifest" << path;
        failEvaluation();
        return;
    }
    // A manifest is a few hundred bytes; a huge file is not one.
    if (file.size() > CappedNetworkAccessManager::kMaxReplyBytes) {
        qWarning() << "[Upgrade] the manifest is too large:" << file.size() << "bytes";
        failEvaluation();
        return;
    }
    // Read at its size: a read of the cap would set that much memory aside.
    const QByteArray data = file.read(file.size());
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "[Upgrade] the manifest is not a JSON object:" << error.errorString();
        failEvaluation();
        return;
    }

    const QJsonObject manifest = document.object();
    // Missing fields or fields of the wrong type give false or an empty string. Without an
    // "osVersion" key, m_osVersion keeps its earlier value.
    m_bForceUpdate = manifest.value(QLatin1String("forceUpdate")).toBool(false);
    m_version = manifest.value(QLatin1String("version")).toString();
    m_date = manifest.value(QLatin1String("date")).toString();
    m_remark = manifest.value(QLatin1String("remark")).toString();
    if (manifest.contains(QLatin1String("osVersion")))
        m_osVersion = manifest.value(QLatin1String("osVersion")).toString();

    qDebug() << "[Upgrade] manifest version" << m_version << "forceUpdate" << m_bForceUpdate << "osVersion"
             << m_osVersion;

    // A receiver may run a modal dialog inside the signal; the tip works
    // with the manifest judged here.
    const QString version = m_version;
    // The system is judged first, so a version that cannot run here is not offered even when it is
    // newer. The true sent along tells receivers that the system was the reason.
    if (!isNeedUpdateByOs()) {
        emit sNotNeedUpgrade(true, version);
    } else if (isNeedUpdate(AppInfo::Instance()->appVersion())) {
        // The check window is told to close before the offer appears. The return skips the tip and
        // leaves APP_VERSION untouched.
        emit sCloseUpgradeCheck();
        emit sNeedUpgrade();
        return;
    } else {
        emit sNotNeedUpgrade(false, QString());
    }

    ensureCheckDialog();
    const QString running = AppInfo::Instance()->appVersion();
    m_checkDlg->setShowState(CheckUpdateDlg::SHOW_TIP);
    m_checkDlg->setShowTip(tr("You're on the latest version %1").arg(running));
    Database *database = Database::Instance();
    const QString kept = database->configValue(QLatin1String(kAppVersionKey));
    const QString stored = kept.isEmpty() ? running : kept;
    // The :: is needed because the member of the same name hides the free function. With "2.0.0"
    // stored and "2.1.0" both running and in the manifest, a silent check shows the tip once;
    // "2.1.0" is then stored and the next silent check stays quiet.
    if (m_bShowDialog || ::isNeedUpdate(version, stored)) {
        // A tip of its own (the first check after an update, the automatic
        // one among them) opens where a check with the dialog opens it; one
        // over the check's progress stays where that is.
        if (!m_checkDlg->isVisible())
            m_checkDlg->centerWindow();
        m_checkDlg->show();
    }
    // The same manifest checked again leaves the file alone.
    if (kept != version || !database->hasConfig(QLatin1String(kAppVersionKey)))
        database->upsertConfig(QLatin1String(kAppVersionKey), version);
}

CheckUpdateDlg *Upgrade::checkDialog() const
{
    return m_checkDlg;
}

// Before a manifest has been read m_version is empty, which splits into one part and gives false
// against a version such as "2.1.0".
bool Upgrade::isNeedUpdate(const QString &version) const
{
    return ::isNeedUpdate(m_version, version);
}

bool Upgrade::isNeedUpdateByOs() const
{
    return ::isNeedUpdateByOs(systemVersion(), m_osVersion);
}

QString Upgrade::getVersion() const
{
    return AppInfo::Instance()->appVersion();
}

QString Upgrade::getUpdateDatetime() const
{
    return AppInfo::Instance()->appUpgradeDate();
}

int Upgrade::currentVersion() const
{
    bool ok = false;
    const int code = AppInfo::Instance()->appVersionForWeb().toInt(&ok, 10);
    // A web version that is not a plain decimal number within the range of int gives 0.
    return ok ? code : 0;
}

void Upgrade::setIsDisableUpdate(bool disable)
{
    // Read when the manifest download completes, so it also affects a check that is already
    // running.
    m_bDisableUpdate = disable;
}

void Upgrade::setIsUpgrading(bool upgrading)
{
    // A count rather than a flag, because several holders can overlap: after true, true, false one
    // is left and isUpgrading() stays true. Each true needs its own false; a false at zero is
    // ignored, so the count cannot become negative.
    if (upgrading)
        ++S_upgradingHolders;
    else if (S_upgradingHolders > 0)
        --S_upgradingHolders;
}

bool Upgrade::isUpgrading()
{
    return S_upgradingHolders > 0;
}
