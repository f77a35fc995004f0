/*
 * Builds its form and passes the widgets to AccountPopup.
 */
#include "account/UcPro.h"
#include "ui_UcPro.h"

UcPro::UcPro(QWidget *parent)
    : AccountPopup(parent)
    , ui(new Ui::UcPro)
{
    ui->setupUi(baseMainFrame);
    setUpForm(ui->frame, ui->label_5, ui->ucProNameLabel, ui->ucProEmailLabel, ui->changePwdBtn, ui->logoutBtn);
}

UcPro::~UcPro()
{
    // Frees only the pointer struct; Qt parents own the widgets.
    delete ui;
}
