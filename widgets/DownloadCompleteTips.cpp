/*
 * Puts a frameless toast in the top right corner of the primary screen and closes it on the first
 * of three events: the close button, the check link or the timer started in the constructor. The
 * link first shows the main window and then asks the middle area for its downloaded page, skipping
 * either step when its global pointer is null.
 */
#include "widgets/DownloadCompleteTips.h"
#include "ui_DownloadCompleteTips.h"

#include "core/InitSkin.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WindowShadow.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const int kCloseDelayMs = 5000;
} // namespace

DownloadCompleteTips::DownloadCompleteTips(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DownloadCompleteTips)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On a work area 1920 wide starting at 0, right() is 1919, so a toast 300 wide starts at x
        // 1619.
        move(available.right() - width(), available.top());
    }
    WindowShadow::prepare(this);

    ui->downloadcompletetips_checkBtn->setStyleSheet(
        QStringLiteral("border: 0; color: %1; font-size:12px; font-weight:400;")
            .arg(QStringLiteral("rgba(28, 141, 252, 1)")));
    connect(ui->closeBtn, SIGNAL(clicked()), this, SLOT(onCloseClicked()));
    connect(ui->downloadcompletetips_checkBtn, SIGNAL(clicked()), this, SLOT(onCheckClicked()));
    ui->icon->setPixmap(QPixmap(QStringLiteral(":/image/logo/%1/logo_2x.png").arg(brandKey())));

    startOwnedSingleShot(this, QStringLiteral("closeTimer"), kCloseDelayMs, [this]() { close(); });
}

DownloadCompleteTips::~DownloadCompleteTips()
{
    delete ui;
}

void DownloadCompleteTips::onCloseClicked()
{
    close();
}

void DownloadCompleteTips::onCheckClicked()
{
    if (g_mainWindow) {
        // show() alone would leave a minimised window minimised, so it is restored first.
        if (g_mainWindow->isMinimized())
            g_mainWindow->showNormal();
        g_mainWindow->show();
    }
    if (g_midWindow)
        g_midWindow->onSwitchToPage(MainMidWidget::Downloaded, true);
    close();
}
