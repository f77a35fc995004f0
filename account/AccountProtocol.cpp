/*
 * Builds the JSON bodies of account requests, posts them with a time limit, and reads and masks
 * what goes to the log. A body passes through written() as UTF-8 bytes and is turned back into
 * text in postBounded() for the shared transport. The reply text goes through readReply(), whose
 * Reply holds the fields that decide success. The one piece of changeable state here is the time
 * limit, shared by all callers.
 */
#include "account/AccountProtocol.h"

#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

const char kEncryptionKey[] = "Tw3RbHy6Vm9PdKs2Lq8ZgNc5Fj4XaUe7";
const char kSuccessCode[] = "00000";
const char kHidden[] = "<hidden>";
const int kRequestBoundMs = 10000;

// Read anew by each postBounded() call, so a change applies to later posts and not to one already
// handed to the transport.
int s_requestBoundMs = kRequestBoundMs;

// QJsonObject keeps its members sorted by key, so the order in which the callers below list them
// has no effect on the bytes sent.
QByteArray written(const QJsonObject &body)
{
    return QJsonDocument(body).toJson();
}

// Asked for at each call and not cached here, as with product() and platform(), so a body carries
// the configuration's number at the moment it is built.
int site()
{
    return LRCUrlConfig::Instance()->argSite();
}

int product()
{
    return LRCUrlConfig::Instance()->argProduct();
}

int platform()
{
    return LRCUrlConfig::Instance()->argPlatform();
}

// Compares the whole member name without regard to case: "Token" matches, "token_type" does not. A
// new request or reply member that holds a secret must be added to this list, or forLog() writes
// it out.
bool isSecretKey(const QString &key)
{
    for (const char *secret : {"password", "new_password", "token", "encryption_key"}) {
        if (key.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Declared ahead because the object and array overloads call this one and it calls them, which is
// how nesting of any depth is followed.
QJsonValue masked(const QJsonValue &value);

// Works on its own copy, so the caller's object keeps its values. A secret member is replaced
// whole, even when its value is an object or array; other values are searched further. For example
// {"data":{"token":"abc","id":7}} becomes {"data":{"token":"<hidden>","id":7}}.
QJsonObject masked(QJsonObject object)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = isSecretKey(it.key()) ? QJsonValue(QLatin1String(kHidden)) : masked(it.value());
    return object;
}

QJsonArray masked(const QJsonArray &array)
{
    QJsonArray out;
    for (const QJsonValue &value : array)
        out.append(masked(value));
    return out;
}

// Numbers, texts, booleans and null end the recursion unchanged, since only a member's name marks
// a value as secret.
QJsonValue masked(const QJsonValue &value)
{
    if (value.isObject())
        return masked(value.toObject());
    if (value.isArray())
        return masked(value.toArray());
    return value;
}

// The count is that of QString::size(), in UTF-16 units: a character outside the basic plane
// counts as two.
QString lengthOnly(int characters)
{
    return QStringLiteral("<%1 characters>").arg(characters);
}

} // namespace

QString AccountProtocol::encryptionKey()
{
    return QLatin1String(kEncryptionKey);
}

QString AccountProtocol::successCode()
{
    return QLatin1String(kSuccessCode);
}

QByteArray AccountProtocol::userInfoUserAgent()
{
    return QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/36.0.1985.143 Safari/537.36");
}

QString AccountProtocol::checkEmailActionReset()
{
    return QStringLiteral("reset");
}

QString AccountProtocol::checkEmailActionStore()
{
    return QStringLiteral("store");
}

QByteArray AccountProtocol::loginBody(const QString &email, const QString &password)
{
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("site"), site()},
                               {QStringLiteral("product"), product()},
                               {QStringLiteral("platform"), platform()},
                               {QStringLiteral("encryption_key"), encryptionKey()}});
}

QByteArray AccountProtocol::userInfoBody(const QString &token)
{
    return written(QJsonObject{{QStringLiteral("token"), token}});
}

QByteArray AccountProtocol::checkEmailBody(const QString &email, const QString &action)
{
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("site"), site()},
                               {QStringLiteral("action"), action}});
}

QByteArray AccountProtocol::registerBody(const QString &email, const QString &userName, const QString &password)
{
    // A null QString still becomes a JSON text, so "lastname" is sent as "" and not as null.
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("username"), userName},
                               {QStringLiteral("lastname"), QString()},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("site"), site()},
                               {QStringLiteral("product"), product()},
                               {QStringLiteral("platform"), platform()}});
}

QByteArray AccountProtocol::resetMailBody(const QString &email)
{
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("site"), site()},
                               {QStringLiteral("product"), product()}});
}

QByteArray AccountProtocol::setPasswordBody(const QString &email, const QString &password)
{
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("site"), site()}});
}

QByteArray AccountProtocol::resetPasswordBody(const QString &email, const QString &password,
                                              const QString &newPassword)
{
    return written(QJsonObject{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("new_password"), newPassword},
                               {QStringLiteral("site"), site()}});
}

QByteArray AccountProtocol::changeEmailBody(const QString &newEmail, const QString &password, const QString &token)
{
    return written(QJsonObject{{QStringLiteral("email"), newEmail},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("token"), token}});
}

// Compared as text, so "0" or "000000" is a failure. A default Reply fails as well.
bool AccountProtocol::Reply::isSuccess() const
{
    return isObject && error == QLatin1String(kSuccessCode);
}

QString AccountProtocol::Reply::token() const
{
    return data.value(QStringLiteral("token")).toString();
}

// Missing or wrongly typed parts turn into empty values at each step, so no separate checks are
// needed. {"code":{"error":"00000"},"data":{"token":"abc"}} gives success and the token "abc";
// {"code":{"error":0}} leaves error empty, which is no success although isObject is true.
AccountProtocol::Reply AccountProtocol::readReply(const QString &text)
{
    Reply reply;
    QJsonObject root;
    // parse_json() returns 0 when it has read an object; otherwise the untouched default Reply
    // goes back.
    if (parse_json(text, &root) != 0)
        return reply;
    reply.isObject = true;
    const QJsonObject code = root.value(QStringLiteral("code")).toObject();
    // toString() of anything but a text is empty: a number never matches.
    reply.error = code.value(QStringLiteral("error")).toString();
    reply.msg = code.value(QStringLiteral("msg")).toString();
    reply.data = root.value(QStringLiteral("data")).toObject();
    return reply;
}

int AccountProtocol::requestBoundMs()
{
    return s_requestBoundMs;
}

void AccountProtocol::setRequestBoundMs(int msec)
{
    s_requestBoundMs = msec > 0 ? msec : kRequestBoundMs;
}

int AccountProtocol::postBounded(const QString &url, const QByteArray &body)
{
    Quarrioutil *transport = Quarrioutil::Instance();
    if (!transport) {
        qWarning() << "[AccountProtocol] no transport for" << url;
        // Nothing has been posted at this point, so the sender must not wait for an answer.
        return -1;
    }
    return transport->PerformRemoteUrl(url, QString::fromUtf8(body), true, s_requestBoundMs);
}

// Text that does not parse gives a null document, which is neither object nor array, and so falls
// through to the length: "abc!" is logged as "<4 characters>".
QString AccountProtocol::forLog(const QString &text)
{
    // Read whole: text after a NUL would otherwise reach the log unmasked.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return QString::fromUtf8(QJsonDocument(masked(document.object())).toJson(QJsonDocument::Compact));
    if (document.isArray())
        return QString::fromUtf8(QJsonDocument(masked(document.array())).toJson(QJsonDocument::Compact));
    return lengthOnly(text.size());
}

// For text that is not JSON the length is counted after decoding, so the two UTF-8 bytes of "é"
// count as one character.
QString AccountProtocol::forLog(const QByteArray &utf8)
{
    // Every byte: the QByteArray overload of fromUtf8 would stop at a NUL.
    return forLog(QString::fromUtf8(utf8.constData(), utf8.size()));
}
