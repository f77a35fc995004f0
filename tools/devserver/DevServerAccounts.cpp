/*
 * Answers the account requests of a development server from a list of JSON account records kept in
 * memory and mirrored to one file. A route handler parses the request body, locks the shared list,
 * finds the account by email or by token, and builds a reply with a code and a data part. The
 * lookup, token and save methods do not lock anything themselves, so their callers hold m_mutex
 * from the lookup to the save. Handlers that change a record copy it out of the list, edit the
 * copy, put it back and then save, because a change left in the copy would be lost. Passwords and
 * tokens are stored only as hashes.
 */
#include "tools/devserver/DevServerAccounts.h"

#include "account/AccountProtocol.h"
#include "core/FileHelpers.h"
#include "core/SystemHelpers.h"
#include "tests/support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <memory>

namespace {

// The account record does not hold the iteration count or the hash length, so changing either
// constant makes the password hashes in existing stores stop matching.
const int kHashIterations = 10000;
// In bytes; the stored form is hex and so has 64 characters.
const int kHashBytes = 32;
// Tokens kept per account; the oldest go first.
const int kTokensKept = 20;

// The server's own refusal codes.
const char kBadRequest[] = "10001";
// Answered by login when the body's encryption_key differs from the protocol's.
const char kUnknownClient[] = "10002";
// Shared by login, changeEmail and changePassword whenever a password does not match.
const char kWrongCredentials[] = "20001";
// For requests that name their account by token: userInfo and changeEmail.
const char kTokenUnknown[] = "20002";
// For requests that need an existing account: checkEmail's reset action, setPassword and
// resetMail.
const char kEmailNotRegistered[] = "20003";
// For requests that need a free address: checkEmail's store action, registerAccount and
// changeEmail.
const char kEmailTaken[] = "20004";
// Covers an absent field as well as an empty one, since a missing JSON value reads as an empty
// string.
const char kMissingField[] = "20005";
// Answered by setPassword for an account whose pwd_notice is neither "password" nor "reset".
const char kNoPasswordNotice[] = "20006";

// Source of salts and tokens. It draws from the operating system's generator, one value from 0 to
// 255 per byte.
QByteArray randomBytes(int count)
{
    // The array starts with undefined contents, so the loop below has to write every byte.
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Derives the stored form of a password with PBKDF2 over SHA-256 and returns it as lower-case hex.
// The same password gives a different result under another salt, so a new hash must be stored
// together with the salt it was made from.
QString passwordHash(const QString &password, const QByteArray &salt)
{
    return QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                                  kHashIterations, kHashBytes)
                                   .toHex());
}

// A plain, unsalted SHA-256 in hex. Without a salt the same token always gives the same hash,
// which lets indexOfToken hash the incoming token once and compare it with the stored hashes of
// all accounts.
QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Compares without stopping at the first difference.
bool sameText(const QString &a, const QString &b)
{
    // The loop indexes both strings by the length of a, so unequal lengths have to be ruled out
    // first. Two password hashes made here both have 64 characters; an account without a stored
    // hash gives an empty string and is refused at this point.
    if (a.size() != b.size())
        return false;
    ushort difference = 0;
    // Each differing pair leaves bits set in difference, and later equal pairs cannot clear them.
    // For example 'a' (0x61) against 'b' (0x62) adds 0x03, so the result is not 0 however the rest
    // compares.
    for (int i = 0; i < a.size(); ++i)
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    return difference == 0;
}

// The account's password is `password`.
bool passwordMatches(const QJsonObject &account, const QString &password)
{
    // The salt is stored as hex and must be turned back into the raw bytes that newAccount hashed
    // with; hashing with the hex text would give another result.
    const QByteArray salt = QByteArray::fromHex(account.value(QStringLiteral("salt")).toString().toLatin1());
    return sameText(passwordHash(password, salt), account.value(QStringLiteral("password_hash")).toString());
}

// Builds a complete record but neither adds it to the list nor checks that the id and email are
// unused; the caller does both. The record starts with no tokens and with the notice "none", which
// setPassword refuses, so an account meant to be given a first password needs its notice changed
// afterwards.
QJsonObject newAccount(int id, const QString &email, const QString &password, const QString &userName,
                       const QString &lastName)
{
    const QByteArray salt = randomBytes(16);
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("username"), userName},
                       {QStringLiteral("lastname"), lastName},
                       {QStringLiteral("isAllowChangeEmail"), true},
                       {QStringLiteral("pwd_notice"), QStringLiteral("none")},
                       {QStringLiteral("salt"), QString::fromLatin1(salt.toHex())},
                       {QStringLiteral("password_hash"), passwordHash(password, salt)},
                       {QStringLiteral("token_hashes"), QJsonArray()}};
}

// Gives every reply the same shape, for example {"code":{"error":"20005","msg":"..."},"data":{}}.
// The error is a string, not a number, and data is an empty object when there is nothing to
// return.
HttpResponse envelope(const QString &error, const QString &message, const QJsonObject &data = QJsonObject())
{
    const QJsonObject reply{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                 {QStringLiteral("msg"), message}}},
                            {QStringLiteral("data"), data}};
    return HttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

HttpResponse success(const QJsonObject &data = QJsonObject())
{
    return envelope(AccountProtocol::successCode(), QStringLiteral("success"), data);
}

// Reads the code back out of the finished reply, so the handlers need not pass it separately. Only
// that code is logged from the reply, which keeps a token in its data out of the log; the request
// body goes through AccountProtocol::forLog first.
void logRequest(const char *route, const HttpRequest &request, const HttpResponse &response)
{
    const QJsonObject code =
        QJsonDocument::fromJson(response.body).object().value(QStringLiteral("code")).toObject();
    qDebug().noquote() << "[devserver]" << route << AccountProtocol::forLog(request.body) << "->"
                       << code.value(QStringLiteral("error")).toString();
}

} // namespace

// The generic data location carries no application name, so the path is the same whichever program
// asks for it. The directory need not exist yet, since save creates it.
QString DevServerAccounts::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/songvane-devserver/accounts.json");
}

QString DevServerAccounts::readyMadeEmail()
{
    return QStringLiteral("demo@songvane.example.org");
}

QString DevServerAccounts::readyMadePassword()
{
    return QStringLiteral("songvane-demo");
}

QString DevServerAccounts::noPasswordEmail()
{
    return QStringLiteral("no-password@songvane.example.org");
}

QString DevServerAccounts::noPasswordPassword()
{
    return QStringLiteral("songvane-first");
}

QString DevServerAccounts::defaultPasswordEmail()
{
    return QStringLiteral("default-password@songvane.example.org");
}

QString DevServerAccounts::defaultPasswordPassword()
{
    return QStringLiteral("songvane-default");
}

// Loads the store, or fills it with three ready-made accounts when no account could be read. A
// missing file, one that does not parse and one with an empty list all end in that second case,
// and the file is then written anew.
DevServerAccounts::DevServerAccounts(const QString &path)
    : m_path(path)
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonArray accounts =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("accounts")).toArray();
        // Entries that are not objects are dropped, and they disappear from the file at the next
        // save.
        for (const QJsonValue &account : accounts) {
            if (account.isObject())
                m_accounts.append(account.toObject());
        }
    }
    // One loaded account is enough to skip this block, so later edits to the ready-made accounts
    // do not reach an existing store until its file is removed.
    if (m_accounts.isEmpty()) {
        m_accounts.append(newAccount(1, readyMadeEmail(), readyMadePassword(), QStringLiteral("Demo"),
                                     QStringLiteral("Listener")));
        // Their user info asks the application for a password of their own
        // until one is set: the set-password and the default-password dialog.
        QJsonObject noPassword = newAccount(2, noPasswordEmail(), noPasswordPassword(), QStringLiteral("New"),
                                            QStringLiteral("Member"));
        noPassword.insert(QStringLiteral("pwd_notice"), QStringLiteral("password"));
        m_accounts.append(noPassword);
        QJsonObject defaultPassword = newAccount(3, defaultPasswordEmail(), defaultPasswordPassword(),
                                                 QStringLiteral("Given"), QStringLiteral("Password"));
        defaultPassword.insert(QStringLiteral("pwd_notice"), QStringLiteral("reset"));
        m_accounts.append(defaultPassword);
        // save reads m_accounts and is called with the mutex held here as in the handlers.
        QMutexLocker locker(&m_mutex);
        save();
    }
}

// Returns the position in m_accounts, or -1 if no account has the address. Letter case is ignored,
// so "Demo@..." finds "demo@...", and the same rule decides whether an address is taken. The
// position is good only while the caller keeps the mutex.
int DevServerAccounts::indexOfEmail(const QString &email) const
{
    for (int i = 0; i < m_accounts.size(); ++i) {
        if (m_accounts.at(i).value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Finds the account that holds the hash of this token, or returns -1. A token pushed out by newer
// ones is no longer in any list and so counts as unknown.
int DevServerAccounts::indexOfToken(const QString &token) const
{
    // A body without a token reads as an empty string, which is refused before any hashing.
    if (token.isEmpty())
        return -1;
    const QString hash = tokenHash(token);
    for (int i = 0; i < m_accounts.size(); ++i) {
        for (const QJsonValue &known : m_accounts.at(i).value(QStringLiteral("token_hashes")).toArray()) {
            if (known.toString() == hash)
                return i;
        }
    }
    return -1;
}

// Creates a token for the account at index and returns it in clear; this is the only time it is
// available, as the record keeps just its hash. The index must be valid, and the caller has to
// save afterwards or the token is forgotten at the next start.
QString DevServerAccounts::issueToken(int index)
{
    // 24 random bytes become 48 hex digits.
    const QString token = QString::fromLatin1(randomBytes(24).toHex());
    QJsonObject account = m_accounts.at(index);
    QJsonArray tokens = account.value(QStringLiteral("token_hashes")).toArray();
    tokens.append(tokenHash(token));
    // New hashes are appended, so the first one is the oldest. With 20 stored, the new one makes
    // 21 and the first is removed, which ends the oldest sign-in.
    while (tokens.size() > kTokensKept)
        tokens.removeFirst();
    account.insert(QStringLiteral("token_hashes"), tokens);
    m_accounts[index] = account;
    return token;
}

// Writes the whole list each time, not just the changed account. A failed write is only reported
// as a warning: the change stays in memory, the handler still answers success, and the next save
// tries again with the full list.
void DevServerAccounts::save()
{
    // The atomic write needs an existing directory, and on a first start there may be none.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QJsonArray accounts;
    for (const QJsonObject &account : m_accounts)
        accounts.append(account);
    QString error;
    if (!save_file_atomically(m_path, QJsonDocument(QJsonObject{{QStringLiteral("accounts"), accounts}}).toJson(),
                              &error))
        qWarning().noquote() << "[devserver] cannot write the account store" << m_path << error;
}

HttpResponse DevServerAccounts::login(const HttpRequest &request)
{
    // The checks run in a lambda so that each early return still passes through logRequest below.
    // The locker lives inside the lambda, so the mutex is already released when the request is
    // logged. The other handlers are built the same way.
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        if (body.value(QStringLiteral("encryption_key")).toString() != AccountProtocol::encryptionKey())
            return envelope(QLatin1String(kUnknownClient), QStringLiteral("Unknown client."));

        QMutexLocker locker(&m_mutex);
        const int index = indexOfEmail(body.value(QStringLiteral("email")).toString());
        // An unknown email and a wrong password get the same code and text, so the reply does not
        // tell which of the two was wrong.
        if (index < 0)
            return envelope(QLatin1String(kWrongCredentials), QStringLiteral("Incorrect email or password."));
        if (!passwordMatches(m_accounts.at(index), body.value(QStringLiteral("password")).toString()))
            return envelope(QLatin1String(kWrongCredentials), QStringLiteral("Incorrect email or password."));

        // The hash has to be in the record before save writes the list, otherwise the client would
        // hold a token that is unknown after a restart.
        const QString token = issueToken(index);
        save();
        return success(QJsonObject{{QStringLiteral("token"), token}});
    }();
    logRequest("login", request, response);
    return response;
}

// Looks the account up by its token alone and returns the public part of the record.
HttpResponse DevServerAccounts::userInfo(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        QMutexLocker locker(&m_mutex);
        const int index = indexOfToken(body.value(QStringLiteral("token")).toString());
        if (index < 0)
            return envelope(QLatin1String(kTokenUnknown), QStringLiteral("Your sign-in has expired. Please log in again."));
        const QJsonObject account = m_accounts.at(index);
        QJsonObject record;
        // The fields are named one by one so that salt, password_hash and token_hashes stay out of
        // the reply. A new field in the record reaches the client only when it is added here.
        for (const char *field : {"id", "username", "lastname", "email", "isAllowChangeEmail", "pwd_notice"})
            record.insert(QLatin1String(field), account.value(QLatin1String(field)));
        return success(record);
    }();
    logRequest("getUserInfo", request, response);
    return response;
}

// Tells whether an address suits what the client wants to do next; it changes nothing. The two
// actions read the same lookup in opposite ways: for a registered address the reset action
// succeeds and the store action answers kEmailTaken, and for an unknown one reset answers
// kEmailNotRegistered and store succeeds.
HttpResponse DevServerAccounts::checkEmail(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString action = body.value(QStringLiteral("action")).toString();
        QMutexLocker locker(&m_mutex);
        const bool known = indexOfEmail(body.value(QStringLiteral("email")).toString()) >= 0;
        if (action == AccountProtocol::checkEmailActionReset())
            return known ? success()
                         : envelope(QLatin1String(kEmailNotRegistered), QStringLiteral("This email is not registered."));
        if (action == AccountProtocol::checkEmailActionStore())
            return known ? envelope(QLatin1String(kEmailTaken), QStringLiteral("This email is already registered."))
                         : success();
        return envelope(QLatin1String(kBadRequest), QStringLiteral("Unknown action."));
    }();
    logRequest("checkEmail", request, response);
    return response;
}

// Creates an account and signs it in at once, so the reply carries a token just like that of
// login.
HttpResponse DevServerAccounts::registerAccount(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        if (email.isEmpty())
            return envelope(QLatin1String(kMissingField), QStringLiteral("Please enter your email."));
        if (password.isEmpty())
            return envelope(QLatin1String(kMissingField), QStringLiteral("Please enter your password."));

        // The lock is held from the check for a taken email to the append, so two simultaneous
        // requests for one address cannot both pass the check.
        QMutexLocker locker(&m_mutex);
        if (indexOfEmail(email) >= 0)
            return envelope(QLatin1String(kEmailTaken), QStringLiteral("This email is already registered."));
        // The new id is one above the highest in use: with the ready-made accounts 1, 2 and 3 it
        // is 4, and with an empty list it would be 1.
        int id = 0;
        for (const QJsonObject &account : qAsConst(m_accounts))
            id = qMax(id, account.value(QStringLiteral("id")).toInt());
        m_accounts.append(newAccount(id + 1, email, password, body.value(QStringLiteral("username")).toString(),
                                     body.value(QStringLiteral("lastname")).toString()));
        // The account was just appended, so it sits at the last index; nothing may be added
        // between the two steps.
        const QString token = issueToken(m_accounts.size() - 1);
        save();
        return success(QJsonObject{{QStringLiteral("token"), token}});
    }();
    logRequest("register", request, response);
    return response;
}

// Gives a first password of their own to accounts whose pwd_notice asks for one. The account is
// named by email.
HttpResponse DevServerAccounts::setPassword(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString password = body.value(QStringLiteral("password")).toString();
        if (password.isEmpty())
            return envelope(QLatin1String(kMissingField), QStringLiteral("Please enter your password."));
        QMutexLocker locker(&m_mutex);
        const int index = indexOfEmail(body.value(QStringLiteral("email")).toString());
        if (index < 0)
            return envelope(QLatin1String(kEmailNotRegistered), QStringLiteral("This email is not registered."));
        QJsonObject account = m_accounts.at(index);
        // Only an account with a notice takes a password without the
        // current one; the others change it in their account settings.
        const QString notice = account.value(QStringLiteral("pwd_notice")).toString();
        if (notice != QLatin1String("password") && notice != QLatin1String("reset"))
            return envelope(QLatin1String(kNoPasswordNotice),
                            QStringLiteral("This account already has a password. Please change it in your "
                                           "account settings."));
        // A new password gets a new salt. Salt and hash have to be replaced together, since
        // passwordMatches hashes with whatever salt is stored.
        const QByteArray salt = randomBytes(16);
        account.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toHex()));
        account.insert(QStringLiteral("password_hash"), passwordHash(password, salt));
        // Clearing the notice closes this path: a second call for the same account is answered
        // with kNoPasswordNotice, and userInfo stops asking for a password.
        account.insert(QStringLiteral("pwd_notice"), QStringLiteral("none"));
        m_accounts[index] = account;
        save();
        return success();
    }();
    logRequest("setPassword", request, response);
    return response;
}

// Stands in for sending a reset mail: it checks that the address is registered, writes a line to
// the log and leaves the account as it is.
HttpResponse DevServerAccounts::resetMail(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString email = body.value(QStringLiteral("email")).toString();
        QMutexLocker locker(&m_mutex);
        if (indexOfEmail(email) < 0)
            return envelope(QLatin1String(kEmailNotRegistered), QStringLiteral("This email is not registered."));
        qDebug().noquote() << "[devserver] password/email: a password-reset mail would go out to" << email
                           << "(none is sent)";
        return success();
    }();
    logRequest("password/email", request, response);
    return response;
}

// Needs both a known token and the account's current password. The account keeps its id and its
// tokens, so the client stays signed in under the new address.
HttpResponse DevServerAccounts::changeEmail(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString newEmail = body.value(QStringLiteral("email")).toString();
        QMutexLocker locker(&m_mutex);
        const int index = indexOfToken(body.value(QStringLiteral("token")).toString());
        if (index < 0)
            return envelope(QLatin1String(kTokenUnknown), QStringLiteral("Your sign-in has expired. Please log in again."));
        if (!passwordMatches(m_accounts.at(index), body.value(QStringLiteral("password")).toString()))
            return envelope(QLatin1String(kWrongCredentials), QStringLiteral("The password is incorrect."));
        if (newEmail.isEmpty())
            return envelope(QLatin1String(kMissingField), QStringLiteral("Please enter your new email."));
        // The search includes the account itself, so its present address, in whatever letter case,
        // is answered as taken too.
        if (indexOfEmail(newEmail) >= 0)
            return envelope(QLatin1String(kEmailTaken), QStringLiteral("This email is already registered."));
        QJsonObject account = m_accounts.at(index);
        account.insert(QStringLiteral("email"), newEmail);
        m_accounts[index] = account;
        save();
        return success();
    }();
    logRequest("changeEmail", request, response);
    return response;
}

// Replaces a password for someone who knows the current one. The account is found by email, not by
// token.
HttpResponse DevServerAccounts::changePassword(const HttpRequest &request)
{
    const HttpResponse response = [&] {
        QJsonObject body;
        if (parse_json(QString::fromUtf8(request.body), &body) != 0)
            return envelope(QLatin1String(kBadRequest), QStringLiteral("The request is not a JSON object."));
        const QString newPassword = body.value(QStringLiteral("new_password")).toString();
        QMutexLocker locker(&m_mutex);
        const int index = indexOfEmail(body.value(QStringLiteral("email")).toString());
        // The index test must come first: it stops the evaluation before at() would be called with
        // -1. Both failures give the same answer.
        if (index < 0 || !passwordMatches(m_accounts.at(index), body.value(QStringLiteral("password")).toString()))
            return envelope(QLatin1String(kWrongCredentials), QStringLiteral("The current password is incorrect."));
        // Tested only after the current password, so a request with both mistakes is told about
        // the current password.
        if (newPassword.isEmpty())
            return envelope(QLatin1String(kMissingField), QStringLiteral("Please enter your new password."));
        QJsonObject account = m_accounts.at(index);
        const QByteArray salt = randomBytes(16);
        account.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toHex()));
        account.insert(QStringLiteral("password_hash"), passwordHash(newPassword, salt));
        m_accounts[index] = account;
        save();
        return success();
    }();
    logRequest("reset", request, response);
    return response;
}

// Connects the eight account routes to one shared DevServerAccounts.
void installDevServerAccountRoutes(TestHttpServer &server)
{
    // Each route's lambda holds its own copy of this pointer, so the object outlives this function
    // and lasts as long as a handler still refers to it. Sharing one object also means one list
    // and one mutex; separate objects would overwrite each other's changes in the store.
    const auto accounts = std::make_shared<DevServerAccounts>();
    server.route("POST", QStringLiteral("/api/win/songvane/login"),
                 [accounts](const HttpRequest &request) { return accounts->login(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/getUserInfo"),
                 [accounts](const HttpRequest &request) { return accounts->userInfo(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/checkEmail"),
                 [accounts](const HttpRequest &request) { return accounts->checkEmail(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/register"),
                 [accounts](const HttpRequest &request) { return accounts->registerAccount(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/setPassword"),
                 [accounts](const HttpRequest &request) { return accounts->setPassword(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/password/email"),
                 [accounts](const HttpRequest &request) { return accounts->resetMail(request); });
    server.route("POST", QStringLiteral("/api/win/songvane/changeEmail"),
                 [accounts](const HttpRequest &request) { return accounts->changeEmail(request); });
    // Despite its path, this route changes a password with the help of the current one; the reset
    // mail belongs to password/email above.
    server.route("POST", QStringLiteral("/api/win/songvane/reset"),
                 [accounts](const HttpRequest &request) { return accounts->changePassword(request); });
}
