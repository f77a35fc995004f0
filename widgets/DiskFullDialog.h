#pragma once

#include "widgets/BaseDialog.h"

namespace Ui {
class DiskFullDialog;
}

// Warns that the download folder's volume is low on space and asks whether
// to change the download path. exec() is Accepted for OK (the caller opens
// the settings instead of downloading) and Rejected for No and the close
// button (the download goes on). "Don't show this again" is stored at once
// on every toggle. At most one is open at a time: callers test m_bOpened
// (and the never-show setting) before creating one. GUI thread.
class DiskFullDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit DiskFullDialog(QWidget *parent = nullptr);
    ~DiskFullDialog() override;

    // True from construction until the dialog is answered or destroyed.
    static bool m_bOpened;

public slots:
    void onNeverShowThisBtnToggled(bool bFlag);
    void onOkBtnClicked();
    void onCloseClicked();

private:
    Ui::DiskFullDialog *ui;
};

// The free-space gate every download start passes before it hands a request
// over. When the volume holding `folder` is low (check_disk_has_free_space,
// which set_free_space_check can replace), no warning is open and the user
// has not turned the warning off, a DiskFullDialog asks, through
// ModalAnswer. True only when the user answered OK: the caller then drops
// the request and opens the settings. False lets the download go on. GUI
// thread.
// The warning opens over `parent`, or over the application's active window
// when none is given.
bool ask_change_folder_when_disk_full(const QString &folder, QWidget *parent = nullptr);
