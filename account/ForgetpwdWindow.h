#pragma once

#include "widgets/BaseDialog.h"

// The forgotten-password dialog, run modally by the main window. Its
// "Return to Login" button sets m_bToLogin and rejects.
//
// First cut: the form holds the link; the reset request comes with the
// account dialogs. GUI thread.
class ForgetpwdWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ForgetpwdWindow(QWidget *parent = nullptr);

    bool m_bToLogin = false;
};
