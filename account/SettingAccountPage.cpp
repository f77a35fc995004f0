/*
 * Shows the signed-in address and a fixed password mask, and runs the dialogs that change them.
 * The constructor fills the texts, the address and the styles; afterwards the account model's
 * signal refreshes the address and a language change refreshes the texts. Both edit buttons go
 * through runCentred(), which blocks until the dialog ends. Two further slots choose the save
 * folder and open the log-in window.
 */
#include "account/SettingAccountPage.h"
#include "ui_SettingAccountPage.h"

#include "account/ChangeEmailWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/User.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "widgets/DialogPlacement.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"

SettingAccountPage::SettingAccountPage(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SettingAccountPage)
{
    // Has to come first: the calls below use the widgets it creates.
    ui->setupUi(this);
    onLanguageChangedNotify();
    readDefaultSettings();
    ui->emailEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    // These string-based connections are matched at run time, so a renamed slot still compiles but
    // is no longer called.
    connect(ui->changeEmailBtn, SIGNAL(clicked()), this, SLOT(onChangeEmailBtnClicked()));
    connect(ui->changePwdBtn, SIGNAL(clicked()), this, SLOT(onChangePwdBtnClicked()));
    connect(User::Instance(), SIGNAL(sUserInfoUpdate(int)), this, SLOT(onUserLogin(int)));

    setAllStyle();
}

SettingAccountPage::~SettingAccountPage()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete ui;
}

void SettingAccountPage::readDefaultSettings()
{
    User *user = User::Instance();
    // Signed out, the field keeps the address it showed.
    if (user->isLogin())
        ui->emailEdit->setText(user->email());
}

// The argument is ignored because the model itself is asked, so a signal sent while signed out
// leaves the field unchanged.
void SettingAccountPage::onUserLogin(int)
{
    readDefaultSettings();
}

void SettingAccountPage::setAllStyle()
{
    // By class, not by object name: the dialog renames the page, and the
    // change dialogs run as its children must not inherit a background.
    setAttribute(Qt::WA_StyledBackground, true);
    // The inner scroll area shows the page's background.
    setStyleSheet(QStringLiteral("SettingAccountPage { background: #fff; border: none; }"));
    ui->scrollArea->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    // %1 takes the widget's object name, which limits each rule to that one widget.
    const QString labelSheet =
        QStringLiteral("QLabel#%1{font-size: 12px; font-weight:460; line-height: 16px; color: #797979; }");
    ui->email_label->setStyleSheet(labelSheet.arg(ui->email_label->objectName()));
    ui->pwd_label->setStyleSheet(labelSheet.arg(ui->pwd_label->objectName()));
    const QString editSheet = QStringLiteral(
        "QLineEdit#%1{background: #F1F4F8; border-radius: 4px; padding: 0 12px 0 12px; font-size: 14px;"
        "font-weight:460; line-height: 20px; color: #101417;  border:1px solid #DEE3EF; }");
    ui->emailEdit->setStyleSheet(editSheet.arg(ui->emailEdit->objectName()));
    ui->lineEdit->setStyleSheet(editSheet.arg(ui->lineEdit->objectName()));
    // The two-argument arg() fills both %1 places with the object name and %2 with the brand key,
    // which is the folder of the hover image.
    const QString buttonSheet = QStringLiteral(
        "QPushButton#%1{background: #F1F4F8; border:0; image:url(:/image/setting/edit.png); } "
        "QPushButton#%1:hover{background: #F1F4F8; image:url(:/image/setting/%2/edit_hover.png); }");
    ui->changeEmailBtn->setStyleSheet(buttonSheet.arg(ui->changeEmailBtn->objectName(), brandKey()));
    ui->changePwdBtn->setStyleSheet(buttonSheet.arg(ui->changePwdBtn->objectName(), brandKey()));
}

void SettingAccountPage::onLanguageChangedNotify()
{
    ui->email_label->setText(tr("Email"));
    ui->pwd_label->setText(tr("Password"));
    // Six characters, shown masked; never the account's password.
    ui->lineEdit->setText(tr("******"));
}

void SettingAccountPage::runCentred(QDialog *dialog)
{
    // Placement is set up before exec(), which does not return until the dialog is finished.
    keepOverParent(dialog, this);
    ModalAnswer::exec(dialog);
}

void SettingAccountPage::onChangeEmailBtnClicked()
{
    // On the stack although it has a parent: it is destroyed when the slot returns and removes
    // itself from the page's children, so it is not deleted twice.
    ChangeEmailWindow dialog(this);
    runCentred(&dialog);
}

void SettingAccountPage::onChangePwdBtnClicked()
{
    ChangePasswordWindow dialog(this);
    runCentred(&dialog);
}

void SettingAccountPage::onChangeSavedFolderBtnClicked()
{
    QString folder =
        FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), StoragePath::Instance()->path(false));
    // An empty result means that no folder was chosen, and the stored location stays.
    if (folder.isEmpty())
        return;
    // The location is passed on with a closing slash, so /data/music becomes /data/music/.
    folder += QLatin1Char('/');
    StoragePath::Instance()->useLocationAndGetId(folder);
}

void SettingAccountPage::onLabelLoginClicked()
{
    // Does nothing while a user is signed in.
    if (!User::Instance()->isLogin())
        User::Instance()->showLoginWindow();
}
