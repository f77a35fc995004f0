/*
 * Shows the update failure window and holds the upgrading flag for the object's whole life, not
 * just while it is visible. The button and the cross close it, while the link opens the download
 * page and leaves it open. Showing and painting both restore the frameless flag if it was lost.
 */
#include "settings/UpgradeFailed10Dlg.h"
#include "ui_UpgradeFailed10Dlg.h"

#include "settings/Upgrade.h"
#include "settings/UpgradeAccent.h"
#include "settings/UpgradeDownloadPage.h"
#include "widgets/WindowShadow.h"

#include <QMouseEvent>

namespace {
// The close cross sits on the card's top-left corner.
const QPoint kCloseButtonPosition(39, 52);
} // namespace

UpgradeFailed10Dlg::UpgradeFailed10Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpgradeFailed10Dlg)
    , m_drag(this)
{
    // Adds one holder, paired with the release in the destructor. With an installer window holding
    // the flag too, the count goes from 1 to 2 and back to 1, so isUpgrading() stays true.
    Upgrade::setIsUpgrading(true);
    ui->setupUi(this);
    ui->closeBtn->move(kCloseButtonPosition);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    WindowShadow::prepare(this);
    ui->okBtnLabel->show();
    // The link's own sheet, over the card's: a rule added to the card's
    // sheet before the first polish would not reach it.
    ui->clickHereDownloadBtn->setStyleSheet(
        QStringLiteral("QPushButton#clickHereDownloadBtn { color: %1; }").arg(upgradeAccent()));
    // The text starts where the link below it starts.
    ui->textBrowser->document()->setDocumentMargin(0);
    ui->okBtnLabel->setStyleSheet(upgradeBlueButtonStyle(QStringLiteral("okBtnLabel")));

    connect(ui->okBtnLabel, &StdLabel::sClicked, this, &UpgradeFailed10Dlg::onCloseClicked);
    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeFailed10Dlg::onCloseClicked);
    connect(ui->clickHereDownloadBtn, &QPushButton::clicked, this, &UpgradeFailed10Dlg::onClickHereDownloadClicked);
}

UpgradeFailed10Dlg::~UpgradeFailed10Dlg()
{
    Upgrade::setIsUpgrading(false);
    delete ui;
}

void UpgradeFailed10Dlg::onCloseClicked()
{
    close();
}

void UpgradeFailed10Dlg::onClickHereDownloadClicked()
{
    openUpgradeDownloadPage();
}

void UpgradeFailed10Dlg::keepFrameless()
{
    // The test matters because setWindowFlags() hides a visible window: called without it from
    // paintEvent(), it would hide the dialog at every paint.
    if (!(windowFlags() & Qt::FramelessWindowHint))
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void UpgradeFailed10Dlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void UpgradeFailed10Dlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

void UpgradeFailed10Dlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}

void UpgradeFailed10Dlg::paintEvent(QPaintEvent *event)
{
    keepFrameless();
    QDialog::paintEvent(event);
}

void UpgradeFailed10Dlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}

void UpgradeFailed10Dlg::showEvent(QShowEvent *event)
{
    keepFrameless();
    // A window shown minimized stays so; otherwise a maximized or full-screen state is undone.
    if (!isMinimized())
        showNormal();
    QDialog::showEvent(event);
}
