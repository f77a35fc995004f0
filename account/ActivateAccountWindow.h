#pragma once

#include "widgets/BaseDialog.h"

// The set-password dialog, run modally by the main window.
//
// First cut: an empty form; the requests come with the account dialogs.
// GUI thread.
class ActivateAccountWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ActivateAccountWindow(QWidget *parent = nullptr);
};
