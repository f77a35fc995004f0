// MainWindow: the account, update, about and web-page dialogs.

#include "mainwindow/MainWindow.h"

#include "account/ActivateAccountWindow.h"
#include "account/ChangeDefaultPasswordWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "account/User.h"
#include "browser/LinkWebBoard.h"
#include "browser/WebFunctions.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/ShutdownSequence.h"
#include "settings/Upgrade.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "widgets/AboutDialog.h"
#include "widgets/DialogPlacement.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FullFrameWebview.h"
#include "widgets/ModalAnswer.h"
#include "widgets/WebFrameSupport.h"

#include <QJsonObject>
#include <QPushButton>

namespace {
// runAutomaticUpdateCheck puts kAnalyticsVersion in place of %1, so the event goes out as
// product_version_3.2.1.
const char *const kVersionEvent = "product_version_%1";
const char *const kAnalyticsVersion = "3.2.1";
} // namespace

void MainWindow::setFreeSpaceCheck(std::function<bool(const QString &path)> check)
{
    set_free_space_check(std::move(check));
}

void MainWindow::centreOver(QWidget *dialog) const
{
    keepOverParent(dialog, this);
}

// The dialog lives on the stack and is gone when this returns. exec keeps handling events
// meanwhile, which is how a second request can arrive; open refers to the caller's member flag, so
// that request finds it set. Each kind of dialog needs a flag of its own, or one would keep the
// other from opening.
template <typename Dialog>
void MainWindow::runCentredOnce(bool &open)
{
    // A second request while the dialog runs is the same request.
    if (open)
        return;
    open = true;
    Dialog dialog(this);
    centreOver(&dialog);
    ModalAnswer::exec(&dialog);
    open = false;
}

void MainWindow::onLoginBtnClicked()
{
    onOpenLoginDialog(QString());
}

// A signed-in user gets no dialog. Where to go next is read from the dialog's flags after exec has
// returned, while login still exists; with both flags set, the forgotten password wins.
void MainWindow::onOpenLoginDialog(QString email)
{
    if (User::Instance()->isLogin())
        return;
    LoginWindow login(this);
    centreOver(&login);
    if (!email.isEmpty())
        login.setEmail(email);
    ModalAnswer::exec(&login);
    if (login.m_bToForgetPwd)
        emit sOpenForgetPwdDialog();
    else if (login.m_bToSignup)
        emit sOpenSignupDialog();
}

// The address entered here travels with the signal, so that the login dialog can start with it;
// onOpenLoginDialog leaves its field alone when the address is empty.
void MainWindow::onOpenSignupDialog()
{
    SignupWindow signup(this);
    centreOver(&signup);
    ModalAnswer::exec(&signup);
    if (signup.m_bToLogin)
        emit sOpenLoginDialog(signup.email());
}

void MainWindow::onOpenForgetPwdDialog()
{
    ForgetpwdWindow forget(this);
    centreOver(&forget);
    ModalAnswer::exec(&forget);
    if (forget.m_bToLogin)
        emit sOpenLoginDialog(QString());
}

void MainWindow::onOpenChangePwdDialog()
{
    ChangePasswordWindow change(this);
    centreOver(&change);
    ModalAnswer::exec(&change);
}

void MainWindow::onUserResetPwd()
{
    runCentredOnce<ActivateAccountWindow>(m_bResetPwdOpen);
}

void MainWindow::onUserChangePwd()
{
    runCentredOnce<ChangeDefaultPasswordWindow>(m_bChangePwdOpen);
}

// The wish for an update check is read after the about dialog has closed, so the checking window
// does not have to open on top of it.
void MainWindow::onOpenAboutDialog()
{
    AboutDialog about(g_mainWindow);
    ModalAnswer::exec(&about);
    if (!about.m_bCheckUpdate)
        return;
    if (Upgrade::isUpgrading()) {
        // The installer download's window comes forward; no new check.
        if (UpgradeProgress10Dlg *progress = UpgradeProgress10Dlg::Instance()) {
            // Minimising first makes the restore a real change of window state; showNormal alone
            // does little for a window that is already open behind others.
            progress->showMinimized();
            progress->showNormal();
        }
        return;
    }
    UpgradeChecking checking(0, this);
    ModalAnswer::exec(&checking);
}

// During an upgrade the checking dialog is built with 1 and belongs to the progress window,
// otherwise with 0 and to this window. An upgrade without a progress window opens nothing.
void MainWindow::onShowUpgradeChecking()
{
    if (Upgrade::isUpgrading()) {
        UpgradeProgress10Dlg *progress = UpgradeProgress10Dlg::Instance();
        if (!progress)
            return;
        progress->goToFront();
        // Over the installer window it brought to the front.
        UpgradeChecking closing(1, progress);
        ModalAnswer::exec(&closing);
        return;
    }
    UpgradeChecking checking(0, this);
    ModalAnswer::exec(&checking);
}

void MainWindow::onCheckForUpdates()
{
    Upgrade::Instance()->checkUpdate(true);
}

void MainWindow::onNeedUpgrade()
{
    // An offer opened over an open question would lie beneath it and take no
    // input (nor let the question take any): it waits for the question.
    if (m_bUpgradeOfferWaiting)
        return;
    // Further requests during the wait return early above, so however many arrive, one offer
    // follows.
    m_bUpgradeOfferWaiting = true;
    ModalAnswer::whenNoModalOpen(this, [this] {
        // Cleared before the offer opens, so that a request arriving while the offer is up is kept
        // and waits for it to close. The shutdown is tested here and not at the request, because
        // it may start during the wait.
        m_bUpgradeOfferWaiting = false;
        if (m_shutdown && m_shutdown->isStarted())
            return;
        showUpgradeOffer();
    });
}

void MainWindow::showUpgradeOffer()
{
    Upgrade *upgrade = Upgrade::Instance();
    // The forced dialog needs both conditions: with m_bForceUpdate set but isNeedUpdateByOs false,
    // the user gets the optional offer below.
    if (upgrade->isNeedUpdateByOs() && upgrade->m_bForceUpdate) {
        // Over the window it belongs to, as the optional offer.
        UpgradeForce10Dlg force(this);
        force.setVersion(upgrade->getUpdateVersion());
        force.setRemark(upgrade->getUpdateRemark());
        ModalAnswer::exec(&force);
        return;
    }
    Upgrade10Dlg offer(g_mainWindow);
    offer.setVersion(upgrade->getUpdateVersion());
    offer.setRemark(upgrade->getUpdateRemark());
    ModalAnswer::exec(&offer);
}

void MainWindow::onCheckUpdate()
{
    if (m_bUpdateChecked)
        return;
    // Set before the test for a running upgrade, so a first call made during one uses up this
    // check too. onCheckForUpdates ignores the flag and can be repeated.
    m_bUpdateChecked = true;
    if (!Upgrade::isUpgrading())
        Upgrade::Instance()->checkUpdate(false);
}

// The check runs at most once per window, but the event is sent on each call.
void MainWindow::runAutomaticUpdateCheck()
{
    onCheckUpdate();
    GAnalytics::instance()->sendEvent(QString::fromLatin1(kVersionEvent).arg(QLatin1String(kAnalyticsVersion)));
}

void MainWindow::onWebJsNotify(QString key, QJsonValue value)
{
    // toObject gives an empty object for any other kind of value, so reading the link then yields
    // an empty string instead of failing. Keys not listed here are ignored. The adult setting is
    // negated because the call takes what to hide: a setting of true passes false.
    const QJsonObject object = value.toObject();
    if (key == QLatin1String("to-pop-page"))
        showFullWindowWebViewAndLoadUrl(object.value(QLatin1String("link")).toString());
    else if (key == QLatin1String("show-reset-password"))
        onOpenForgetPwdDialog();
    else if (key == QLatin1String("sites_page_ready"))
        WebFunctions::setHideAdult(!Config::Instance()->getSettingAdult());
}

void MainWindow::onOpenFullWebviewUrl(QString url)
{
    showFullWindowWebViewAndLoadUrl(url);
}

void MainWindow::showFullWindowWebViewAndLoadUrl(QString url)
{
    // The page is on the stack, so its destruction also ends the size connection. Resizes reach it
    // while it is up because exec runs an event loop.
    FullFrameWebview page(this);
    page.setGeometry(0, 0, width(), height());
    connect(this, &MainWindow::sMainWindowSizeChange, &page, &FullFrameWebview::onMainWindowSizeChange);
    page.loadUrl(url, true, WebFrameSupport::kFullFramePageId);
    ModalAnswer::exec(&page);
}

void MainWindow::hideFullWindowWebView()
{
    if (!m_fullWebBoard)
        return;
    m_fullWebBoard->hide();
    m_fullWebBoard->closeCurrentPage();
}

QPushButton *MainWindow::newCloseButton()
{
    // The board is the parent and deletes the button with itself. Another call makes another
    // button and points m_closeButton at that one.
    m_closeButton = new QPushButton(m_fullWebBoard);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-radius:2px;background: transparent;image: url(:/image/open_frame_webview_close_black.png);}"
        "QPushButton:hover{background: #ff0000;}QPushButton:pressed{background: #ff0000;}"
        "QPushButton:disabled{image: url(:/Resources/image/open_frame_webview_close_disable.png);}"));
    // QRect counts both corner points as inside: at a width of 1000 the button covers x 963 to 990
    // and y 15 to 42, which is 28 by 28 pixels. The place is worked out once, from the width at
    // the time of the call.
    m_closeButton->setGeometry(QRect(QPoint(width() - 37, 15), QPoint(width() - 10, 42)));
    connect(m_closeButton, &QPushButton::clicked, this, &MainWindow::hideFullWindowWebView);
    return m_closeButton;
}

void MainWindow::showNoFreeDiskTips()
{
    // The question comes first in the condition, so it is put even without an m_midWidget; the
    // settings page then opens only if the answer is true and the widget exists.
    if (ask_change_folder_when_disk_full(StoragePath::Instance()->path(false), this) && m_midWidget)
        m_midWidget->onSettingPageShow();
}
