/*
 * Downloads an optional update in a window of its own and quits the application once the disk
 * image is open. The constructor registers the window, raises the upgrading flag and starts the
 * download; from then on the download's signals change the form, and the destructor undoes all of
 * it. What the action button does depends on the download's state and on m_bFailed. A fast timer
 * keeps the window on top and visible unless it was sent to the background. The live instance and
 * the time of the last click are kept outside the object.
 */
#include "settings/UpgradeProgress10Dlg.h"
#include "ui_UpgradeProgress10Dlg.h"

#include "core/Config.h"
#include "settings/InstallerDownload.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeAccent.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
// Set by the constructor and cleared by the destructor; it does not own the window.
UpgradeProgress10Dlg *s_instance = nullptr;

std::function<qint64()> s_clock;
// The time of the last accepted click of the action button, whichever
// window took it; none before the first.
bool s_bClicked = false;
qint64 s_lastClickMs = 0;

qint64 nowMs()
{
    if (s_clock)
        return s_clock();
    // Started by the first call, so the first reading is about 0. That is why s_bClicked exists: a
    // start value of 0 for the last click would make the first click look like a repeat.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}
} // namespace

const char *const UpgradeProgress10Dlg::kTopMostTimerName = "topMostTimer";

UpgradeProgress10Dlg::UpgradeProgress10Dlg(QWidget *parent)
    : QMainWindow(parent)
    , UpgradeProgressCommon(this)
    , ui(new Ui::UpgradeProgress10Dlg)
{
    m_topMostTimer = new QTimer(this);
    m_topMostTimer->setObjectName(QLatin1String(kTopMostTimerName));
    s_instance = this;
    Upgrade::setIsUpgrading(true);

    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->failedLabel->hide();
    // Visible from the start, unlike in the required window, because here the button also serves
    // to hide the window during the download.
    ui->retryBtnLabel->show();

    Form form;
    form.widget = ui->widget;
    form.label = ui->label;
    form.textBrowser = ui->textBrowser;
    form.clickHereDownloadBtn = ui->clickHereDownloadBtn;
    form.progressBar = ui->progressBar;
    form.progressLabel = ui->progressLabel;
    form.failedLabel = ui->failedLabel;
    form.retryBtnLabel = ui->retryBtnLabel;
    form.cancelBtnLabel = ui->cancelBtnLabel;
    form.closeBtn = ui->closeBtn;
    form.notOpenedLabel = ui->notOpenedLabel;
    form.progressRow = ui->widget_2;
    form.installerWidget = ui->installerWidget;
    form.installerPathEdit = ui->installerPathEdit;
    form.openFolderBtn = ui->openFolderBtn;
    setUpForm(form, upgradeBlueButtonStyle(QStringLiteral("retryBtnLabel")));

    connect(ui->retryBtnLabel, &StdLabel::sClicked, this, &UpgradeProgress10Dlg::onRetryBtnClicked);
    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeProgress10Dlg::onCloseClicked);
    connect(ui->cancelBtnLabel, &StdLabel::sClicked, this, &UpgradeProgress10Dlg::onCloseClicked);
    connect(ui->clickHereDownloadBtn, &QPushButton::clicked, this, &UpgradeProgress10Dlg::onClickHereDownloadClicked);
    connect(m_topMostTimer, &QTimer::timeout, this, &UpgradeProgress10Dlg::onTimerTopMostTimeOut);
    // The download's signals are connected before downloadInstall() starts it, so that no early
    // report is lost. The form must be set up by then too, since the slots write into its labels.
    connect(m_download, &InstallerDownload::sProgress, this, &UpgradeProgress10Dlg::onInstallerProgress);
    connect(m_download, &InstallerDownload::sFailed, this, &UpgradeProgress10Dlg::onInstallerFailed);
    connect(m_download, &InstallerDownload::sFinished, this, &UpgradeProgress10Dlg::onInstallerFinished);
    connect(m_download, &InstallerDownload::sNotOpened, this, &UpgradeProgress10Dlg::onInstallerNotOpened);
    m_topMostTimer->start(kTopMostIntervalMs);

    downloadInstall();
}

UpgradeProgress10Dlg::~UpgradeProgress10Dlg()
{
    m_topMostTimer->stop();
    // The download is a child object and is destroyed only later, by the Qt base class. It is
    // cancelled while the form still exists, because its reports end in the form's labels.
    m_download->cancel();
    // Cleared only if it still names this window, so that a window registered later is kept.
    if (s_instance == this)
        s_instance = nullptr;
    Upgrade::setIsUpgrading(false);
    delete ui;
}

UpgradeProgress10Dlg *UpgradeProgress10Dlg::Instance()
{
    return s_instance;
}

void UpgradeProgress10Dlg::setClock(std::function<qint64()> clock)
{
    s_clock = std::move(clock);
}

void UpgradeProgress10Dlg::goToFront()
{
    m_bTopMost = true;
    m_bSentToBackground = false;
    setVisible(true);
    // Going through minimized to normal gives the window a change of state even when it was
    // already on screen.
    showMinimized();
    showNormal();
    setVisible(true);
}

void UpgradeProgress10Dlg::centreOver(const QWidget *owner)
{
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Works on the frame's size: a frame of 459 by 506 over an owner's frame of 800 by 600 at
    // (100, 100) has its centre put at (499, 399) and its corner at (270, 147).
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(area.center());
    move(placed.topLeft());
}

void UpgradeProgress10Dlg::onTopMost()
{
    // Only the wish is noted here; the next timer tick sets the window flag.
    m_bTopMost = true;
    setVisible(true);
}

void UpgradeProgress10Dlg::onNoTopMost()
{
    m_bTopMost = false;
}

void UpgradeProgress10Dlg::downloadInstall()
{
    // A failed download is cancelled before its file goes, so that nothing
    // writes into the new download's file any more.
    m_download->startOver();
    showPercent(m_download->percent());
    ui->retryBtnLabel->setText(tr("Run in Background"));
}

void UpgradeProgress10Dlg::onInstallerProgress(int percent, qlonglong blockSize)
{
    qDebug().noquote() << QStringLiteral("UpgradeProgress10Dlg:Downloading: %1, size:%2")
                              .arg(m_download->callbackId())
                              .arg(blockSize);
    showPercent(percent);
}

void UpgradeProgress10Dlg::onInstallerFailed()
{
    // Makes the next accepted click start a new download. onInstallerNotOpened() leaves this flag
    // alone, because the click handler asks the download for that state first.
    m_bFailed = true;
    ui->retryBtnLabel->setText(tr("Retry"));
    showFailed();
}

void UpgradeProgress10Dlg::onInstallerFinished()
{
    showPercent(100);
    openInstaller();
}

void UpgradeProgress10Dlg::onInstallerNotOpened()
{
    ui->retryBtnLabel->setText(tr("Retry"));
    showNotOpened(m_download->path());
}

void UpgradeProgress10Dlg::openInstaller()
{
    // A file that did not check out shows "Failed", one the desktop could
    // not open shows where it is (the download reports either); the
    // application stays.
    if (!m_download->openInstaller())
        return;
    // Written before killApp(), and only after a successful opening, so a failed attempt leaves
    // the setting as it was.
    Config::Instance()->setConfigKeyValue(QStringLiteral("cache/clear_web_cache_flag"), QStringLiteral("0"));
    Config::Instance()->killApp();
}

void UpgradeProgress10Dlg::onRetryBtnClicked()
{
    const qint64 now = nowMs();
    // After a click accepted at 10000 ms, one at 11999 is dropped and one at 12000 counts. A
    // dropped click does not renew the stored time, so steady clicking cannot block the button for
    // good.
    if (s_bClicked && now - s_lastClickMs < kClickDebounceMs)
        return;
    s_bClicked = true;
    s_lastClickMs = now;

    if (m_download->state() == InstallerDownload::State::NotOpened) {
        // The file is there, whole: only the opening is tried again.
        showDownloading();
        // Called after the face was put back, so that a new failure report has the last word.
        openInstaller();
        return;
    }
    if (m_bFailed) {
        showDownloading();
        // Reset before the new start, so that a failure reported while starting is not wiped out.
        m_bFailed = false;
        downloadInstall();
        return;
    }
    // Without this mark the next tick would find the window invisible and show it again. The
    // download itself is not touched.
    m_bSentToBackground = true;
    showMinimized();
    setVisible(false);
}

void UpgradeProgress10Dlg::onClickHereDownloadClicked()
{
    openDownloadPage();
}

void UpgradeProgress10Dlg::onCloseClicked()
{
    // The deletion waits for the event loop, because the button whose click is being handled
    // belongs to this window. close() hides it at once; the destructor then cancels the download.
    deleteLater();
    close();
}

void UpgradeProgress10Dlg::onTimerTopMostTimeOut()
{
    if (!m_bActive && !m_bTopMost)
        return;
    // Changing the flags hides a visible window; once the flag is there the
    // tick changes nothing.
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Comes after the flag change, so a window hidden by that change reappears within the same
    // tick.
    if (!isVisible() && !m_bSentToBackground) {
        showNormal();
        setVisible(true);
    }
}

bool UpgradeProgress10Dlg::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_bActive = true;
    else if (event->type() == QEvent::WindowDeactivate)
        m_bActive = false;
    return QMainWindow::event(event);
}

void UpgradeProgress10Dlg::mousePressEvent(QMouseEvent *event)
{
    dragPress(event);
    QMainWindow::mousePressEvent(event);
}

void UpgradeProgress10Dlg::mouseReleaseEvent(QMouseEvent *event)
{
    dragRelease(event);
    QMainWindow::mouseReleaseEvent(event);
}

void UpgradeProgress10Dlg::mouseMoveEvent(QMouseEvent *event)
{
    dragMove(event);
    QMainWindow::mouseMoveEvent(event);
}

void UpgradeProgress10Dlg::showEvent(QShowEvent *event)
{
    // A minimized window is left as it is, since showNormal() would undo a showMinimized() in
    // progress.
    if (!isMinimized()) {
        setAttribute(Qt::WA_Mapped);
        showNormal();
    }
    m_bSentToBackground = false;
    QMainWindow::showEvent(event);
}
