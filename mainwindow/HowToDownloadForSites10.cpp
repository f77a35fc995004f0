/*
 * Shows the sites guide as a dimmed overlay with a panel and closes it with a short animation. The
 * constructor lays the dialog over the main window, fills and styles the panel and prepares a
 * hidden picture label; the opener sets the texts and the target before show(). Either button
 * leads to showCloseAnimation(), which swaps the panel for the picture and starts m_timer.
 * onTimeout() then applies shrinkStep() on each tick until that returns false, when the dialog
 * closes and deletes itself.
 */
#include "mainwindow/HowToDownloadForSites10.h"
#include "ui_HowToDownloadForSites10.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "settings/Upgrade.h"
#include "widgets/WindowShadow.h"

#include <QPainter>
#include <QPixmap>

HowToDownloadForSites10::HowToDownloadForSites10(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HowToDownloadForSites10)
{
    ui->setupUi(this);
    setModal(true);

    // Covers the main window with its title bar.
    if (g_mainWindow) {
        move(g_mainWindow->pos());
        setFixedSize(g_mainWindow->width(), g_mainWindow->height() + 22);
    }
    // Paired with the destructor, which sets the flag back to false, so the closing animation is
    // still covered.
    Upgrade::Instance()->setIsDisableUpdate(true);
    ui->closeBtn->move(20, 20);
    // Qt hides a visible window when its flags change, so this has to stay ahead of the opener's
    // show().
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);

    // This brand's resources hold no step pictures, so these labels stay
    // empty; other brands carry theirs under their own key.
    const QString key = brandKey();
    const struct {
        QLabel *label;
        const char *path;
    } pictures[] = {
        {ui->label_2, ":/image/HowDLSites_N_1_%1.png"}, {ui->label_3, ":/image/HowDLSites_N_2_%1.png"},
        {ui->label_4, ":/image/HowDLSites_N_3_%1.png"}, {ui->label_8, ":/image/HowDLSites_1_%1.png"},
        {ui->label_9, ":/image/HowDLSites_2_%1.png"},   {ui->label_10, ":/image/HowDLSites_3_%1.png"},
    };
    for (const auto &picture : pictures) {
        picture.label->setPixmap(QPixmap(QString::fromLatin1(picture.path).arg(key)));
        picture.label->setScaledContents(true);
    }

    const QString name = AppInfo::Instance()->appName();
    QString panel = QStringLiteral("#F7FBFF");
    if (name == QLatin1String("Nuvotta") || name == QLatin1String("Welbrisk"))
        panel = QStringLiteral("rgba(255, 249, 250, 1)");
    else if (name == QLatin1String("Birrasol"))
        panel = QStringLiteral("rgba(250, 249, 255, 1)");
    // Appended after the form's own sheet, so these rules win over earlier ones of equal weight.
    // The values fill %1 (button), %2 (its hover colour), %3 (its text) and %4 (the panel).
    ui->background->setStyleSheet(
        ui->background->styleSheet()
        + QStringLiteral("QPushButton#howtodownloadforsites_gotitBtn { background: %1; border-radius:8px; "
                         "font-size:14px; font-family:Poppins,Microsoft YaHei;font-weight:600; color: %3;}"
                         "QPushButton#howtodownloadforsites_gotitBtn:hover { background: %2; }"
                         "QWidget#background { border-radius: 8px; background-color: %4; }")
              .arg(QStringLiteral("rgba(28, 141, 252, 1)"), QStringLiteral("rgba(28, 141, 252, 0.7)"),
                   AppColor::Instance()->appButtonText(), panel));

    connect(ui->closeBtn, &QPushButton::clicked, this, &HowToDownloadForSites10::onCloseClicked);
    connect(ui->howtodownloadforsites_gotitBtn, &QPushButton::clicked, this,
            &HowToDownloadForSites10::onGotItClicked);
    connect(&m_timer, &QTimer::timeout, this, &HowToDownloadForSites10::onTimeout);

    m_animLabel = new QLabel(this);
    m_animLabel->setObjectName(QStringLiteral("animLabel"));
    m_animLabel->setPixmap(QPixmap(QStringLiteral(":/image/how_to_download_for_sites.png")));
    m_animLabel->setScaledContents(true);
    m_animLabel->hide();
}

HowToDownloadForSites10::~HowToDownloadForSites10()
{
    m_timer.stop();
    Upgrade::Instance()->setIsDisableUpdate(false);
    delete ui;
}

void HowToDownloadForSites10::setLabel1Text(const QString &text)
{
    ui->howtodlsites_label1->setText(text);
}

void HowToDownloadForSites10::setLabel2Text(const QString &text)
{
    ui->howtodlsites_label2->setText(text);
}

void HowToDownloadForSites10::setLabel3Text(const QString &text)
{
    ui->howtodlsites_label3->setText(text);
}

void HowToDownloadForSites10::setHelpBtnRect(const QRect &rect)
{
    // Mapped once, against the position the constructor gave the dialog; moving the dialog
    // afterwards would leave the target off by that distance.
    m_target = mapFromGlobal(rect.topLeft());
}

void HowToDownloadForSites10::showCloseAnimation()
{
    m_timer.start(10);
    ui->background->hide();
    m_animLabel->show();
    m_animLabel->setGeometry(ui->background->geometry());
}

void HowToDownloadForSites10::onCloseClicked()
{
    showCloseAnimation();
}

void HowToDownloadForSites10::onGotItClicked()
{
    showCloseAnimation();
}

bool HowToDownloadForSites10::shrinkStep(QRect *rect, const QPoint &target)
{
    const int left = rect->left();
    const int top = rect->top();
    const int right = rect->right();
    const int width = right - left + 1;
    // A width of 25 still shrinks, to 21; at 24 the animation ends.
    if (width < 25)
        return false;
    // For a rectangle 600 wide at left 100 and a target x of 40, lost is 100 and shift is (600 -
    // 60) / 2 = 270. The new left is -170 and the width 500, so the right edge lands on 330,
    // halfway between 600 and 60.
    const int lost = int(width / -1.2 + width);
    const int shift = ((right + 1 - lost) - (target.x() + 20)) / 2;
    const int newTop = top - (top - target.y() - 6) / 2;
    *rect = QRect(left - shift, newTop, width - lost, int(width / 1.7));
    return true;
}

void HowToDownloadForSites10::onTimeout()
{
    QRect rect = m_animLabel->geometry();
    if (!shrinkStep(&rect, m_target)) {
        m_timer.stop();
        close();
        // Deletion is left to the event loop because this slot is still running inside the object.
        deleteLater();
        return;
    }
    m_animLabel->setGeometry(rect);
}

void HowToDownloadForSites10::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The dimming layer over the main window; the panel is drawn over it.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 127));
}
