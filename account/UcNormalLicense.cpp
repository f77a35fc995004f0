/*
 * Wires its own generated form into the AccountPopup base.
 */
#include "account/UcNormalLicense.h"
#include "ui_UcNormalLicense.h"

UcNormalLicense::UcNormalLicense(QWidget *parent)
    : AccountPopup(parent)
    , ui(new Ui::UcNormalLicense)
{
    ui->setupUi(baseMainFrame);
    // setupUi creates these widgets, so it has to run first.
    setUpForm(ui->frame, ui->label_5, ui->ucNormalNameLabel, ui->ucNormalEmailLabel, ui->changePwdBtn, ui->logoutBtn);
}

UcNormalLicense::~UcNormalLicense()
{
    delete ui;
}
