/*
 * Shows the low-space warning and holds the gate that decides whether to show it. The gate checks
 * the volume, then the open flag and the stored opt-out, and only then creates the dialog on its
 * stack and waits for the answer. The flag m_bOpened is shared by all callers: the constructor
 * sets it, and both the answer slots and the destructor clear it.
 */
#include "widgets/DiskFullDialog.h"
#include "ui_DiskFullDialog.h"

#include "core/AppColor.h"
#include "core/Config.h"
#include "core/SystemHelpers.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StyleSheetHelpers.h"

#include <QApplication>

// Static, so that a caller can test it without having a dialog.
bool DiskFullDialog::m_bOpened = false;

DiskFullDialog::DiskFullDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::DiskFullDialog)
{
    // Popup's type bits make the dialog a frameless tool window that stays
    // above the others.
    setWindowFlags(windowFlags() | Qt::WindowType(0x9) | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(500);   // the whole box is the drag area
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(6);
    m_bOpened = true;

    ui->closeBtn->move(15, 15);
    ui->neverShowThisBtn->setStyleSheet(roundCheckBoxSheet(14));
    // Appended to the form's own sheet; for equal selectors the later rules win.
    ui->okBtn->setStyleSheet(ui->okBtn->styleSheet()
                             + QStringLiteral("QPushButton { background: %1; border-radius: 4px; font-size: 16px;  "
                                              "font-weight: 460; color: %2; }QPushButton:hover { background: %3; }")
                                   .arg(QStringLiteral("rgba(28, 141, 252, 1)"),
                                        AppColor::Instance()->appButtonText(),
                                        QStringLiteral("rgba(28, 141, 252, 0.7)")));
    ui->noBtn->setStyleSheet(ui->noBtn->styleSheet()
                             + QStringLiteral("QPushButton { background: white; border-radius: 4px; font-size: 16px;  "
                                              "font-weight: 460; color: rgba(156, 156, 156, 1);"
                                              "border:1px solid  rgba(239, 239, 239, 1)}"
                                              "QPushButton:hover { color: rgba(156, 156, 156, 0.7); }"));

    connect(ui->neverShowThisBtn, SIGNAL(toggled(bool)), this, SLOT(onNeverShowThisBtnToggled(bool)));
    connect(ui->closeBtn, SIGNAL(clicked()), this, SLOT(onCloseClicked()));
    // No and the close button share one slot, so both reject and the caller cannot tell them
    // apart.
    connect(ui->noBtn, SIGNAL(clicked()), this, SLOT(onCloseClicked()));
    connect(ui->okBtn, SIGNAL(clicked()), this, SLOT(onOkBtnClicked()));
}

DiskFullDialog::~DiskFullDialog()
{
    // Covers a dialog that goes away without either answer slot having run; otherwise the flag
    // would stay true and block every later warning.
    m_bOpened = false;
    delete ui;
}

void DiskFullDialog::onNeverShowThisBtnToggled(bool bFlag)
{
    // Written on each toggle, not on OK, so the choice holds even when the dialog is then
    // rejected, and unticking takes it back.
    Config::Instance()->setDiskFullNeverShow(bFlag);
}

void DiskFullDialog::onOkBtnClicked()
{
    accept();
    m_bOpened = false;
}

void DiskFullDialog::onCloseClicked()
{
    reject();
    m_bOpened = false;
}

bool ask_change_folder_when_disk_full(const QString &folder, QWidget *parent)
{
    // The volume is examined first, also when no warning may show, so that
    // the log names every folder a download start looked at.
    const bool enough = check_disk_has_free_space(folder);
    // A second download start that gets here while a warning is up finds m_bOpened true and goes
    // on at once, without a second question.
    if (enough || DiskFullDialog::m_bOpened || Config::Instance()->getDiskFullNeverShow())
        return false;
    // The parent may be any widget inside a window; its top-level window is used so that the
    // dialog opens over the whole window.
    DiskFullDialog warning(parent ? parent->window() : QApplication::activeWindow());
    return ModalAnswer::exec(&warning) == QDialog::Accepted;
}
