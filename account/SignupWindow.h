#pragma once

#include "widgets/BaseDialog.h"

class QLineEdit;

// The sign-up dialog, run modally by the main window. Its "Log in" link sets
// m_bToLogin and rejects; m_registeredEmail holds the address of a finished
// registration.
//
// First cut: the form holds the e-mail field and the link; the registration
// request comes with the account dialogs. GUI thread.
class SignupWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit SignupWindow(QWidget *parent = nullptr);

    // The e-mail typed into the form.
    QString email() const;

    bool m_bToLogin = false;
    QString m_registeredEmail;

private:
    QLineEdit *m_emailEdit = nullptr;
};
