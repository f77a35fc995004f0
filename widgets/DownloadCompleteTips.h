#pragma once

#include <QDialog>

namespace Ui {
class DownloadCompleteTips;
}

// The always-on-top toast at the top right of the screen that says all
// downloads have finished, with a "Click to check >" link to the downloaded
// list. It closes itself 5000 ms after it was created (the timer is the
// child "closeTimer"). The caller marks it delete-on-close and shows it
// without blocking. GUI thread.
class DownloadCompleteTips : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadCompleteTips(QWidget *parent = nullptr);
    ~DownloadCompleteTips() override;

public slots:
    void onCloseClicked();
    // Brings up the main window (restoring it when minimised), switches the
    // middle area to the downloaded list and closes the toast.
    void onCheckClicked();

private:
    Ui::DownloadCompleteTips *ui;
};
