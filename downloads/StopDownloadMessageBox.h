#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class StdWidget;

// Asks "End the live stream download?" with "Cancel", "Confirm" and the tick
// "Don't remind me again.": a transparent frameless box over the whole main
// window with a white card in its middle. Confirming stores the tick in the
// setting "stop_download_m3u8_dont_remind_me_again"; cancelling stores
// nothing. GUI thread.
class StopDownloadMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit StopDownloadMessageBox(QWidget *parent = nullptr);

    using QDialog::show;
    // Asks modally, centred on the main window; true when confirmed. The box
    // is freed before this returns.
    static bool show(QWidget *parent);

    bool dontRemind() const { return m_dontRemind; }

public slots:
    void onAccept();
    void onDontRemindMeAgain();

private:
    void showTick();

    QLabel *m_dontRemindCheck = nullptr;
    bool m_dontRemind = false;
};
