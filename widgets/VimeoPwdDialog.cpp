/*
 * Takes a password and hands it to the owner through password(). OK switches the dialog to busy,
 * checks the trimmed text and either goes back with a message or stores it and stays busy. The
 * dialog does not close itself on success. Each edit restyles the line edit.
 */
#include "widgets/VimeoPwdDialog.h"
#include "ui_VimeoPwdDialog.h"

#include "widgets/OwnedSingleShot.h"

VimeoPwdDialog::VimeoPwdDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::VimeoPwdDialog)
{
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(365);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(16);

    ui->msgLabel->clear();
    ui->lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    ui->spinner->hide();
    // Started while hidden, the spinner only remembers it; its timer runs once setBusy() shows it.
    ui->spinner->start();
    // The diameters are read when the spinner lays itself out on a resize, so they are set before
    // it is first shown.
    ui->spinner->setMaxDiameter(6.0f);
    ui->spinner->setMinDiameter(1.0f);

    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();
    setWindowTitle(tr("Vimeo Password"));

    connect(ui->closeBtn, &QPushButton::clicked, this, &VimeoPwdDialog::onCloseClicked);
    connect(ui->okBtn, &QPushButton::clicked, this, &VimeoPwdDialog::onOkClicked);
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &VimeoPwdDialog::onLineEditChanged);
    // Called by hand because textChanged has not fired yet and the field would lack its style.
    onLineEditChanged(ui->lineEdit->text());

    // Polished again once it is on the screen.
    startOwnedSingleShot(this, QStringLiteral("vimeoPwdRestyle"), 300, [this] { setStyleSheet(styleSheet()); });
}

VimeoPwdDialog::~VimeoPwdDialog()
{
    delete ui;
}

void VimeoPwdDialog::onCloseClicked()
{
    close();
}

void VimeoPwdDialog::onOkClicked()
{
    setBusy(true);
    ui->msgLabel->clear();
    const QString entered = ui->lineEdit->text().trimmed();
    // Three spaces are trimmed to nothing and refused, although onLineEditChanged() shows them as
    // entered text.
    if (entered.isEmpty()) {
        ui->msgLabel->setText(tr("Please enter a password."));
        setBusy(false);
        return;
    }
    m_password = entered;
}

void VimeoPwdDialog::onLineEditChanged(QString text)
{
    Q_UNUSED(text)
    const bool empty = ui->lineEdit->text().isEmpty();
    ui->lineEdit->setStyleSheet(QStringLiteral("QLineEdit{padding-left: 21px; border: 1px solid #9C9C9C; "
                                               "border-radius: 8px; font-size: 16px; color: %1;}")
                                    .arg(QLatin1String(empty ? "#8B8B8B" : "#000000")));
}

void VimeoPwdDialog::setBusy(bool busy)
{
    ui->okBtn->setEnabled(!busy);
    ui->lineEdit->setEnabled(!busy);
    // Showing and hiding also starts and stops the spinner's timer.
    ui->spinner->setVisible(busy);
}
