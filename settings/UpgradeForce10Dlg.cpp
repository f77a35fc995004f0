#include "settings/UpgradeForce10Dlg.h"
#include "ui_UpgradeForce10Dlg.h"

#include "core/AppInfo.h"
#include "core/Config.h"
#include "settings/UpgradeAccent.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OfflineTextDocument.h"
#include "widgets/StdMessageBox.h"
#include "widgets/WindowShadow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>

namespace {
// The close cross sits on the card's top-left corner.
const QPoint kCloseButtonPosition(39, 52);
} // namespace

UpgradeForce10Dlg::UpgradeForce10Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpgradeForce10Dlg)
    , m_drag(this)
{
    ui->setupUi(this);
    // The notes come from the server: whatever they name is not loaded.
    OfflineTextDocument::install(ui->releaseNotesText);
    setModal(true);
    for (QTextBrowser *view : findChildren<QTextBrowser *>())
        view->document()->setDocumentMargin(0);
    ui->closeBtn->move(kCloseButtonPosition);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    // Over the window it belongs to.
    keepOverParent(this, parent);
    ui->updateBtnLabel->setStyleSheet(upgradeBlueButtonStyle(QStringLiteral("updateBtnLabel")));

    connect(ui->updateBtnLabel, &StdLabel::sClicked, this, &UpgradeForce10Dlg::onUpdateClicked);
    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeForce10Dlg::onCloseClicked);
}

UpgradeForce10Dlg::~UpgradeForce10Dlg()
{
    delete ui;
}

void UpgradeForce10Dlg::setVersion(const QString &version)
{
    m_version = version;
}

void UpgradeForce10Dlg::setRemark(const QString &remark)
{
    m_remark = remark;
    ui->releaseNotesText->setText(remark);
}

void UpgradeForce10Dlg::onUpdateClicked()
{
    hide();
    // One download of the disk image at a time: an optional one that runs
    // goes first, and its download with it.
    delete UpgradeProgress10Dlg::Instance();

    QPointer<UpgradeForce10Dlg> self(this);
    {
        UpgradeProgressForce10Dlg progress(this);
        ModalAnswer::exec(&progress);
    }
    // The installer window ends only when the application quits; this
    // dialog, hidden, ends with it.
    if (self)
        close();
}

void UpgradeForce10Dlg::onCloseClicked()
{
    const QString question = tr("Exit will close %1 and stop update. \nAre you sure you want to exit?")
                                 .arg(AppInfo::Instance()->appName());
    if (StdMessageBox::show(question, tr("NO"), tr("YES"), this))
        return;
    Config::Instance()->killApp();
    close();
}

void UpgradeForce10Dlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void UpgradeForce10Dlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

void UpgradeForce10Dlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}

void UpgradeForce10Dlg::keyPressEvent(QKeyEvent *event)
{
    // No key does anything here; Escape in particular does not close.
    event->ignore();
}

void UpgradeForce10Dlg::closeEvent(QCloseEvent *event)
{
    // Left only by quitting the application.
    event->ignore();
}
