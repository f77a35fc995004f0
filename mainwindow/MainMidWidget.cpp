#include "mainwindow/MainMidWidget.h"

#include "account/User.h"
#include "browser/WebBridge.h"
#include "downloads/DownloadedMainWd.h"
#include "core/AppUrl.h"
#include "core/FileHelpers.h"
#include "core/SouceInfo.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/Pages.h"
#include "settings/SettingDialog.h"
#include "widgets/BallWd.h"
#include "widgets/ModalAnswer.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

MainMidWidget *g_midWindow = nullptr;

namespace {

int s_libraryLoadDelayMs = 500;
int s_missingFilesCheckDelayMs = 1000;

// Result codes of a parse that needs a log-in on the site.
bool needsSiteLogin(const QString &error)
{
    return error == QLatin1String("10003") || error == QLatin1String("100032");
}

} // namespace

void MainMidWidget::setStartDelays(int loadMs, int checkMs)
{
    s_libraryLoadDelayMs = loadMs;
    s_missingFilesCheckDelayMs = checkMs;
}

MainMidWidget::MainMidWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainMidWd"));
    setMinimumSize(0, 0);
    setMouseTracking(true);
    g_midWindow = this;

    // The first call: the download model becomes this widget's child.
    m_dataManage = DataManage::Instance(this);
    m_dataManage->setMainWin(window());

    // The downloading list follows the model from here on.
    mid_downloadingwd = new DownloadingWd(this);
    mid_downloadingwd->setObjectName(QStringLiteral("mid_downloadingwd"));
    mid_downloadingwd->hide();

    // Downloads fly to the middle area.
    m_ballWd = new BallWd(this);
    m_ballWd->init(this);

    // The downloaded library, built with the model so that it receives
    // every finished download and removal.
    m_downloadedWd = new DownloadedMainWd(this);
    m_downloadedWd->setObjectName(QStringLiteral("main_downloadedwd"));
    m_downloadedWd->hide();

    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &MainMidWidget::onWebJsNotify);
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        connect(wrapper, &Quarrioutil::sRequestFromRemoteWwebServer, this,
                &MainMidWidget::onRequestFromRemoteWwebServer);
    connect(m_dataManage, &DataManage::sAllTaskComplete, this, &MainMidWidget::onAllTaskFinished);
    connect(m_dataManage, &DataManage::sShowBallAnimation, this, &MainMidWidget::onShowBallAnimation);
    connect(m_dataManage, &DataManage::sViewSourceLink, this, &MainMidWidget::onViewSourceLink);
    connect(m_dataManage, &DataManage::sAllLibraryData, this, &MainMidWidget::onAllLibraryData);
    connect(Pages::Instance(), &Pages::sBrowseUrl, this, &MainMidWidget::onViewSourceLink);
    connect(Pages::Instance(), &Pages::sGotoHelp, this, &MainMidWidget::toHelp);
    connect(Pages::Instance(), &Pages::sSearchPlaylistUrl, this, &MainMidWidget::updateSearchKeyWord);

    QTimer::singleShot(s_libraryLoadDelayMs, this, [this] {
        User::Instance()->init();
        if (m_dataManage)
            m_dataManage->allLibrarys();
    });
}

MainMidWidget::~MainMidWidget()
{
    // No list is read past the download model.
    PlaylistLoadMananger::instance()->deleteAll();
    if (g_midWindow == this)
        g_midWindow = nullptr;
    // The thumbnail loader ends with the download client's page.
    Search::Instance()->stop();
}

void MainMidWidget::deleteLaters()
{
    Search::Instance()->stop();
    if (WebBridge *bridge = WebBridge::Instance()) {
        bridge->terminationAll();
        bridge->deleteLaters();
    }
    deleteLater();
}

void MainMidWidget::onSwitchToPage(int pageId, bool insertQueue)
{
    m_currentPageId = pageId;
    if (insertQueue)
        m_pageHistory.append(pageId);
}

void MainMidWidget::onRequestFromRemoteWwebServer(int callbackId, int httperror, QString response)
{
    if (!m_dataManage)
        return;
    if (httperror != 200) {
        m_dataManage->batchParseError(callbackId, response.toInt(), httperror);
        m_dataManage->removeParseItemInfo(callbackId);
        return;
    }
    m_dataManage->removeParseItemInfo(callbackId);

    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8());
    if (!document.isObject())
        return;
    qDebug().noquote() << "[Json]: " + response;

    const QJsonObject answer = document.object();
    if (answer.value(QStringLiteral("ext")).toString().isEmpty()) {
        const int fileId = answer.value(QStringLiteral("param")).toString().toInt();
        const QJsonObject code = answer.value(QStringLiteral("downloadInfo"))
                                     .toObject()
                                     .value(QStringLiteral("code"))
                                     .toObject();
        const QString error = code.value(QStringLiteral("error")).toString();
        if (needsSiteLogin(error)) {
            const QString redirect = code.value(QStringLiteral("redirect_url")).toString();
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt(), redirect);
        } else {
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt());
        }
    }
    // A failed parse is handed on too: its request names the row and
    // carries no stream, so it changes nothing there.
    m_dataManage->download(answer, true);
}

void MainMidWidget::onAllLibraryData(QVector<LibraryItemPtr> vec)
{
    // Files that vanished since the last run leave the library.
    QTimer::singleShot(s_missingFilesCheckDelayMs, this, [this, vec] {
        if (m_dataManage)
            m_dataManage->onLibraryData_GetDownloadedCallback(vec);
    });
}

void MainMidWidget::onShowBallAnimation(QPoint point)
{
    if (point.isNull())
        m_ballWd->animation();
    else
        m_ballWd->animationV2(point);
}

void MainMidWidget::onWebJsNotify(QString key, QJsonValue value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}

void MainMidWidget::onViewSourceLink(QString url, bool bNew)
{
    Q_UNUSED(url)
    Q_UNUSED(bNew)
}

void MainMidWidget::onAllTaskFinished()
{
}

void MainMidWidget::onToPage(int pageId)
{
    onSwitchToPage(pageId, false);
}

void MainMidWidget::onSwitchPrePage()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->back(bridge->currentPageId());
}

void MainMidWidget::onSwitchNextPage()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->forward(bridge->currentPageId());
}

void MainMidWidget::onSettingPageShow()
{
    SettingDialog dialog(this);
    const QSize windowSize = window()->size();
    const QPoint local(windowSize.width() / 2 - dialog.width() / 2,
                       windowSize.height() / 2 - dialog.height() / 2 - 50);
    dialog.move(mapToGlobal(local));
    dialog.toOneClickDownloadPage();
    ModalAnswer::exec(&dialog);
}

void MainMidWidget::onKillSearchText()
{
}

void MainMidWidget::toHelp()
{
    if (AppUrl::Instance()->useOemSitePage()) {
        const QString url = AppUrl::Instance()->oemHelpCenterPage();
        if (AppUrl::Instance()->useSysBrowseOemSitePage())
            open_url(url);
        else
            Pages::Instance()->browseUrl(url, false);
        return;
    }
    open_url(LRCUrlConfig::Instance()->helpUrl() + QStringLiteral("#h2-2"));
}

QString MainMidWidget::getSearchType() const
{
    QString checked;
    SouceInfo::instance()->getKeywordSearchMap(1, checked);
    return checked;
}

void MainMidWidget::startAll()
{
    mid_downloadingwd->onStartall();
}

void MainMidWidget::pauseAll()
{
    mid_downloadingwd->onPauseAll();
}
