#pragma once

#include "widgets/BaseDialog.h"

namespace Ui {
class TranslateHelpDialog;
}

// Invites the user to help translate the interface; its one action writes an
// e-mail to the support address of the client configuration. Modal; only
// the close button ends it, and it keeps the texts it was built with. GUI
// thread.
class TranslateHelpDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit TranslateHelpDialog(QWidget *parent = nullptr);
    ~TranslateHelpDialog() override;

    // The message the "Send Email" button opens: the support address as the
    // recipient (none when it is empty), subject and body naming `appName`.
    // The address stays one recipient whatever characters it holds.
    static QUrl helpMailUrl(const QString &supportEmail, const QString &appName);

public slots:
    void onCloseClicked();
    // Opens the message with the system's mail program; the dialog stays open.
    void onSendEmailClicked();

private:
    Ui::TranslateHelpDialog *ui;
};
