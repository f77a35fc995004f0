#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;
class QStackedWidget;

// The settings window: a frameless modal dialog with a navigation column on
// the left and a stack of pages on the right, in the order download,
// general, notification, account. The Download and Notification buttons are
// shown; the close button is the only control that closes it. Callers build
// it on the stack and run it with exec().
//
// First cut: the download page is in place (stackDownloadPage > scrollArea >
// downloadPage); the other pages are still empty. GUI thread.
class SettingDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit SettingDialog(QWidget *parent = nullptr);

    // Toggles the Download navigation button, which shows the download page.
    // A freshly built dialog is already there, so this changes nothing then.
    void toOneClickDownloadPage();

private slots:
    void onCancelClicked();
    void onNavDownloadClicked(bool toggled);
    void onNavNotificationClicked(bool toggled);

private:
    QStackedWidget *m_stack = nullptr;
    QWidget *m_downloadPage = nullptr;
    QWidget *m_notificationPage = nullptr;
    QPushButton *m_navDownloadBtn = nullptr;
    QPushButton *m_navNotificationBtn = nullptr;
};
