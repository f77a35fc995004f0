// The account server's request bodies, the reading of its reply envelope and
// the one form in which account traffic reaches the log.
#include "account/AccountProtocol.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

// Pairs one request body with the keys it must have, so a body joins the awkward-value test by
// gaining a row in allBodies() and nothing else.
struct NamedBody
{
    // A plain char pointer because QVERIFY2 takes its message in that form; it tells which body
    // failed inside the loop.
    const char *name;
    // The body built with `value` in every text place.
    std::function<QByteArray(const QString &)> build;
    // Its keys, and which of them carry `value`.
    QStringList keys;
    // A subset of `keys`. The remaining keys hold the client's numbers or texts that `value` does
    // not reach: registration lists "lastname" in `keys` alone, since registerBody() is given no
    // last name.
    QStringList textKeys;
};

// Each builder passes the same value to every parameter, so these rows prove that a value survives
// the writing, not which argument lands under which key. For the log-in body,
// loginBodyHoldsExactlyItsSixKeys() tells the two arguments apart.
QList<NamedBody> allBodies()
{
    return {
        {"log-in", [](const QString &v) { return AccountProtocol::loginBody(v, v); },
         {"email", "password", "site", "product", "platform", "encryption_key"}, {"email", "password"}},
        {"user info", [](const QString &v) { return AccountProtocol::userInfoBody(v); }, {"token"}, {"token"}},
        {"e-mail check", [](const QString &v) { return AccountProtocol::checkEmailBody(v, v); },
         {"email", "site", "action"}, {"email", "action"}},
        {"registration", [](const QString &v) { return AccountProtocol::registerBody(v, v, v); },
         {"email", "username", "lastname", "password", "site", "product", "platform"},
         {"email", "username", "password"}},
        {"reset mail", [](const QString &v) { return AccountProtocol::resetMailBody(v); },
         {"email", "site", "product"}, {"email"}},
        {"set password", [](const QString &v) { return AccountProtocol::setPasswordBody(v, v); },
         {"email", "password", "site"}, {"email", "password"}},
        {"reset password", [](const QString &v) { return AccountProtocol::resetPasswordBody(v, v, v); },
         {"email", "password", "new_password", "site"}, {"email", "password", "new_password"}},
        {"change e-mail", [](const QString &v) { return AccountProtocol::changeEmailBody(v, v, v); },
         {"email", "password", "token"}, {"email", "password", "token"}},
    };
}

// Key lists are compared as ordered lists, so both sides have to be sorted; a literal to compare
// with must be written in alphabetical order.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

class TestAccountProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all the tests and fills the shared LRCUrlConfig, whose numbers the expected
    // bodies repeat: site 18, product 1, platform 2. The two platform arguments differ, so a 2 in
    // a body shows that argPlatformMac was used and not argPlatformWin.
    void initTestCase()
    {
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("argSite"), 18}, {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}, {QStringLiteral("argPlatformWin"), 1}}));
        // A reply that was not taken in stops the run here, as Qt Test skips the test functions
        // once initTestCase() fails.
        QCOMPARE(LRCUrlConfig::Instance()->argSite(), 18);
    }

    void loginBodyHoldsExactlyItsSixKeys()
    {
        const QByteArray body = AccountProtocol::loginBody(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
        const QJsonObject parsed = QJsonDocument::fromJson(body).object();
        QCOMPARE(sortedKeys(parsed), (QStringList{"email", "encryption_key", "password", "platform", "product", "site"}));
        QCOMPARE(parsed.value("email").toString(), QStringLiteral("ann@example.org"));
        QCOMPARE(parsed.value("password").toString(), QStringLiteral("pw"));
        QCOMPARE(parsed.value("encryption_key").toString(), QStringLiteral("Tw3RbHy6Vm9PdKs2Lq8ZgNc5Fj4XaUe7"));
        // The client's numbers as JSON numbers, never texts.
        QVERIFY(parsed.value("site").isDouble());
        QCOMPARE(parsed.value("site").toInt(), 18);
        // QJsonValue has a single number type, so isDouble() is true for whole numbers too and
        // false for the text "1".
        QVERIFY(parsed.value("product").isDouble());
        QCOMPARE(parsed.value("product").toInt(), 1);
        QVERIFY(parsed.value("platform").isDouble());
        QCOMPARE(parsed.value("platform").toInt(), 2);
        // Written as toJson() writes without arguments: indented.
        QCOMPARE(body, QJsonDocument(parsed).toJson());
        // The comparison above goes through the parsed object; this one pins the literal text,
        // with its line break and four-space indent.
        QVERIFY(body.contains("\n    \"email\": \"ann@example.org\""));
    }

    void registrationKeepsAnEmptyLastName()
    {
        const QJsonObject parsed =
            QJsonDocument::fromJson(AccountProtocol::registerBody("a@b.c", "Ann", "pw")).object();
        // toString() gives an empty string for a missing key or a null as well, so only this check
        // proves that the key is there and holds a text.
        QVERIFY(parsed.value("lastname").isString());
        QCOMPARE(parsed.value("lastname").toString(), QString());
    }

    // A value that would break or extend a body joined from text arrives
    // exactly, in every body, and adds no key.
    void awkwardValuesArriveExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("double quote") << QStringLiteral("a\"b");
        QTest::newRow("backslash") << QStringLiteral("a\\b\\");
        // Text filled in by chained QString::arg() calls would take these marks for places of its
        // own.
        QTest::newRow("placeholder") << QStringLiteral("%1 %2");
        QTest::newRow("non-ASCII") << QStringLiteral("Zo\u00eb \u00d6sterreich \u4e2d\u6587");
        // Lies outside the basic plane, so QString holds it as two code units that must stay
        // together.
        QTest::newRow("emoji") << QStringLiteral("\U0001F3B5 song");
        // Joined between quotes, this would close the text early and leave "site" as 99 plus a new
        // key "admin"; the key comparison catches the latter.
        QTest::newRow("crafted key") << QStringLiteral("x\", \"site\": 99, \"admin\": \"1");
        QTest::newRow("control characters") << QStringLiteral("line\nnext\ttab");
        // The key has to stay, with an empty text, rather than be dropped.
        QTest::newRow("empty") << QString();
    }

    void awkwardValuesArriveExactly()
    {
        QFETCH(QString, value);
        // A failed check returns from the whole function, so the bodies after it are not tried for
        // that value.
        for (const NamedBody &body : allBodies()) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(body.build(value), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, body.name);
            const QJsonObject parsed = document.object();
            QStringList expected = body.keys;
            expected.sort();
            QVERIFY2(sortedKeys(parsed) == expected, body.name);
            // The key sets are already known to be equal here, which matters for the empty value:
            // a missing key would read as empty too.
            for (const QString &key : body.textKeys)
                QVERIFY2(parsed.value(key).toString() == value, qPrintable(QString::fromLatin1(body.name) + ": " + key));
            // Not every body carries these numbers, the user info body has none, hence the
            // contains() guard.
            for (const char *number : {"site", "product", "platform"}) {
                if (parsed.contains(QLatin1String(number)))
                    QVERIFY2(parsed.value(QLatin1String(number)).isDouble(), body.name);
            }
        }
    }

    // Success needs the text "00000" exactly: the number 0, "0000" and " 00000" are all refusals.
    // The message and the token are read independently of that.
    void readReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("token");
        QTest::newRow("success with token")
            << R"({"code":{"error":"00000","msg":"ok"},"data":{"token":"t1"}})" << true << true << "ok" << "t1";
        // The token still comes back although the reply is no success, so a caller has to ask
        // isSuccess() and not judge by the token.
        QTest::newRow("number 0") << R"({"code":{"error":0,"msg":"m"},"data":{"token":"t1"}})" << true << false << "m" << "t1";
        QTest::newRow("four zeros") << R"({"code":{"error":"0000","msg":"m"}})" << true << false << "m" << "";
        QTest::newRow("padded") << R"({"code":{"error":" 00000"}})" << true << false << "" << "";
        QTest::newRow("refusal") << R"({"code":{"error":"20001","msg":"Wrong password."},"data":{}})" << true << false
                                 << "Wrong password." << "";
        QTest::newRow("success without data") << R"({"code":{"error":"00000","msg":"ok"}})" << true << true << "ok" << "";
        QTest::newRow("token not a text") << R"({"code":{"error":"00000"},"data":{"token":5}})" << true << true << "" << "";
        QTest::newRow("code not an object") << R"({"code":"00000","data":{"token":"t"}})" << true << false << "" << "t";
        QTest::newRow("empty") << "" << false << false << "" << "";
        QTest::newRow("array") << R"([{"code":{"error":"00000"}}])" << false << false << "" << "";
        QTest::newRow("not JSON") << "<html>502</html>" << false << false << "" << "";
        // Were the NUL dropped, "000" and "00" would join into the success code. It is added as a
        // QChar because "\0" written directly before the digits 00 would be read as one octal
        // escape.
        QTest::newRow("NUL inside")
            << QStringLiteral("{\"code\":{\"error\":\"000") + QChar(0) + QStringLiteral("00\"}}") << false << false << "" << "";
    }

    void readReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, isObject);
        QFETCH(bool, success);
        QFETCH(QString, msg);
        QFETCH(QString, token);
        const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
        QCOMPARE(reply.isObject, isObject);
        QCOMPARE(reply.isSuccess(), success);
        QCOMPARE(reply.msg, msg);
        QCOMPARE(reply.token(), token);
    }

    // Input that parses is expected back compact, its keys sorted and its secrets hidden; anything
    // else leaves only its length, since secrets cannot be located in it.
    void forLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("log-in body")
            << QString::fromUtf8(AccountProtocol::loginBody("ann@example.org", "s3cret\"pw"))
            << R"({"email":"ann@example.org","encryption_key":"<hidden>","password":"<hidden>","platform":2,"product":1,"site":18})";
        // Hiding reaches objects inside arrays, and "Token" shows that key names match whatever
        // their case.
        QTest::newRow("nested and in arrays")
            << R"({"code":{"error":"00000"},"data":{"token":"abc","list":[{"new_password":"n"},{"Token":"T"}],"id":7}})"
            << R"({"code":{"error":"00000"},"data":{"id":7,"list":[{"new_password":"<hidden>"},{"Token":"<hidden>"}],"token":"<hidden>"}})";
        // The value is replaced whole, so not even the inner key "value" is logged.
        QTest::newRow("secret that is an object") << R"({"token":{"value":"abc"}})" << R"({"token":"<hidden>"})";
        QTest::newRow("array at the top") << R"([{"password":"p"}])" << R"([{"password":"<hidden>"}])";
        QTest::newRow("bare token") << "9f86d081884c7d659a2feaa0c55ad015" << "<32 characters>";
        QTest::newRow("not JSON") << R"(password=hunter2&token=abc)" << "<26 characters>";
        // The closing brace is missing, so this does not parse: 1 for the brace, 10 for the quoted
        // key, 1 for the colon and 9 for the quoted value make 21.
        QTest::newRow("JSON cut short") << R"({"password":"hunter2")" << "<21 characters>";
        // The length counts past the NUL: 2 + 1 + 16 = 19. Stopping at it would log a harmless
        // "{}" instead.
        QTest::newRow("NUL after an object")
            << QStringLiteral("{}") + QChar(0) + QStringLiteral("{\"password\":\"p\"}") << "<19 characters>";
        QTest::newRow("empty") << "" << "<0 characters>";
    }

    void forLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(AccountProtocol::forLog(text), logged);
        // The byte form must log the same line. The rows that expect a length are ASCII, so their
        // characters and UTF-8 bytes are equal in number.
        QCOMPARE(AccountProtocol::forLog(text.toUtf8()), logged);
    }
};

SONGVANE_TEST_MAIN(TestAccountProtocol)
#include "tst_accountprotocol.moc"
