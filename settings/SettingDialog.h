#pragma once

#include "widgets/BaseDialog.h"

class DownloadSetting;
class GeneralSetting;
class NotificationSttting;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SettingAccountPage;

// The settings window: a frameless modal dialog with a navigation column on
// the left and a stack of pages on the right, in the order download,
// general, notification, account, each page in its own scroll area. Only the
// Download and Notification buttons are shown; the general and account
// pages are built and kept up to date but cannot be reached. The dialog can
// be dragged from any point. The close button is the only control that
// closes it, and it saves the download page, then the general page, first
// (the notification page writes each change itself). Callers build it on
// the stack and run it with exec(). GUI thread.
class SettingDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit SettingDialog(QWidget *parent = nullptr);

    // Object name of the delayed hiding of the Account button (a child of
    // the dialog, so it goes with it).
    static const char kHideAccountTimerName[];
    static constexpr int kHideAccountDelayMs = 100;

    // Toggle their navigation button, which shows its page. A freshly built
    // dialog is on the download page already, so toOneClickDownloadPage()
    // changes nothing then.
    void toOneClickDownloadPage();
    void toGeneralPage();
    void toAccountPage();

    // Style sheets, the buttons shown, the download page's scrolling and the
    // hand placement of the navigation buttons.
    void setAllStyle();

public slots:
    // Both save the download page, then the general page, and close.
    void onConfirmClicked();
    void onCancelClicked();
    void onNavDownloadClicked(bool bToggled);
    void onNavGeneralClicked(bool bToggled);
    void onNavAccountClicked(bool bToggled);
    void onNavNotificationClicked(bool bToggled);

protected:
    // Swallows wheel events over the download page's viewport.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveAndClose();

    QWidget *m_menu = nullptr;
    QVBoxLayout *m_menuLayout = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_stackDownloadPage = nullptr;
    QWidget *m_stackGeneralPage = nullptr;
    QWidget *m_stackNotificationPage = nullptr;
    QWidget *m_stackAccountPage = nullptr;
    QScrollArea *m_downloadScroll = nullptr;
    DownloadSetting *m_downloadPage = nullptr;
    GeneralSetting *m_generalPage = nullptr;
    NotificationSttting *m_notificationPage = nullptr;
    SettingAccountPage *m_accountPage = nullptr;
    QPushButton *m_navGeneralBtn = nullptr;
    QPushButton *m_navDownloadBtn = nullptr;
    QPushButton *m_navAccountBtn = nullptr;
    QPushButton *m_navNotificationBtn = nullptr;
};
