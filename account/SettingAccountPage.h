#pragma once

#include "core/LanguageNotify.h"

#include <QFrame>

namespace Ui {
class SettingAccountPage;
}

// The Account page of the settings dialog: the signed-in account's e-mail
// address and a masked placeholder for the password, both read-only, each
// with a small edit button that opens the change-e-mail or the
// change-password dialog centred over the page. The e-mail shown is read
// from the account model whenever it reports a sign-in change; signed out,
// the field keeps the address it showed. The password itself is never
// shown. GUI thread.
class SettingAccountPage : public QFrame, public LanguageNotify
{
    Q_OBJECT
public:
    explicit SettingAccountPage(QWidget *parent = nullptr);
    ~SettingAccountPage() override;

    // Shows the account model's e-mail when a user is signed in.
    void readDefaultSettings();
    void setAllStyle();

    void onLanguageChangedNotify() override;

public slots:
    void onChangeEmailBtnClicked();
    void onChangePwdBtnClicked();
    void onChangeSavedFolderBtnClicked();
    void onUserLogin(int memberType);
    void onLabelLoginClicked();

private:
    // Runs `dialog` modally, centred over the page's whole rectangle within
    // the available area of its screen.
    void runCentred(QDialog *dialog);

    Ui::SettingAccountPage *ui;
};
