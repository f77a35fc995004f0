#include "settings/UpgradeChecking.h"
#include "ui_UpgradeChecking.h"

#include "core/AppInfo.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeAccent.h"
#include "settings/UpgradeFailed10Dlg.h"
#include "settings/UpgradeLatestVersion.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WindowShadow.h"

#include <QPointer>
#include <QTimer>

namespace {
int s_closeMs = 300;
int s_stepMs = 1000;
const int kSteps = 10;
} // namespace

const char *const UpgradeChecking::kCloseTimerName = "upgradeCheckingCloseTimer";
const char *const UpgradeChecking::kProgressTimerName = "upgradeCheckingProgressTimer";

void UpgradeChecking::setWaits(int closeMs, int stepMs)
{
    s_closeMs = closeMs;
    s_stepMs = stepMs;
}

UpgradeChecking::UpgradeChecking(int mode, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpgradeChecking)
    , m_drag(this)
{
    m_step = 0;
    m_timer = new QTimer(this);
    m_timer->setObjectName(QLatin1String(kProgressTimerName));
    m_mode = mode;
    m_bUpgrading = mode != 0;

    ui->setupUi(this);
    ui->closeBtn->move(37, 30);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    // Over the window it was asked from: the main window (the title bar's
    // menu hands over the bar) or the installer window. Without a
    // compositing manager the margin taken off at the first show would
    // otherwise leave it where a window of no place opens.
    if (parent)
        keepOverParent(this, parent->window());

    // The bar's own sheet: a rule added to the card's sheet before the
    // first polish would not reach it.
    ui->progressBar->setStyleSheet(
        QStringLiteral("QProgressBar#progressBar { border: none; color:#494949; border-radius: 3px; "
                       "background-color: #EBEBEB; text-align: center; }QProgressBar#progressBar::chunk{ "
                       "background-color: %1; border-radius: 3px; border: none; }")
            .arg(upgradeAccent()));

    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeChecking::onCloseClicked);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &UpgradeChecking::onCloseClicked);
    Upgrade *upgrade = Upgrade::Instance();
    connect(upgrade, &Upgrade::sNotNeedUpgrade, this, &UpgradeChecking::onNotNeedUpgrade);
    connect(upgrade, &Upgrade::sCloseUpgradeCheck, this, &UpgradeChecking::onCloseUpgradeCheck);
    connect(upgrade, &Upgrade::sUpgrade404, this, &UpgradeChecking::onUpgrade404);

    if (m_bUpgrading) {
        // Only there to close: an installer download runs and came to the
        // front, and no check result of someone else's is shown over it.
        m_bEnded = true;
        startOwnedSingleShot(this, QLatin1String(kCloseTimerName), s_closeMs, [this] { close(); });
        return;
    }
    upgrade->checkUpdate(false);
    connect(m_timer, &QTimer::timeout, this, &UpgradeChecking::onTimeout);
    m_timer->start(s_stepMs);
}

UpgradeChecking::~UpgradeChecking()
{
    m_timer->stop();
    delete ui;
}

void UpgradeChecking::onTimeout()
{
    m_step = qMin(m_step + 1, kSteps);
    ui->progressBar->setValue(m_step * 10);
}

void UpgradeChecking::onCloseClicked()
{
    close();
}

void UpgradeChecking::onCloseUpgradeCheck()
{
    // The main window opens the offer next.
    m_bEnded = true;
    m_timer->stop();
    close();
}

bool UpgradeChecking::takeResult()
{
    if (m_bEnded)
        return false;
    m_bEnded = true;
    m_timer->stop();
    return true;
}

void UpgradeChecking::onNotNeedUpgrade(bool unsupportOs, QString onlineVersion)
{
    // Below the system minimum or not: the application is as new as it gets
    // here.
    Q_UNUSED(unsupportOs)
    Q_UNUSED(onlineVersion)
    if (!takeResult())
        return;
    auto *latest = new UpgradeLatestVersion(this);
    latest->adjustSize();
    latest->setVersion(AppInfo::Instance()->appVersion());
    showResult(latest);
}

void UpgradeChecking::onUpgrade404(int retCode)
{
    Q_UNUSED(retCode)
    // Every check's failure reaches every checking dialog: one failed
    // dialog at a time, for the first.
    if (!takeResult())
        return;
    showResult(new UpgradeFailed10Dlg(this));
}

void UpgradeChecking::showResult(QDialog *result)
{
    // In the place of this dialog, which gives way to it.
    const QRect area = geometry();
    keepOverArea(result, [area] { return area; });
    hide();
    QPointer<UpgradeChecking> self(this);
    QPointer<QDialog> shown(result);
    ModalAnswer::exec(result);
    delete shown.data();
    if (self)
        close();
}

void UpgradeChecking::done(int result)
{
    // Closed, by the user or after a result: no later result is shown.
    m_bEnded = true;
    m_timer->stop();
    QDialog::done(result);
}

void UpgradeChecking::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void UpgradeChecking::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

void UpgradeChecking::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}
