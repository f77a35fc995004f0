#include "settings/SettingDialog.h"

#include "settings/DownloadSetting.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const int kWidth = 660;
const int kHeight = 490;
const int kNavWidth = 172;

QWidget *addPage(QStackedWidget *stack, const QString &name)
{
    auto *page = new QWidget(stack);
    page->setObjectName(name);
    stack->addWidget(page);
    return page;
}

QPushButton *addNavButton(QWidget *column, const QString &name, const QString &text, int slot)
{
    auto *button = new QPushButton(text, column);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setGeometry(0, 24 + 38 * slot, kNavWidth, 30);
    return button;
}
} // namespace

SettingDialog::SettingDialog(QWidget *parent)
    : BaseDialog(parent, true)
{
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(kHeight);
    setWindowTitle(tr("Setting"));

    auto *frame = new QFrame(baseMainFrame);
    frame->setObjectName(QStringLiteral("settingFrame"));
    frame->setFixedSize(kWidth, kHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    auto *titleRow = new QWidget(frame);
    titleRow->setObjectName(QStringLiteral("title_wd"));
    titleRow->setFixedHeight(40);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setSpacing(4);
    titleLayout->setContentsMargins(16, 0, 8, 0);
    auto *title = new QLabel(tr("Settings"), titleRow);
    title->setObjectName(QStringLiteral("title_label"));
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    auto *closeBtn = new QPushButton(titleRow);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setFixedSize(24, 24);
    closeBtn->setIcon(QIcon(QStringLiteral(":/image/close.png")));
    closeBtn->setFlat(true);
    titleLayout->addWidget(closeBtn);
    frameLayout->addWidget(titleRow);

    auto *body = new QWidget(frame);
    body->setObjectName(QStringLiteral("setting_wd"));
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QWidget(body);
    menu->setObjectName(QStringLiteral("menuWd"));
    menu->setFixedWidth(kNavWidth);
    bodyLayout->addWidget(menu);
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    bodyLayout->addWidget(m_stack);
    frameLayout->addWidget(body);

    m_downloadPage = addPage(m_stack, QStringLiteral("stackDownloadPage"));
    // The download page fills its scroll area.
    auto *downloadLayout = new QVBoxLayout(m_downloadPage);
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    auto *downloadScroll = new QScrollArea(m_downloadPage);
    downloadScroll->setObjectName(QStringLiteral("scrollArea"));
    downloadScroll->setFrameShape(QFrame::NoFrame);
    downloadScroll->setWidgetResizable(true);
    auto *downloadSetting = new DownloadSetting;
    downloadSetting->setObjectName(QStringLiteral("downloadPage"));
    downloadScroll->setWidget(downloadSetting);
    downloadLayout->addWidget(downloadScroll);
    addPage(m_stack, QStringLiteral("stackGeneralPage"));
    m_notificationPage = addPage(m_stack, QStringLiteral("stackNotificationPage"));
    addPage(m_stack, QStringLiteral("stackAccountPage"));

    m_navDownloadBtn = addNavButton(menu, QStringLiteral("settingsNavDownloadBtn"), tr("Download"), 0);
    m_navNotificationBtn = addNavButton(menu, QStringLiteral("settingsNotificationBtn"), tr("Notification"), 1);
    m_navDownloadBtn->setChecked(true);
    m_stack->setCurrentWidget(m_downloadPage);

    auto *baseLayout = new QVBoxLayout(baseMainFrame);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->addWidget(frame);
    baseMainFrame->setFixedSize(kWidth, kHeight);
    useFrameSize();
    setBorderRadius(8);
    setMouseTracking(true);

    connect(closeBtn, &QPushButton::clicked, this, &SettingDialog::onCancelClicked);
    connect(m_navDownloadBtn, &QPushButton::toggled, this, &SettingDialog::onNavDownloadClicked);
    connect(m_navNotificationBtn, &QPushButton::toggled, this, &SettingDialog::onNavNotificationClicked);
}

void SettingDialog::toOneClickDownloadPage()
{
    m_navDownloadBtn->toggle();
}

void SettingDialog::onCancelClicked()
{
    close();
}

void SettingDialog::onNavDownloadClicked(bool)
{
    m_stack->setCurrentWidget(m_downloadPage);
}

void SettingDialog::onNavNotificationClicked(bool)
{
    m_stack->setCurrentWidget(m_notificationPage);
}
