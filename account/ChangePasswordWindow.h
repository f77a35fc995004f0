#pragma once

#include "widgets/BaseDialog.h"

// The change-password dialog, run modally by the main window.
//
// First cut: an empty form; the requests come with the account dialogs.
// GUI thread.
class ChangePasswordWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget *parent = nullptr);
};
