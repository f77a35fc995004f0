#pragma once

#include <QString>

#include <functional>

class LoadingWd;
class QDialog;
class QLabel;

// What the two password-notice dialogs (ActivateAccountWindow: the account
// has no password yet; ChangeDefaultPasswordWindow: it was signed in with a
// default one) share: the password rule of their fields, the set-password
// request, the reading of its answer, the resends and the success steps.
//
// One request counts at a time: each send() posts the body on the shared
// transport through AccountProtocol::postBounded (so a server that never
// answers ends as a failed transfer after the bound) and keeps the new call
// id; an answer under any other id changes nothing, also before the first
// send. A failed transfer or an answer that is no JSON object is sent again
// at once through the dialog's resend function, at most six times in a row;
// the next failure shows the network message. A refusal shows the server's
// "msg" as received. Either resets the count and hides the overlay.
//
// Success: overlay hidden; the notice (`register_pwd_notice`) emptied; the
// e-mail and the new password stored as the remembered log-in with "Remember
// password" on; the account model's background log-in with them; the modal
// success toast for 800 ms over the dialog; only then is the dialog closed.
//
// A member of its dialog, given the dialog's parts once. GUI thread.
class SetPasswordRequest
{
public:
    // Resends after a failure before the network message.
    static const int kRetryLimit = 6;
    // How long the success toast shows, in milliseconds.
    static const int kToastMs = 800;

    // The password rule, on the text as typed (not simplified): an empty
    // text and one outside 6 to 18 characters are refused with their
    // message on `message`; true when acceptable (the line is left alone).
    static bool checkTypedPassword(const QString &typed, QLabel *message);

    struct Parts
    {
        QDialog *dialog = nullptr;
        LoadingWd *loading = nullptr;
        // Where the server's refusal and the network message show.
        QLabel *message = nullptr;
        // The tag of the answer's log line.
        QString logTag;
        // The translated text of the success toast.
        std::function<QString()> successText;
        // Sends the stored e-mail and password again (the dialog's
        // sBeginNetworkLogin).
        std::function<void(const QString &email, const QString &password)> resend;
    };
    void setParts(Parts parts);

    // Stores the e-mail and the password (for resends and the log-in after
    // success) and posts the request; the call id replaces the earlier one.
    void send(const QString &email, const QString &password);
    // One answer of the shared transport.
    void answer(int callbackId, int httperror, const QString &response);
    // A failed attempt: resent at once, or after the sixth resend the
    // network message, the overlay hidden and the count back to 0.
    void retry();

    int callId() const { return m_callId; }
    int retryCount() const { return m_retryCount; }
    QString email() const { return m_email; }

private:
    void succeed();

    Parts m_parts;
    // 0 until the first request: no answer carries it.
    int m_callId = 0;
    QString m_email;
    QString m_password;
    int m_retryCount = 0;
};
