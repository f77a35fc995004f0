/*
 * Asks a yes/no question in a modal box and returns the answer as a bool. The static show() builds
 * a box on the stack, fills in the texts, centres it and runs it through ModalAnswer. The buttons
 * are wired straight to accept() and reject(), so the dialog result is the only state that carries
 * the answer back.
 */
#include "widgets/StdMessageBox.h"
#include "ui_StdMessageBox.h"

#include "core/AppColor.h"
#include "widgets/ModalAnswer.h"

namespace {
const char *const kAccent = "rgba(28, 141, 252, 1)";
const char *const kAccentHover = "rgba(28, 141, 252, 0.7)";
} // namespace

StdMessageBox::StdMessageBox(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::StdMessageBox)
{
    // Added to the flags already set, so those of the base class stay.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    showCaption(false);
    enableCaptionCanMove(true);
    // Taller than the box itself, which makes its whole surface count as caption for dragging.
    setCaptionHeight(500);
    // The form's widgets exist only from here on, so all use of them has to follow.
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(15, 15);
    centerWindow(false);

    // The arguments fill the placeholders by number, not by their place in the text: %1 is the
    // background, %2 the hover background, %3 the text colour.
    ui->deleteMsgBox_deleteBtn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border-radius: 4px; font-size: 16px;  font-weight: 460; "
                       "color: %3; }QPushButton:hover { background: %2; }")
            .arg(QLatin1String(kAccent), QLatin1String(kAccentHover), AppColor::Instance()->appButtonText()));
    ui->cancelBtn->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgba(239, 239, 239, 1); border-radius: 4px; font-size: 16px;font-weight: 460; "
        "color: rgba(156, 156, 156, 1); }QPushButton:hover { color: rgba(156, 156, 156, 0.7); }"));

    // A focused button of a dialog would take Return and Enter itself; the
    // box answers only to clicks (and Space on a focused button).
    for (QPushButton *button : {ui->deleteMsgBox_deleteBtn, ui->cancelBtn, ui->closeBtn})
        button->setAutoDefault(false);

    connect(ui->deleteMsgBox_deleteBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

StdMessageBox::~StdMessageBox()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents.
    delete ui;
}

bool StdMessageBox::show(const QString &message, const QString &confirmText, const QString &cancelText,
                         QWidget *parent)
{
    StdMessageBox box(parent);
    box.setMsgText(message);
    box.setDeleteBtnText(confirmText);
    box.setCancelBtnText(cancelText);
    box.centerWindow(false);
    // The call blocks until the box is answered. Any result other than Accepted counts as no, so
    // closing the box is the same as Cancel.
    return ModalAnswer::exec(&box) == QDialog::Accepted;
}

void StdMessageBox::setMsgText(QString text)
{
    ui->msgText->setText(text);
}

void StdMessageBox::setDeleteBtnText(QString text)
{
    ui->deleteMsgBox_deleteBtn->setText(text);
}

void StdMessageBox::setCancelBtnText(QString text)
{
    ui->cancelBtn->setText(text);
}
