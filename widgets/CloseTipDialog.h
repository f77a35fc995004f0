#pragma once

#include "widgets/BaseDialog.h"

namespace Ui {
class CloseTipDialog;
}

// The exit reminder: asks whether closing the main window should minimise
// the application to the system tray or quit it, with "Don't show this
// again". OK stores a changed choice as the close-to-tray setting (and the
// never-show choice) and accepts; the close button rejects and stores
// nothing. After Accepted the caller reads m_bTray. Created on the caller's
// stack for one exec(). GUI thread.
class CloseTipDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit CloseTipDialog(QWidget *parent);
    ~CloseTipDialog() override;

    // The chosen action: true = minimise to the tray, false = quit.
    bool m_bTray = false;

public slots:
    void onNeverShowThisBtnToggled(bool bFlag);
    void onOkBtnClicked();
    void onCloseClicked();
    void onExitToggled(bool bFlag);
    void onTrayToggled(bool bFlag);

private:
    Ui::CloseTipDialog *ui;
    bool m_bNeverShow = false;
};
