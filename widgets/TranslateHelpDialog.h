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
    // one recipient, subject and body naming `appName`. Empty, and nothing
    // opens, when the address is not a plain address (open_mail_to()).
    static QUrl helpMailUrl(const QString &supportEmail, const QString &appName);

public slots:
    void onCloseClicked();
    // Opens the message with the system's mail program; the dialog stays open.
    void onSendEmailClicked();

private:
    Ui::TranslateHelpDialog *ui;
};
