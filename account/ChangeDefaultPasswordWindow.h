#pragma once

#include "widgets/BaseDialog.h"

// The replace-default-password dialog, run modally by the main window.
//
// First cut: an empty form; the requests come with the account dialogs.
// GUI thread.
class ChangeDefaultPasswordWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ChangeDefaultPasswordWindow(QWidget *parent = nullptr);
};
