// MainWindow: the close sequence and the way out of the application.

#include "mainwindow/MainWindow.h"

#include "core/Ad.h"
#include "core/Config.h"
#include "core/LinkTranslatorManage.h"
#include "engine/DataManage.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/ShutdownSequence.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OpenFrameWebviewClose.h"
#include "widgets/StdMessageBox.h"
#include "widgets/WebFrameSupport.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QTimer>
#include <QUrl>

namespace {
const char *const kDownloadingQuestion =
    QT_TRANSLATE_NOOP("MainWindow", "<html><p>Download in progress.<br/>Are you sure you want to quit? Some files "
                                    "may fail to download or retrieve data.</p></html>");
const char *const kExitAdKey = "Exit";
// How often the exit page checks that it can still be seen.
const int kExitPageWatchMs = 250;
} // namespace

void MainWindow::initShutdown()
{
    m_shutdown = new ShutdownSequence(this);
    ShutdownSequence::Steps steps;
    // The pool task touches nothing but the model's flags, which are atomic.
    DataManage *model = DataManage::Instance();
    steps.clearRunFlag = [model] { model->m_runFlag = 0; };
    steps.batchRunning = [model] { return model->isBatchDownload(); };
    steps.exitPage = [this] { runExitPage(); };
    steps.releaseTranslator = [] { LinkTranslatorManage::Instance()->release(); };
    steps.tearDownPlayer = [this] {
        if (m_playerWd)
            m_playerWd->deleteLaters();
        // This window's bar and the workspace's stop playing while the window stands.
        for (PlayerWidget *bar : findChildren<PlayerWidget *>())
            bar->stopPlayer();
    };
    steps.tearDownMiddleArea = [this] {
        if (m_midWidget)
            m_midWidget->deleteLaters();
    };
    steps.killApp = [] { Config::Instance()->killApp(); };
    m_shutdown->setSteps(steps);
}

CloseDecision::Answers MainWindow::closeAnswers()
{
    CloseDecision::Answers answers;
    answers.closeByUnsave = [this] { return m_lrcMainWindow->closeByUnsave(); };
    answers.closeByMatching = [this] { return m_lrcMainWindow->closeByMatching(); };
    answers.isBatchDownload = [] { return DataManage::Instance()->isBatchDownload(); };
    answers.confirmBatchQuit = [this] {
        return StdMessageBox::show(tr(kDownloadingQuestion), QStringLiteral("Yes"), QStringLiteral("No"), this);
    };
    answers.stopBatch = [] { DataManage::Instance()->setBatchDownloadState(true); };
    answers.trayWhenClose = [] { return Config::Instance()->getSettingUseSystemTrayWhenClose(); };
    answers.hideCloseTip = [] { return Config::Instance()->getSettingHideCloseTipDialog(); };
    answers.isFilesDownloading = [] { return DataManage::Instance()->isFilesDownloading(); };
    answers.confirmDownloadsQuit = [this] {
        return StdMessageBox::show(tr(kDownloadingQuestion), tr("Yes"), tr("No"), this);
    };
    answers.showWindow = [this] {
        if (isMinimized())
            showNormal();
        else
            show();
    };
    answers.closeReminder = [this] {
        CloseTipDialog reminder(this);
        if (ModalAnswer::exec(&reminder) != QDialog::Accepted)
            return -1;
        return reminder.m_bTray ? 1 : 0;
    };
    return answers;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Once the shutdown runs, a close only ends the exit page (if it is up):
    // nothing is asked and nothing starts again.
    if (!m_shutdown || m_shutdown->isStarted()) {
        if (m_exitPage.isVisible())
            m_exitPage.close();
        event->accept();
        return;
    }
    // A close that comes while a question is up (the tray's "Exit", the
    // window system) is not a second answer to it.
    if (m_bClosing) {
        event->ignore();
        return;
    }

    m_bClosing = true;
    const CloseDecision::Outcome outcome = CloseDecision::decide(closeAnswers(), m_bDownloadAsked, m_bTrayExit);
    m_bClosing = false;

    switch (outcome) {
    case CloseDecision::KeepOpen:
        event->ignore();
        break;
    case CloseDecision::MinimiseToTray:
        event->ignore();
        onShowTrayIcon();
        break;
    case CloseDecision::Quit:
        processClose(event);
        break;
    }
}

bool MainWindow::showDownloadingTips(bool force)
{
    return CloseDecision::showDownloadingTips(force, closeAnswers(), m_bDownloadAsked);
}

void MainWindow::processClose(QCloseEvent *event)
{
    if (event)
        event->accept();
    if (m_shutdown)
        m_shutdown->start();
}

void MainWindow::quitApplication()
{
    m_bQuitWithoutPage = true;
    hide();
    processClose(nullptr);
}

bool MainWindow::agreeToSessionEnd(bool mayAsk)
{
    if (!mayAsk || !m_shutdown || m_shutdown->isStarted())
        return true;
    // A question already up has not been answered.
    if (m_bClosing)
        return false;
    CloseDecision::Answers answers = closeAnswers();
    // The window stays where it is: in the tray it is not brought back for
    // a session that ends with nothing to ask.
    answers.showWindow = [] {};
    bool downloadAsked = false;
    bool trayExit = true;
    m_bClosing = true;
    const CloseDecision::Outcome outcome = CloseDecision::decide(answers, downloadAsked, trayExit);
    m_bClosing = false;
    return outcome == CloseDecision::Quit;
}

void MainWindow::onTrayClose()
{
    if (m_bClosing)
        return;
    m_bTrayExit = true;
    close();
}

void MainWindow::onShowTrayIcon()
{
    if (m_trayIcon)
        m_trayIcon->show();
    showMinimized();
}

QString MainWindow::exitPageUrl()
{
    const std::shared_ptr<AdItem> item = Ad::Instance()->getAdByType(QLatin1String(kExitAdKey));
    return item ? item->clickUrl : QString();
}

void MainWindow::runExitPage()
{
    if (m_bQuitWithoutPage)
        return;
    const QString url = exitPageUrl();
    if (url.isEmpty() || !WebBridge::Instance())
        return;
    // The advertisement server names the page: one no page may show would
    // leave an empty page to wait on.
    if (!WebBridge::isLoadableAddress(QUrl(url))) {
        qWarning() << "[MainWindow] no exit page: its address is no web address; scheme"
                   << QUrl(url).scheme().left(32);
        return;
    }
    // The accepted close has hidden the window, and the page lies over it:
    // the window comes back for the page, or the page is skipped.
    showNormal();
    raise();
    activateWindow();
    if (!isVisible())
        return;
    m_exitPage.setGeometry(0, 0, width(), height());
    m_exitPage.loadUrl(url, true, WebFrameSupport::kFullFramePageId);
    // Nobody waits on a page nobody sees: when the window is minimised or
    // hidden meanwhile, the page ends.
    QTimer watch;
    watch.setInterval(kExitPageWatchMs);
    connect(&watch, &QTimer::timeout, &m_exitPage, [this] {
        if (!isVisible() || isMinimized())
            m_exitPage.close();
    });
    watch.start();
    ModalAnswer::exec(&m_exitPage);
    watch.stop();
    m_exitPage.stopBrowse();
    hide();
}
