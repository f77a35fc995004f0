/*
 * Builds the exit question and turns its two exclusive check boxes into one flag, m_bTray. The
 * constructor loads the stored setting into the flag and the boxes, the toggle slots then change
 * only members, and the OK slot alone writes to Config. Closing by the button therefore leaves the
 * settings as they were.
 */
#include "widgets/CloseTipDialog.h"
#include "ui_CloseTipDialog.h"

#include "core/AppColor.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "widgets/StyleSheetHelpers.h"

#include <QButtonGroup>

CloseTipDialog::CloseTipDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::CloseTipDialog)
{
    // Popup's type bits make the dialog a frameless tool window that stays
    // above the main window.
    setWindowFlags(windowFlags() | Qt::WindowType(0x9) | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(500);   // the whole box is the drag area
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(6);
    setWindowTitle(tr("Exit Reminder"));

    ui->closeBtn->move(15, 15);
    const QString checkBoxSheet = roundCheckBoxSheet(12);
    for (QCheckBox *box : {ui->trayCheckBtn, ui->exitCheckBtn, ui->neverShowThisBtn})
        box->setStyleSheet(checkBoxSheet);
    // The rules are appended to the sheet the form already gave the button, so where both set the
    // same property with equal specificity the later one here wins.
    ui->okBtn->setStyleSheet(ui->okBtn->styleSheet()
                             + QStringLiteral("QPushButton { background: %1; opacity: 0.8; border-radius: 8px; "
                                              "font-size: 16px; font-weight: 400; color: %2; }"
                                              "QPushButton:hover { background: %3; }")
                                   .arg(QStringLiteral("rgba(28, 141, 252, 1)"),
                                        AppColor::Instance()->appButtonText(),
                                        QStringLiteral("rgba(28, 141, 252, 0.7)")));

    m_bTray = Config::Instance()->getSettingUseSystemTrayWhenClose();
    // The group is exclusive by default: checking one box unchecks the other, so exactly one
    // action stays chosen.
    auto *group = new QButtonGroup(this);
    group->addButton(ui->exitCheckBtn);
    group->addButton(ui->trayCheckBtn);
    ui->exitCheckBtn->setAutoExclusive(true);
    ui->trayCheckBtn->setAutoExclusive(true);
    if (m_bTray)
        ui->trayCheckBtn->setChecked(true);
    else
        ui->exitCheckBtn->setChecked(true);

    // Connected after the initial check, which therefore calls no slot.
    connect(ui->exitCheckBtn, SIGNAL(toggled(bool)), this, SLOT(onExitToggled(bool)));
    connect(ui->trayCheckBtn, SIGNAL(toggled(bool)), this, SLOT(onTrayToggled(bool)));
    connect(ui->neverShowThisBtn, SIGNAL(toggled(bool)), this, SLOT(onNeverShowThisBtnToggled(bool)));
    connect(ui->closeBtn, SIGNAL(clicked()), this, SLOT(onCloseClicked()));
    connect(ui->okBtn, SIGNAL(clicked()), this, SLOT(onOkBtnClicked()));
}

CloseTipDialog::~CloseTipDialog()
{
    delete ui;
}

void CloseTipDialog::onNeverShowThisBtnToggled(bool bFlag)
{
    // Kept in the member until OK, so ticking the box and then closing stores nothing.
    m_bNeverShow = bFlag;
}

void CloseTipDialog::onOkBtnClicked()
{
    Config *config = Config::Instance();
    // Compared with the setting as it is now, so an unchanged answer is not written again. With
    // false stored and the tray box chosen, true differs from false: the setting becomes true and
    // the event is sent. The opposite change is stored without an event.
    if (m_bTray != config->getSettingUseSystemTrayWhenClose()) {
        config->setSettingUseSystemTrayWhenClose(m_bTray);
        if (m_bTray)
            GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("set_notification"),
                                              QStringLiteral("notifi_type"),
                                              QStringLiteral("minisize application"));
    }
    // Only true is ever written here; an unticked box leaves the stored value alone.
    if (m_bNeverShow)
        config->setSettingHideCloseTipDialog(true);
    accept();
}

void CloseTipDialog::onCloseClicked()
{
    reject();
}

// One click toggles both boxes, so this slot and onTrayToggled both run. Each ignores the false
// call, which makes the result independent of the order of the two signals.
void CloseTipDialog::onExitToggled(bool bFlag)
{
    if (bFlag)
        m_bTray = false;
}

void CloseTipDialog::onTrayToggled(bool bFlag)
{
    if (bFlag)
        m_bTray = true;
}
