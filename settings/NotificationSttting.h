#pragma once

#include <QWidget>

namespace Ui {
class notification_stttingClass;
}

// The Notification page of the settings dialog: one visible switch, whether
// closing the main window minimises the application to the tray
// ("settings_use_system_tray_when_close"). The switch for the notice when
// all downloads are finished ("settings_show_notification_when_downloaded")
// and an adult-content switch are built but stay hidden; the latter is
// neither loaded nor stored here (the general page owns that setting).
//
// For each stored switch the page keeps the value last read or written
// (saved) and the value chosen; every toggle writes at once through save(),
// so the dialog does not save this page when it closes. GUI thread.
class NotificationSttting : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationSttting(QWidget *parent = nullptr);
    ~NotificationSttting() override;

    // Writes each switch whose chosen value differs from the saved one; a
    // switch turned on also sends its analytics event.
    virtual void save();
    // Loads both stored switches into the state and the check boxes.
    void readDefaultSettings();

public slots:
    void onSystemTrayWhenCloseBtnToggled(bool bFlag);
    void onShowNotificationWhenDownloadedBtnToggled(bool bFlag);
    void onShowHomeAdultBtnToggled(bool bFlag);

private:
    Ui::notification_stttingClass *ui;

    bool m_bShowNotificationSaved = true;
    bool m_bShowNotification = true;
    bool m_bUseSystemTraySaved = false;
    bool m_bUseSystemTray = false;
};
