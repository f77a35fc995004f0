#pragma once

#include "widgets/BaseDialog.h"

// The installer download window. At most one lives at a time; Instance()
// returns it while it exists, and it holds the update checker's upgrading
// flag for as long as it lives.
//
// First cut: the window and its progress bar; the download comes with the
// update dialogs. GUI thread.
class UpgradeProgress10Dlg : public BaseDialog
{
    Q_OBJECT
public:
    explicit UpgradeProgress10Dlg(QWidget *parent = nullptr);

    ~UpgradeProgress10Dlg() override;

    // The live window, or null when none exists.
    static UpgradeProgress10Dlg *Instance();
    // Shows, restores and raises the window.
    void goToFront();
};
