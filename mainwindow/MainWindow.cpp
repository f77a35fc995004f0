#include "mainwindow/MainWindow.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/IPCClient.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainMidWidget.h"
#include "workspace/LRCMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

QWidget *g_mainWindow = nullptr;

namespace {
// A window that must never dim the main window (the toasts) carries this
// dynamic property set to true.
const char *const kNoMaskProperty = "m_bNoUseMaskLayer";

QWidget *namedPage(const char *name, QStackedWidget *stack)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    stack->addWidget(page);
    return page;
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    g_mainWindow = this;
    setWindowTitle(AppInfo::Instance()->appName());
    setMinimumSize(1260, 724);

    // The download client's page, an empty page and the lyrics page; the
    // lyrics page is the one shown.
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    QWidget *downloaderPage = namedPage("downloader_page", m_stackedWidget);
    namedPage("id3_page", m_stackedWidget);
    QWidget *lrcPage = namedPage("lrc_page", m_stackedWidget);
    m_stackedWidget->setCurrentWidget(lrcPage);
    setCentralWidget(m_stackedWidget);

    // Never shown, but live: the middle area owns the download model and
    // receives the answers every download depends on.
    auto *downloaderLayout = new QVBoxLayout(downloaderPage);
    downloaderLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    downloaderLayout->setSpacing(0);
    downloaderLayout->setContentsMargins(0, 0, 0, 0);
    m_midWidget = new MainMidWidget(downloaderPage);
    downloaderLayout->addWidget(m_midWidget);
    connect(DataManage::Instance(), &DataManage::sShowLargeDownloadTip, this,
            &MainWindow::onShowLargeDownloadTipWd);

    m_lrcMainWindow = new LRCMainWindow(lrcPage);
    auto *lrcLayout = new QHBoxLayout(lrcPage);
    lrcLayout->setSpacing(0);
    lrcLayout->setContentsMargins(0, 0, 0, 0);
    lrcLayout->addWidget(m_lrcMainWindow);
    connect(m_lrcMainWindow, &LRCMainWindow::sSearchKeyword, this, &MainWindow::onSearchKeyword);

    m_maskLayer = new QWidget(this);
    m_maskLayer->setObjectName(QStringLiteral("maskLayer"));
    m_maskLayer->setAttribute(Qt::WA_StyledBackground, true);
    m_maskLayer->setStyleSheet(QStringLiteral("QWidget#maskLayer { background-color: rgba(0, 0, 0, 102); }"));
    m_maskLayer->hide();

    initSysMenu();
    initTrayIcon();
    initShutdown();

    // The sister application's messages (no connection is opened here).
    connect(IPCClient::instance(), &IPCClient::sDataReceived, this, &MainWindow::onDataReceived);
    IPCClient::instance()->connectToServer(QStringLiteral("Harlune"));
}

MainWindow::~MainWindow()
{
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
    // The tray icon goes first, so that it never outlives the window's menu.
    delete m_trayIcon;
    m_trayIcon = nullptr;
#ifdef Q_OS_MACOS
    delete m_menuBar;  // the global menu bar has no parent
#endif
}

void MainWindow::setAutoOpenApp(bool opened)
{
    m_bAutoOpenApp = opened;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
        if (isMaskWanted())
            setMaskLayer(true);
        return true;
    case QEvent::WindowUnblocked:
        setMaskLayer(false);
        return true;
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

QIcon MainWindow::trayIconPicture()
{
    const QString logo = QStringLiteral(":/image/logo/%1/logo_2x.png").arg(brandKey());
    if (QFile::exists(logo))
        return QIcon(logo);

    QColor theme(AppColor::Instance()->appTheme());
    if (!theme.isValid())
        theme = QColor(81, 177, 243);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme);
    painter.drawEllipse(QRectF(2, 2, 60, 60));
    QFont font = painter.font();
    font.setPixelSize(38);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, AppInfo::Instance()->appName().left(1));
    painter.end();
    return QIcon(pixmap);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_maskLayer->setGeometry(rect());
    if (auto *page = findChild<QWidget *>(QStringLiteral("downloader_page")))
        emit sMainWindowSizeChange(page->geometry());
}

void MainWindow::onSearchKeyword(const QString &text)
{
    // The download client's keyword search joins here with its page.
    if (text.simplified().isEmpty())
        return;
    if (Quarrioutil *quarrio = Quarrioutil::Instance())
        quarrio->SaveAssociateHistory(text);
}

void MainWindow::onShowLargeDownloadTipWd(bool visible)
{
    Q_UNUSED(visible)
}

void MainWindow::initTrayIcon()
{
    // Built whether or not the desktop shows a tray: a tray may come later,
    // and the application never quits only because its last window closed.
    m_trayIcon = new QSystemTrayIcon(trayIconPicture(), this);
    m_trayIcon->setToolTip(AppInfo::Instance()->appName());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActived);

    QFont menuFont = QApplication::font();
    menuFont.setPointSizeF(8.0);
    m_trayMenu = new QMenu(this);
    m_trayMenu->setStyleSheet(QStringLiteral("QMenu { background-color: rgb(255, 255, 255); }"
                                             "QMenu::item:selected { background-color: rgb(40, 40, 40); }"));
    QAction *show = m_trayMenu->addAction(tr("Show Window"), this, &MainWindow::onShowTrayWindow);
    QAction *exit = m_trayMenu->addAction(tr("Exit"), this, &MainWindow::onTrayClose);
    show->setFont(menuFont);
    exit->setFont(menuFont);
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->show();
    QApplication::setQuitOnLastWindowClosed(false);
}

void MainWindow::setMaskLayer(bool on)
{
    if (on) {
        m_maskLayer->setGeometry(rect());
        m_maskLayer->raise();
        m_maskLayer->show();
    } else {
        m_maskLayer->hide();
    }
}

bool MainWindow::isMaskWanted()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QFileDialog *>(window))
            return false;
        if (window->isVisible() && window->property(kNoMaskProperty).toBool())
            return false;
    }
    return true;
}
