/*
 * Tells the user that no newer version exists, in a modal, frameless dialog that is complete once
 * built. The constructor fills in the application's own version through setVersion(), so a caller
 * needs that method only to show another text. Both buttons share one slot, and mouse events go to
 * the drag helper before QDialog sees them.
 */
#include "settings/UpgradeLatestVersion.h"
#include "ui_UpgradeLatestVersion.h"

#include "core/AppInfo.h"
#include "settings/UpgradeAccent.h"
#include "widgets/WindowShadow.h"

#include <QMouseEvent>

UpgradeLatestVersion::UpgradeLatestVersion(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpgradeLatestVersion)
    , m_drag(this)
{
    ui->setupUi(this);
    setModal(true);
    // The top strip's layout places it again.
    ui->closeBtn->move(37, 30);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    ui->okBtn->setStyleSheet(QStringLiteral("QPushButton#okBtn {background: %1;border-radius: 4px; font-size: 14px; "
                                            "font-weight: 500;color:white;}                    "
                                            "QPushButton:hover#okBtn {background: %2;}")
                                 .arg(upgradeAccent(), upgradeAccentHover()));
    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeLatestVersion::onCloseClicked);
    connect(ui->okBtn, &QPushButton::clicked, this, &UpgradeLatestVersion::onCloseClicked);
    setVersion(AppInfo::Instance()->appVersion());
}

UpgradeLatestVersion::~UpgradeLatestVersion()
{
    delete ui;
}

void UpgradeLatestVersion::setVersion(const QString &version)
{
    // The placeholder is filled after tr(), because the translation is looked up by the text that
    // still contains %1.
    ui->versionLabel->setText(tr("You're on the latest version %1").arg(version));
}

void UpgradeLatestVersion::onCloseClicked()
{
    // QDialog turns close() into reject(), so a modal run returns Rejected for "OK" as well as for
    // the cross.
    close();
}

void UpgradeLatestVersion::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void UpgradeLatestVersion::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

void UpgradeLatestVersion::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}
