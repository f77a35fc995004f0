#pragma once

#include "widgets/BaseDialog.h"

class QLineEdit;

// The log-in dialog, run modally by the main window. Leaving by "Forgot
// password >" or "New here? Sign up  >" sets the matching flag and rejects.
//
// First cut: the form holds the e-mail field and the two links; the log-in
// request comes with the account dialogs. GUI thread.
class LoginWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);

    // Puts the text into the e-mail field.
    void setEmail(const QString &email);
    QString email() const;

    bool m_bToForgetPwd = false;
    bool m_bToSignup = false;

private:
    QLineEdit *m_emailEdit = nullptr;
};
