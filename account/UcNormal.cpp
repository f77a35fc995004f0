/*
 * Fills the base pop-up's baseMainFrame with the generated form, then hands the form's widgets to
 * setUpForm.
 */
#include "account/UcNormal.h"
#include "ui_UcNormal.h"

UcNormal::UcNormal(QWidget *parent)
    : AccountPopup(parent)
    , ui(new Ui::UcNormal)
{
    ui->setupUi(baseMainFrame);
    setUpForm(ui->frame, ui->label_5, ui->ucNormalNameLabel, ui->ucNormalEmailLabel, ui->changePwdBtn, ui->logoutBtn);
}

UcNormal::~UcNormal()
{
    delete ui;
}
