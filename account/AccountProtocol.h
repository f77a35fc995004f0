#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What every sender of an account-server request shares: the bodies of the
// eight requests, the reading of the reply envelope, the time limit of a
// request on the shared transport and the form in which requests and replies
// reach the log.
//
// Bodies are JSON objects written by QJsonDocument::toJson() (indented, four
// blanks a level), never joined from text, so a value arrives exactly as
// given, quotes, backslashes and any character included. "site", "product"
// and "platform" are the client configuration's numbers (LRCUrlConfig),
// written as JSON numbers. Values are taken as the sender hands them: the
// cleaning of typed texts is the sender's.
//
// GUI thread (the bodies read the client configuration).
class AccountProtocol
{
public:
    // Compiled-in key of every log-in body; used for nothing else.
    static QString encryptionKey();
    // The only "code"."error" text that means success.
    static QString successCode();
    // The user-agent header of the user-info request.
    static QByteArray userInfoUserAgent();

    // The two actions of the e-mail check: "reset" (the address must
    // belong to an account) and "store" (it must be free).
    static QString checkEmailActionReset();
    static QString checkEmailActionStore();

    // "email", "password", "site", "product", "platform", "encryption_key".
    static QByteArray loginBody(const QString &email, const QString &password);
    // "token".
    static QByteArray userInfoBody(const QString &token);
    // "email", "site", "action".
    static QByteArray checkEmailBody(const QString &email, const QString &action);
    // "email", "username", "lastname" (always empty), "password", "site",
    // "product", "platform".
    static QByteArray registerBody(const QString &email, const QString &userName, const QString &password);
    // The forgotten-password mail: "email", "site", "product".
    static QByteArray resetMailBody(const QString &email);
    // "email", "password", "site".
    static QByteArray setPasswordBody(const QString &email, const QString &password);
    // "email", "password" (the current one), "new_password", "site".
    static QByteArray resetPasswordBody(const QString &email, const QString &password,
                                        const QString &newPassword);
    // "email" (the new address), "password", "token".
    static QByteArray changeEmailBody(const QString &newEmail, const QString &password, const QString &token);

    // One reply body, read the way every sender reads it.
    struct Reply
    {
        // The body is one JSON object (read up to a NUL, as parse_json
        // reads); when false, nothing else is set.
        bool isObject = false;
        // "code"."error" and "code"."msg" when they are texts, else empty.
        QString error;
        QString msg;
        // "data" when it is an object, else empty.
        QJsonObject data;

        // "code"."error" is exactly the text "00000" (a number never is).
        bool isSuccess() const;
        // "data"."token" when it is a text, else empty.
        QString token() const;
    };
    static Reply readReply(const QString &text);

    // The bound of an account request on the shared transport, in
    // milliseconds: 10000.
    static int requestBoundMs();
    // Test seam: another bound; 0 or less goes back to 10000.
    static void setRequestBoundMs(int msec);
    // Posts `body` to `url` on the shared transport
    // (Quarrioutil::PerformRemoteUrl), which sets no time limit of its own,
    // and bounds it: a request still running after requestBoundMs() is
    // aborted and answered by sPerformRemoteUrl as a failed transfer
    // (httperror 0, empty response) under its call id, so that the sender's
    // resend rule covers a silent server too and no later answer comes under
    // that id. Returns the call id; -1 (which no answer carries) without the
    // transport.
    static int postBounded(const QString &url, const QByteArray &body);

    // The only form in which a request body, a reply, a record or a token
    // reaches a log line. A JSON object or array comes back compact, with
    // the value of every "password", "new_password", "token" and
    // "encryption_key" member, at any depth, replaced by "<hidden>"; any
    // other text (a bare token, a body that is not JSON) only by its length,
    // as "<N characters>".
    static QString forLog(const QString &text);
    static QString forLog(const QByteArray &utf8);
};
