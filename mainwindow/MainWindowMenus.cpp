// MainWindow: the menu bar, the tray icon, the sister application's
// messages and the small link and command slots behind menu entries.

#include "mainwindow/MainWindow.h"

#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/FileHelpers.h"
#include "core/IPCClient.h"
#include "core/StoragePath.h"
#include "core/cjson.h"
#include "data/LibraryItem.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {
int s_showRaiseDelayMs = 1000;

const char *const kSeparator = "sep";

// One entry of the menu table: its text ("sep" a separator, empty nothing)
// and the slot its action triggers.
struct MenuEntry
{
    const char *text;
    void (MainWindow::*slot)();
};

struct MenuRow
{
    const char *title;
    MenuEntry entries[6];
};

// The first row is never built.
const MenuRow kMenuRows[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Downloads"),
     {{QT_TRANSLATE_NOOP("MainWindow", "Paste Link"), &MainWindow::onPasteLink},
      {kSeparator, nullptr},
      {QT_TRANSLATE_NOOP("MainWindow", "Pause All"), &MainWindow::onPauseAll},
      {QT_TRANSLATE_NOOP("MainWindow", "Start All"), &MainWindow::onStartAll},
      {kSeparator, nullptr},
      {QT_TRANSLATE_NOOP("MainWindow", "Open File Location"), &MainWindow::onOpenFileLocation}}},
    {QT_TRANSLATE_NOOP("MainWindow", "Tools"),
     {{QT_TRANSLATE_NOOP("MainWindow", "Check For Updates"), &MainWindow::onShowUpgradeChecking},
      {"", nullptr},
      {"", nullptr},
      {"", nullptr},
      {"", nullptr},
      {"", nullptr}}},
    {QT_TRANSLATE_NOOP("MainWindow", "Help"),
     {{QT_TRANSLATE_NOOP("MainWindow", "Help Center"), &MainWindow::onHelpCenter},
      {QT_TRANSLATE_NOOP("MainWindow", "Email"), &MainWindow::onEmail},
      {kSeparator, nullptr},
      {"", nullptr},
      {"", nullptr},
      {"", nullptr}}},
};

// The web pages' ids of the music, video and subtitle lists.
const int kMusicPageId = 32;
const int kVideoPageId = 64;
const int kSubtitlesPageId = 2048;

// The script version's file and its entry.
const char *const kVersionFile = ".link/version3.json";
const char *const kVersionEntry = "corvantis3-3.13";
const int kVersionRefreshMs = 5000;
// The refresh stops on the repetition that finds the count above this.
const int kVersionRefreshLimit = 4;
} // namespace

void MainWindow::setShowRaiseDelayMs(int ms)
{
    s_showRaiseDelayMs = ms;
}

void MainWindow::initSysMenu()
{
    const bool hideUser = AppInfo::Instance()->hideUser();
    const QString appName = AppInfo::Instance()->appName();
#ifdef Q_OS_MACOS
    // The global menu bar; the platform moves "About ..." into the
    // application menu.
    m_menuBar = new QMenuBar(nullptr);
    QMenu *appMenu = m_menuBar->addMenu(tr(""));
#else
    // No global menu bar here: the bar sits at the top of the window, and
    // its first menu carries the application's name.
    m_menuBar = new QMenuBar(this);
    QMenu *appMenu = m_menuBar->addMenu(appName);
#endif
    appMenu->addAction(tr("About %1").arg(appName), this, &MainWindow::onOpenAboutDialog);

    for (size_t row = 1; row < sizeof(kMenuRows) / sizeof(kMenuRows[0]); ++row) {
        const MenuRow &menuRow = kMenuRows[row];
        auto *menu = new QMenu(tr(menuRow.title), this);
        const bool helpRow = QLatin1String(menuRow.title) == QLatin1String("Help");
        for (const MenuEntry &entry : menuRow.entries) {
            const QString text = tr(entry.text);
            const bool separator = QLatin1String(entry.text) == QLatin1String(kSeparator);
            if (hideUser && (QLatin1String(entry.text) == QLatin1String("Email") || (helpRow && separator)))
                continue;
            if (separator)
                menu->addSeparator();
            else if (!text.isEmpty() && entry.slot)
                connect(menu->addAction(text), &QAction::triggered, this, entry.slot);
        }
        m_menuBar->addMenu(menu);
    }
#ifndef Q_OS_MACOS
    if (QLayout *frameLayout = baseMainFrame->layout())
        frameLayout->setMenuBar(m_menuBar);
#endif
}

void MainWindow::onTrayActived(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        onShowTrayWindow();
}

void MainWindow::onShowTrayWindow()
{
    // A window closed to the tray while maximised comes back maximised.
    if (windowState() & Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::onDataReceived(QString message)
{
    const QJsonValue type = cjson::string_to_json(message).value(QLatin1String("type"));
    if (!type.isString())
        return;
    const QString kind = type.toString();
    if (kind == QLatin1String("show")) {
        showNormal();
        show();
        QTimer::singleShot(s_showRaiseDelayMs, this, [this] {
            raise();
            activateWindow();
        });
    } else if (kind == QLatin1String("close")) {
        // Asks nothing, but leaves through the shutdown: the library rows
        // still queued for the database are written on the way out.
        quitApplication();
    } else if (kind == QLatin1String("showParsePage")) {
        onPasteLink();
    }
}

void MainWindow::onEmail()
{
    open_mail_to(LRCUrlConfig::Instance()->supportEmail());
}

void MainWindow::onAbout()
{
    open_url(LRCUrlConfig::Instance()->pageServer() + LRCUrlConfig::Instance()->about());
}

void MainWindow::onTwitter()
{
    open_url(AppUrl::Instance()->shareTwitter());
}

void MainWindow::onFacebook()
{
    open_url(AppUrl::Instance()->shareFacebook());
}

void MainWindow::onYoutube()
{
    open_url(AppUrl::Instance()->shareYoutube());
}

bool MainWindow::readPyVersion()
{
    QFile file(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                   .filePath(QLatin1String(kVersionFile)));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(kVersionEntry)).toObject();
    if (!entry.contains(QLatin1String("url")))
        return false;
    const QUrl url(entry.value(QLatin1String("url")).toString());
    if (!url.isValid())
        return false;
    const QString version = QUrlQuery(url).queryItemValue(QStringLiteral("v"));
    QString shown = AppInfo::Instance()->appVersion();
    if (!version.isEmpty()) {
        AppInfo::Instance()->setPyVersion(version);
        shown += QLatin1Char('_') + version;
    }
    m_titleWd->setVersion(shown);
    return true;
}

void MainWindow::updatePyVersion()
{
    readPyVersion();
    static int repetitions = 0;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const bool last = repetitions > kVersionRefreshLimit;
        ++repetitions;
        readPyVersion();
        if (last) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(kVersionRefreshMs);
}

void MainWindow::onHelpCenter()
{
    m_midWidget->toHelp();
}

void MainWindow::onPasteLink()
{
    m_titleWd->onPasteAndQuery();
}

void MainWindow::onPauseAll()
{
    m_midWidget->pauseAll();
}

void MainWindow::onStartAll()
{
    m_midWidget->startAll();
}

void MainWindow::onOpenFileLocation()
{
    // The folder of the kind the web pages show: music, videos, subtitles,
    // else the downloading files.
    const int page = WebBridge::Instance() ? WebBridge::Instance()->currentPageId() : 0;
    FILE_TYPE kind = FILE_DOWNLOADING;
    if (page == kMusicPageId)
        kind = FILE_MUSIC;
    else if (page == kVideoPageId)
        kind = FILE_VIDEO;
    else if (page == kSubtitlesPageId)
        kind = FILE_SUBTITLES;
    StoragePath::openFileFolder(kind);
}
