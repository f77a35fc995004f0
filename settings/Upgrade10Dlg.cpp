/*
 * Shows the update offer and turns its buttons into one of two endings. The cross and "Not Now"
 * just close; "Update" hides the dialog, passes control to the installer download window and then
 * closes too. Mouse events go to the drag helper first and then on to QDialog.
 */
#include "settings/Upgrade10Dlg.h"
#include "ui_Upgrade10Dlg.h"

#include "settings/UpgradeAccent.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "widgets/DialogPlacement.h"
#include "widgets/OfflineTextDocument.h"
#include "widgets/WindowShadow.h"

#include <QMouseEvent>
#include <QTextDocument>

namespace {
// The close cross sits on the card's top-left corner.
const QPoint kCloseButtonPosition(39, 52);
} // namespace

Upgrade10Dlg::Upgrade10Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Upgrade10Dlg)
    , m_drag(this)
{
    ui->setupUi(this);
    // The notes come from the server: whatever they name is not loaded.
    OfflineTextDocument::install(ui->releaseNotesText);
    setModal(true);
    // Covers each text browser in the form; Qt's default document margin of 4 px would otherwise
    // indent the text.
    for (QTextBrowser *view : findChildren<QTextBrowser *>())
        view->document()->setDocumentMargin(0);
    ui->closeBtn->move(kCloseButtonPosition);
    // Changing window flags hides a visible window, so this belongs here, before the first show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    // Over the window it belongs to.
    keepOverParent(this, parent);
    ui->updateBtnLabel->setStyleSheet(upgradeBlueButtonStyle(QStringLiteral("updateBtnLabel")));

    connect(ui->closeBtn, &QPushButton::clicked, this, &Upgrade10Dlg::onCloseClicked);
    connect(ui->cancelBtnLabel, &StdLabel::sClicked, this, &Upgrade10Dlg::onCloseClicked);
    connect(ui->updateBtnLabel, &StdLabel::sClicked, this, &Upgrade10Dlg::onUpdateClicked);
}

Upgrade10Dlg::~Upgrade10Dlg()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void Upgrade10Dlg::setVersion(const QString &version)
{
    m_version = version;
    // Plain text: a version is no markup, whatever the server sends.
    ui->versionText->setPlainText(tr("A new version %1 is available. Would you like to update now?").arg(version));
}

void Upgrade10Dlg::setRemark(const QString &remark)
{
    m_remark = remark;
    ui->releaseNotesText->setText(remark);
}

void Upgrade10Dlg::onCloseClicked()
{
    close();
}

void Upgrade10Dlg::onUpdateClicked()
{
    // Hiding also ends a running exec(), but that returns only after this slot has finished, so
    // the lines below still run.
    hide();
    if (UpgradeProgress10Dlg *running = UpgradeProgress10Dlg::Instance()) {
        // A second window would download into the same file.
        running->goToFront();
    } else {
        // No parent, because a child would be destroyed together with this dialog; the dialog's
        // own parent serves only for centring.
        auto *progress = new UpgradeProgress10Dlg(nullptr);
        progress->centreOver(parentWidget());
        progress->showMinimized();
        progress->showNormal();
        progress->raise();
        progress->show();
    }
    close();
}

void Upgrade10Dlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void Upgrade10Dlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}

void Upgrade10Dlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}
