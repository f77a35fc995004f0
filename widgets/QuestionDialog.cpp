/*
 * Builds a modal question from its form and turns the two buttons straight into the dialog's
 * accept and reject results. The look of the Yes button and the icon are set in code on top of the
 * form; setIcon() serves both the default icon and setIconOk().
 */
#include "widgets/QuestionDialog.h"
#include "ui_QuestionDialog.h"

#include "core/AppColor.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/WindowShadow.h"

QuestionDialog::QuestionDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionDialog)
{
    ui->setupUi(this);
    ui->frame->setFrameShape(QFrame::NoFrame);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    CustomShadowEffect::showShadow(ui->frame);
    setIcon(QStringLiteral(":/image/question.png"));

    // Appended, because setStyleSheet() replaces the whole sheet and the form's own rules would be
    // lost; between rules of equal weight the later one wins.
    ui->frame->setStyleSheet(ui->frame->styleSheet()
                             + QStringLiteral("QPushButton#yesBtn { background: %1; color: %2; border-radius: 4px; "
                                              "font-size: 16px; }QPushButton#yesBtn:hover { background: %3; }")
                                   .arg(QStringLiteral("rgba(28, 141, 252, 1)"), AppColor::Instance()->appButtonText(),
                                        QStringLiteral("rgba(28, 141, 252, 0.7)")));

    connect(ui->yesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->noBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QuestionDialog::~QuestionDialog()
{
    delete ui;
}

void QuestionDialog::setContent(const QString &text)
{
    ui->label->setText(text);
}

void QuestionDialog::setIconOk()
{
    setIcon(QStringLiteral(":/image/ok.png"));
}

void QuestionDialog::setIcon(const QString &path)
{
    // The picture is fitted inside the label without distortion: 100 x 50 in a 40 x 40 label
    // becomes 40 x 20.
    ui->icon->setPixmap(
        QPixmap(path).scaled(ui->icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
