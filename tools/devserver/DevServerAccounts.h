#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

class TestHttpServer;
struct HttpRequest;
struct HttpResponse;

// The development server's account server: log-in, user info by token, the
// e-mail check, registration and the password-reset mail, answered in the account server's envelope
// ({"code": {"error", "msg"}, "data": {...}}, "00000" for success) from a
// small account store. A signed-in account may change its address and, with
// its current password, its password.
//
// The store is one JSON file in the server's data folder, written whole
// through save_file_atomically after every change. Its first start puts in
// one ready-made account (readyMadeEmail() / readyMadePassword()). Passwords
// are kept as salted PBKDF2 hashes and tokens, drawn at random at each
// log-in, only as hashes. Log lines carry bodies through
// AccountProtocol::forLog, so no password, token or key reaches the log.
//
// Two more ready-made accounts stand for accounts that still need a
// password of their own: their user info carries the password notice
// "password" (noPasswordEmail(): no password yet) or "reset"
// (defaultPasswordEmail(): signed in with a default one) until a
// set-password request clears it.
//
// The routes run on the server's thread; the store is guarded by a mutex.
class DevServerAccounts
{
public:
    // "<generic data folder>/songvane-devserver/accounts.json".
    static QString defaultStorePath();
    static QString readyMadeEmail();
    static QString readyMadePassword();
    static QString noPasswordEmail();
    static QString noPasswordPassword();
    static QString defaultPasswordEmail();
    static QString defaultPasswordPassword();

    // Reads the store at `path`; a missing or unreadable store starts over
    // with the ready-made accounts and is written at once.
    explicit DevServerAccounts(const QString &path = defaultStorePath());

    // POST "/api/win/songvane/login": "email", "password" and the client's
    // "encryption_key" -> "data"."token".
    HttpResponse login(const HttpRequest &request);
    // POST "/api/win/songvane/getUserInfo": "token" -> the user info record.
    HttpResponse userInfo(const HttpRequest &request);
    // POST "/api/win/songvane/checkEmail": "email" and "action": "reset"
    // passes when the address has an account, "store" when it has none.
    HttpResponse checkEmail(const HttpRequest &request);
    // POST "/api/win/songvane/register": "email", "password", "username",
    // "lastname" -> a new account, signed in: "data"."token". A taken
    // address, an empty address or an empty password is refused.
    HttpResponse registerAccount(const HttpRequest &request);
    // POST "/api/win/songvane/setPassword": "email", "password" -> "00000"
    // when the address has an account with a password notice: the password
    // becomes its own and the notice is cleared ("none"). An account
    // without a notice, an unknown address and an empty password are
    // refused.
    HttpResponse setPassword(const HttpRequest &request);
    // POST "/api/win/songvane/password/email": "email" -> "00000" when the
    // address has an account. The log notes the reset mail that would go
    // out; none is sent.
    HttpResponse resetMail(const HttpRequest &request);
    // POST "/api/win/songvane/changeEmail": "email" (the new address),
    // "password" (the current one) and "token" (of a signed-in account) ->
    // the account's address becomes the new one, for later log-ins and user
    // info. An unknown token, a wrong password, an empty address or one
    // that has an account is refused.
    HttpResponse changeEmail(const HttpRequest &request);
    // POST "/api/win/songvane/reset": "email", "password" (the current one)
    // and "new_password" -> the new password holds for later log-ins. An
    // address and password that do not match, or an empty new password, are
    // refused.
    HttpResponse changePassword(const HttpRequest &request);

private:
    // Index in m_accounts, -1 when none; under m_mutex.
    int indexOfEmail(const QString &email) const;
    int indexOfToken(const QString &token) const;
    // A new random token for the account at `index`, kept as a hash; under
    // m_mutex.
    QString issueToken(int index);
    void save();

    mutable QMutex m_mutex;
    QString m_path;
    QList<QJsonObject> m_accounts;
};

// Adds the account routes, served from the store in the default place.
void installDevServerAccountRoutes(TestHttpServer &server);
