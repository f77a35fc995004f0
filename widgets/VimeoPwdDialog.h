#pragma once

#include "widgets/BaseDialog.h"

#include <QString>

namespace Ui {
class VimeoPwdDialog;
}

// Asks for the password of a password-protected video link. OK refuses a
// blank password with a message; otherwise it keeps the password and stays
// busy (controls disabled, spinner turning) until its owner acts on it or
// the close button closes it. GUI thread.
class VimeoPwdDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit VimeoPwdDialog(QWidget *parent = nullptr);
    ~VimeoPwdDialog() override;

    // The password OK accepted, without surrounding white space; empty
    // until then.
    QString password() const { return m_password; }

public slots:
    void onCloseClicked();
    void onOkClicked();
    // Grey text while the line edit is empty, black once it holds any.
    void onLineEditChanged(QString text);

private:
    void setBusy(bool busy);

    Ui::VimeoPwdDialog *ui;
    QString m_password;
};
