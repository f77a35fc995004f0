/*
 * Shows the page's check boxes and stores a switch in Config the moment it is toggled. Each stored
 * switch has two copies in the page: the chosen value, which its slot takes from the check box,
 * and the saved value, which matches Config. A toggle runs slot, then save(), which writes where
 * the two copies differ and brings them level again. Loading sets both copies together, so nothing
 * counts as changed until the user acts.
 */
#include "settings/NotificationSttting.h"
#include "ui_NotificationSttting.h"

#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"

namespace {

// brandKey() picks the folder of the checked picture; the unchecked picture is shared by all
// brands. The sheet is built once per page, so a later change of brand needs a new call.
QString checkBoxSheet()
{
    return QStringLiteral("QCheckBox { font-size: 14px; color: #101417; spacing: 8px; }"
                          "QCheckBox::indicator { width: 16px; height: 16px; }"
                          "QCheckBox::indicator:unchecked { image: url(:/image/setting/checkbox.png); }"
                          "QCheckBox::indicator:checked { image: url(:/image/setting/%1/checkbox_checked.png); }")
        .arg(brandKey());
}

} // namespace

NotificationSttting::NotificationSttting(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::notification_stttingClass)
{
    ui->setupUi(this);
    // A QWidget subclass without its own paintEvent() paints a style sheet background only with
    // this attribute; without it the white background would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("NotificationSttting { background: white; }"));
    ui->titleLab->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 460; color: #797979;"));
    const QString sheet = checkBoxSheet();
    for (QCheckBox *box : {ui->showNotificationWhenDownloadedBtn, ui->systemTrayWhenCloseBtn, ui->showHomeAdultBtn})
        box->setStyleSheet(sheet);
    ui->verticalLayout->setContentsMargins(40, 36, 40, 0);
    ui->verticalLayout->setSpacing(12);
    ui->showNotificationWhenDownloadedBtn->hide();

    // Loaded before the slots are connected, so loading writes nothing.
    readDefaultSettings();

    connect(ui->showNotificationWhenDownloadedBtn, SIGNAL(toggled(bool)), this,
            SLOT(onShowNotificationWhenDownloadedBtnToggled(bool)));
    connect(ui->systemTrayWhenCloseBtn, SIGNAL(toggled(bool)), this, SLOT(onSystemTrayWhenCloseBtnToggled(bool)));
    connect(ui->showHomeAdultBtn, SIGNAL(toggled(bool)), this, SLOT(onShowHomeAdultBtnToggled(bool)));

    ui->showHomeAdultBtn->hide();
}

NotificationSttting::~NotificationSttting()
{
    delete ui;
}

void NotificationSttting::readDefaultSettings()
{
    Config *config = Config::Instance();
    // Both copies change before setChecked(), which emits toggled when the box changes. On a call
    // after construction the slot therefore reaches save() with equal copies and writes nothing.
    m_bShowNotificationSaved = m_bShowNotification = config->getSettingShowNotificationWhenDownloaded();
    ui->showNotificationWhenDownloadedBtn->setChecked(m_bShowNotification);
    m_bUseSystemTraySaved = m_bUseSystemTray = config->getSettingUseSystemTrayWhenClose();
    ui->systemTrayWhenCloseBtn->setChecked(m_bUseSystemTray);
}

void NotificationSttting::save()
{
    Config *config = Config::Instance();
    // Comparing first keeps a toggle of one switch from rewriting the other. Going from false to
    // true writes true and sends the event; going back to false writes false and sends none.
    if (m_bShowNotification != m_bShowNotificationSaved) {
        config->setSettingShowNotificationWhenDownloaded(m_bShowNotification);
        m_bShowNotificationSaved = m_bShowNotification;
        if (m_bShowNotification)
            GAnalytics::instance()->sendEvent(QStringLiteral("set_notification_download_complete"));
    }
    if (m_bUseSystemTray != m_bUseSystemTraySaved) {
        config->setSettingUseSystemTrayWhenClose(m_bUseSystemTray);
        m_bUseSystemTraySaved = m_bUseSystemTray;
        if (m_bUseSystemTray)
            GAnalytics::instance()->sendEvent(QStringLiteral("set_notification_minimize_app"));
    }
}

void NotificationSttting::onSystemTrayWhenCloseBtnToggled(bool)
{
    m_bUseSystemTray = ui->systemTrayWhenCloseBtn->isChecked();
    save();
}

void NotificationSttting::onShowNotificationWhenDownloadedBtnToggled(bool)
{
    m_bShowNotification = ui->showNotificationWhenDownloadedBtn->isChecked();
    save();
}

void NotificationSttting::onShowHomeAdultBtnToggled(bool)
{
}
