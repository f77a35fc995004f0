// The issue report of a failed download: the report box, the form body
// and its way to the feedback address of our test server, the replies and
// the two states, and the city look-up at start-up.
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/SystemHelpers.h"
#include "downloads/ReportAnIssue.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/downloads/SuccessToastWatch.h"
#include "tests/support/HeldTimers.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/FeedbackRoute.h"
#include "widgets/StdLoading.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>

namespace {
const QString kIpInfoPath = QStringLiteral("/ipinfo/json");

// The look-up's network manager lives under the application object until
// its answer (or failure) has been handled.
bool lookUpRunning()
{
    return !qApp->findChildren<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// Makes `server` take the city look-up and never answer it, and points every
// origin at it; false when it cannot listen.
bool serveSilentLookUp(TestHttpServer &server)
{
    HttpResponse silent;
    silent.neverAnswer = true;
    server.route("GET", kIpInfoPath, silent);
    if (!server.listen(true))
        return false;
    Endpoints::setAllOrigins(server.url());
    return true;
}

const QByteArray kAccepted = R"({"code":{"error":"00000","msg":""},"data":{}})";
const QByteArray kRefused = R"({"code":{"error":"10001","msg":"Too many reports"},"data":{}})";
const QString kNetworkError = QStringLiteral("Network error. Please try again.");

// Makes the client configuration name this platform ("" for none).
void usePlatformName(const QString &name)
{
    LRCUrlConfig *config = LRCUrlConfig::Instance();
    config->resetForTest();
    if (name.isEmpty())
        return;
    const QString plain = QString::fromUtf8(QJsonDocument(QJsonObject{{"argPlatformNameMac", name}}).toJson());
    config->parseConfig(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "00000"}}}, {"data", ClientConfigCipher::encipher(plain)}})
            .toJson()));
}

// The report dialog on screen, with its fields and the two states.
struct Form
{
    ReportAnIssue dialog;
    QLabel *box = dialog.findChild<QLabel *>(QStringLiteral("label"));
    QLabel *error = dialog.findChild<QLabel *>(QStringLiteral("reportAnIssure_errorLabel"));
    QLineEdit *email = dialog.findChild<QLineEdit *>(QStringLiteral("emailLineEdit"));
    QPlainTextEdit *description = dialog.findChild<QPlainTextEdit *>(QStringLiteral("questionTextEdit"));
    QPushButton *submitBtn = dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"));
    StdLoading *spinner = dialog.findChild<StdLoading *>(QStringLiteral("spinner"));

    Form()
    {
        dialog.move(200, 100);
        dialog.show();
    }

    void submit(const QString &address, const QString &text = QString())
    {
        email->setText(address);
        description->setPlainText(text);
        QTest::mouseClick(submitBtn, Qt::LeftButton);
    }

    // The spinner animates only while it shows.
    bool editing() const { return submitBtn->isEnabled() && spinner->isHidden() && !spinner->isAnimating(); }
    bool sending() const { return !submitBtn->isEnabled() && !spinner->isHidden() && spinner->isAnimating(); }
};

// A server whose feedback address answers `response`.
struct FeedbackServer
{
    TestHttpServer server;

    explicit FeedbackServer(const HttpResponse &response)
    {
        server.route("POST", devServerFeedbackPath(), response);
        if (server.listen(true))
            Endpoints::setAllOrigins(server.url());
    }

    QList<HttpRequest> reports() const { return server.requests(devServerFeedbackPath()); }
};

// The fields of the last report the server received, decoded as a form.
QList<QPair<QString, QString>> lastFields(const FeedbackServer &feedback)
{
    const QList<HttpRequest> reports = feedback.reports();
    return reports.isEmpty() ? QList<QPair<QString, QString>>() : devServerFormFields(reports.last().body);
}

QStringList names(const QList<QPair<QString, QString>> &fields)
{
    QStringList all;
    for (const auto &field : fields)
        all << field.first;
    return all;
}

// What the development server's route writes to the log.
QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;
void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&logMutex);
        logLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

class TestReportAnIssue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void init()
    {
        ReportAnIssue::m_city.clear();
        ReportAnIssue::m_country.clear();
        AppInfo::Instance()->setPyVersion(QString());
        usePlatformName(QString());
    }

    void cleanup() { Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1")); }

    // The caller is not held up and the two strings fill in once the answer
    // is back in the GUI thread.
    void cityLookedUpInTheBackground()
    {
        TestHttpServer server;
        HttpResponse answer = HttpResponse::json(R"({"ip":"127.0.0.1","city":"Springfield","country":"US"})");
        answer.delayMs = 300;
        server.route("GET", kIpInfoPath, answer);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());

        ReportAnIssue::getCityInfos();
        QCOMPARE(ReportAnIssue::m_city, QString());
        QTRY_COMPARE(ReportAnIssue::m_city, QStringLiteral("Springfield"));
        QCOMPARE(ReportAnIssue::m_country, QStringLiteral("US"));
        QCOMPARE(server.requestCount(kIpInfoPath), 1);
    }

    void failedLookUpLeavesThemEmpty_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("no server") << 0;
    }

    void failedLookUpLeavesThemEmpty()
    {
        QFETCH(int, status);
        TestHttpServer server;
        server.route("GET", kIpInfoPath, HttpResponse::json(R"({"city":"Nowhere"})", status));
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(status ? server.url() : QStringLiteral("http://127.0.0.1:1"));

        ReportAnIssue::getCityInfos();
        QTRY_VERIFY_WITH_TIMEOUT(!lookUpRunning(), 15000);
        QCOMPARE(ReportAnIssue::m_city, QString());
        QCOMPARE(ReportAnIssue::m_country, QString());
    }

    // A server that sends a byte every 100 ms does not hold the look-up past
    // its limit: the limit counts from the request.
    void tricklingLookUpEndsAtItsLimit()
    {
        TestHttpServer server;
        server.route("GET", kIpInfoPath, HttpResponse::trickle());
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        setCityLookupTimeout(300);
        const auto restore = qScopeGuard([] { setCityLookupTimeout(10000); });

        ReportAnIssue::getCityInfos();
        QVERIFY(server.waitForRequests(kIpInfoPath, 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!lookUpRunning(), 10000);
        QCOMPARE(ReportAnIssue::m_city, QString());
        QCOMPARE(ReportAnIssue::m_country, QString());
    }

    // The failed task's values fill the report box; the place shows only
    // when both halves are known.
    void settersFillTheReportBox()
    {
        ReportAnIssue dialog;
        auto *box = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(box->text().contains(QStringLiteral("\nErrorCode: 0\nUrl: \nFormat: \nQuality: 0")));
        dialog.setErrCodeAndUrl(404, QStringLiteral("https://a.example/v?x=1&y=2"));
        dialog.setFormat(QStringLiteral("mp4"));
        dialog.setQuality(1080);
        QCOMPARE(dialog.errorCode(), 404);
        QVERIFY(box->text().contains(
            QStringLiteral("\nErrorCode: 404\nUrl: https://a.example/v?x=1&y=2\nFormat: mp4\nQuality: 1080")));
        QVERIFY(box->text().startsWith(QStringLiteral("Product: ")));
        QVERIFY(!box->text().contains(QStringLiteral("Country")));

        ReportAnIssue::m_country = QStringLiteral("US");
        dialog.setQuality(-2);
        QVERIFY(box->text().endsWith(QStringLiteral("Quality: -2")));
        ReportAnIssue::m_city = QStringLiteral("Springfield");
        dialog.setFormat(QString());
        QVERIFY(box->text().endsWith(QStringLiteral("Quality: -2\nCountry: US\nCity: Springfield")));
    }

    // The Product line: the platform name between name and version (two
    // blanks when there is none) and the script version after the version,
    // in the box only; the sent JSON collapses blanks and leaves the script
    // version out.
    void productLine_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("boxMiddle"); // between name and version in the box
        QTest::addColumn<QString>("boxSuffix");
        QTest::addColumn<QString>("sentMiddle");
        QTest::newRow("no platform name") << "" << "" << "  " << "" << " ";
        QTest::newRow("platform name") << "macos" << "" << " macos " << "" << " macos ";
        QTest::newRow("script version") << "" << "1.2" << "  " << "_1.2" << " ";
        QTest::newRow("both") << "macos" << "1.2" << " macos " << "_1.2" << " macos ";
    }

    void productLine()
    {
        QFETCH(QString, platform);
        QFETCH(QString, script);
        QFETCH(QString, boxMiddle);
        QFETCH(QString, boxSuffix);
        QFETCH(QString, sentMiddle);
        usePlatformName(platform);
        AppInfo::Instance()->setPyVersion(script);
        const QString name = AppInfo::Instance()->appName();
        const QString version = AppInfo::Instance()->appVersion();
        QVERIFY(!name.isEmpty());

        ReportAnIssue dialog;
        const QStringList lines = dialog.findChild<QLabel *>(QStringLiteral("label"))->text().split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("Product: ") + name + boxMiddle + version + boxSuffix);
        QCOMPARE(lines.value(1), QStringLiteral("Os Version: ") + QSysInfo::prettyProductName());

        const QJsonObject sent = QJsonDocument::fromJson(dialog.systemInfo(0, QString()).toUtf8()).object();
        QCOMPARE(sent.value("Product").toString(), name + sentMiddle + version);
        QCOMPARE(sent.value("Os Version").toString(), QSysInfo::prettyProductName().simplified());
    }

    // The body byte for byte: five fields in their order, every value
    // percent-encoded, the system information as one line of JSON with its
    // keys in order, the code as a number and runs of blanks (in the link
    // too) as one.
    void bodyByteForByte()
    {
        usePlatformName(QStringLiteral("macos"));
        AppInfo::Instance()->setPyVersion(QStringLiteral("1.2"));
        ReportAnIssue dialog;
        const auto encoded = [](const QString &text) { return QUrl::toPercentEncoding(text); };
        const QByteArray os = encoded(QSysInfo::prettyProductName().simplified());
        const QByteArray product = encoded(AppInfo::Instance()->appName() + QStringLiteral(" macos ")
                                          + AppInfo::Instance()->appVersion());
        const QByteArray expected =
            "system_info=%7B%20%22ErrorCode%22%3A%20-404%2C%20%22Os%20Version%22%3A%20%22" + os
            + "%22%2C%20%22Product%22%3A%20%22" + product
            + "%22%2C%20%22Url%22%3A%20%22https%3A%2F%2Fv.example%2Fw%3Fv%3D1%26list%3DL%20x%22%20%7D"
              "&description=a%2Bb%20100%25%0Anext%20%C3%A9"
              "&email=%20me%40example.org"
              "&format=m4a"
              "&quality=-1";
        QByteArray body = "old";
        const QByteArray returned = dialog.reportUrlData(&body, -404, QStringLiteral("https://v.example/w?v=1&list=L   x"),
                                                         QStringLiteral("a+b 100%\nnext \u00e9"),
                                                         QStringLiteral(" me@example.org"), QStringLiteral("m4a"), -1);
        QCOMPARE(body, expected);
        QCOMPARE(returned, expected);
    }

    // Whatever the link, description and address hold arrives unchanged
    // at the server, field by field, and nothing is added by a value.
    void valuesArriveIntact_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("email");
        QString large;
        while (large.size() < 100 * 1024)
            large += QStringLiteral("a&b=c+d %e\u00e9\n");
        QTest::newRow("link and description with form characters")
            << "https://v.example/watch?v=a1&list=PL2&t=1=2" << "a+b 100% sure\nsecond line \u00e9"
            << "me+tag@example.org";
        QTest::newRow("a description that names other fields")
            << "https://v.example/a" << "x&email=evil@example.org&quality=9&system_info=" << "me@example.org";
        QTest::newRow("non-ASCII address and description")
            << "https://v.example/\u00fcber?q=\u65e5\u672c" << "\u65e5\u672c\u8a9e \u2713 \u2014 \u00fc"
            << "j\u00fcrgen@b\u00fccher.example";
        QTest::newRow("100 kB description") << "https://v.example/a" << large << "me@example.org";
        QTest::newRow("an address of one blank") << "https://v.example/a" << "" << " ";
    }

    void valuesArriveIntact()
    {
        QFETCH(QString, link);
        QFETCH(QString, description);
        QFETCH(QString, email);
        FeedbackServer feedback(HttpResponse::json(kRefused));
        Form form;
        form.dialog.setErrCodeAndUrl(500, link);
        form.dialog.setFormat(QStringLiteral("m4a"));
        form.dialog.setQuality(1080);
        form.submit(email, description);
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        QCOMPARE(feedback.reports().size(), 1);

        const QList<QPair<QString, QString>> fields = lastFields(feedback);
        QCOMPARE(names(fields), (QStringList{"system_info", "description", "email", "format", "quality"}));
        QCOMPARE(fields.at(1).second, description);
        QCOMPARE(fields.at(2).second, email);
        QCOMPARE(fields.at(3).second, QStringLiteral("m4a"));
        QCOMPARE(fields.at(4).second, QStringLiteral("1080"));
        QJsonParseError error;
        const QJsonDocument info = QJsonDocument::fromJson(fields.at(0).second.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(info.object().keys(), (QStringList{"ErrorCode", "Os Version", "Product", "Url"}));
        QCOMPARE(info.object().value("Url").toString(), link);
        QCOMPARE(info.object().value("ErrorCode").toVariant(), QVariant(500));
        QVERIFY(!fields.at(0).second.contains(QLatin1Char('\n')));
    }

    // Before the row's values arrive the code is the number 0.
    void codeZeroWithoutTheRowsValues()
    {
        FeedbackServer feedback(HttpResponse::json(kRefused));
        Form form;
        form.submit(QStringLiteral("me@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        const QString info = lastFields(feedback).value(0).second;
        QVERIFY2(info.startsWith(QStringLiteral("{ \"ErrorCode\": 0, \"Os Version\": ")), qPrintable(info));
        QVERIFY(info.endsWith(QStringLiteral(", \"Url\": \"\" }")));
    }

    // Only an empty field is refused, and then nothing is sent.
    void emptyAddressSendsNothing()
    {
        FeedbackServer feedback(HttpResponse::json(kAccepted));
        Form form;
        form.error->setText(QStringLiteral("old"));
        form.submit(QString(), QStringLiteral("it failed"));
        QCOMPARE(form.error->text(), QStringLiteral("Email can't be empty."));
        QVERIFY(form.editing());
        QTest::qWait(50);
        QCOMPARE(feedback.server.requests().size(), 0);

        // The next Submit starts with an empty error line.
        form.submit(QStringLiteral("me@example.org"));
        QCOMPARE(form.error->text(), QString());
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << 200 << kAccepted << false << true << "";
        QTest::newRow("another code") << 200 << kRefused << false << false << "";
        QTest::newRow("no code") << 200 << QByteArray(R"({"data":{}})") << false << false << "";
        QTest::newRow("code as a string") << 200 << QByteArray(R"({"code":"00000"})") << false << false << "";
        QTest::newRow("code of another case") << 200 << QByteArray(R"({"code":{"error":"0000O"}})") << false
                                              << false << "";
        QTest::newRow("HTTP 500") << 500 << kAccepted << false << false << kNetworkError;
        QTest::newRow("transfer broken") << 200 << kAccepted << true << false << kNetworkError;
        QTest::newRow("empty body") << 200 << QByteArray() << false << false << kNetworkError;
        QTest::newRow("blanks only") << 200 << QByteArray(" \r\n\t ") << false << false << kNetworkError;
        QTest::newRow("HTML page") << 200 << QByteArray("<html><body>Bad gateway</body></html>") << false << false
                                   << kNetworkError;
        QTest::newRow("JSON array") << 200 << QByteArray(R"([{"code":{"error":"00000"}}])") << false << false
                                    << kNetworkError;
        QTest::newRow("10 MB of text") << 200 << QByteArray(10 * 1024 * 1024, 'x') << false << false << kNetworkError;
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(bool, toast);
        QFETCH(QString, error);
        HttpResponse response = HttpResponse::json(body, status);
        response.dropConnection = drop;
        FeedbackServer feedback(response);
        Form form;
        SuccessToastWatch watch(&form.dialog);
        form.submit(QStringLiteral("me@example.org"), QStringLiteral("it failed"));
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        QCOMPARE(form.error->text(), error);
        QVERIFY(form.dialog.isVisible());
        QCOMPARE(form.email->text(), QStringLiteral("me@example.org"));
        QCOMPARE(form.description->toPlainText(), QStringLiteral("it failed"));
        if (!toast) {
            QTest::qWait(20);
            QCOMPARE(watch.texts(), QStringList());
            return;
        }
        QCOMPARE(watch.texts(), QStringList(QStringLiteral("Success")));
        const SuccessToastWatch::Toast shown = watch.toasts.first();
        QVERIFY(shown.modal);
        const QPoint centre = form.dialog.geometry().center();
        QVERIFY2(qAbs(shown.placed.center().x() - centre.x()) <= 1 && qAbs(shown.placed.center().y() - centre.y()) <= 1,
                 qPrintable(QStringLiteral("toast centre %1,%2, dialog centre %3,%4")
                                .arg(shown.placed.center().x()).arg(shown.placed.center().y())
                                .arg(centre.x()).arg(centre.y())));
    }

    // A report that went through leaves Submit working: a second one is
    // sent as a new request.
    void secondSubmitSendsAgain()
    {
        FeedbackServer feedback(HttpResponse::json(kAccepted));
        Form form;
        SuccessToastWatch watch(&form.dialog);
        form.submit(QStringLiteral("me@example.org"), QStringLiteral("first"));
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        QTest::mouseClick(form.submitBtn, Qt::LeftButton);
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        QCOMPARE(feedback.reports().size(), 2);
        QCOMPARE(watch.texts(), (QStringList{"Success", "Success"}));
    }

    // A feedback address that is no link sends nothing and goes back to
    // Editing with the network error line.
    void feedbackAddressNotALink_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("no scheme") << "127.0.0.1:1/backend";
        QTest::newRow("a blank inside") << "http://127.0.0.1:1/my backend";
    }

    void feedbackAddressNotALink()
    {
        QFETCH(QString, origin);
        FeedbackServer feedback(HttpResponse::json(kAccepted));
        Endpoints::setOrigin(Endpoints::Backend, origin);
        Form form;
        QVERIFY(form.dialog.reportUrl().startsWith(origin));
        form.submit(QStringLiteral("me@example.org"));
        QVERIFY(form.editing());
        QCOMPARE(form.error->text(), kNetworkError);
        QTest::qWait(50);
        QCOMPARE(feedback.server.requests().size(), 0);
    }

    // A language change translates the form again, refills the box (with
    // what is known by then) and empties the error line.
    void languageChangeRefills()
    {
        Form form;
        form.submit(QString());
        QVERIFY(!form.error->text().isEmpty());
        form.box->setText(QStringLiteral("stale"));
        ReportAnIssue::m_country = QStringLiteral("US");
        ReportAnIssue::m_city = QStringLiteral("Springfield");
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&form.dialog, &change);
        QCOMPARE(form.box->text(), form.dialog.reportData());
        QVERIFY(form.box->text().endsWith(QStringLiteral("\nCountry: US\nCity: Springfield")));
        QCOMPARE(form.error->text(), QString());
        QCOMPARE(form.dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"))->text(), QStringLiteral("Submit"));
    }

    // Closing the dialog while its report is on the way ends the request
    // with it; nothing reaches the freed form.
    void closedWhileSending()
    {
        HttpResponse silent;
        silent.neverAnswer = true;
        FeedbackServer feedback(silent);
        auto *form = new Form;
        form->submit(QStringLiteral("me@example.org"));
        QVERIFY(feedback.server.waitForRequests(devServerFeedbackPath(), 1, 10000));
        QVERIFY(form->sending());
        delete form;
        QTest::qWait(50);
    }

    // A feedback server that takes the report and never answers: the
    // request ends at its time limit, and the form goes back to editing
    // with the network error line, the report kept for another try.
    void silentServerEndsAtTheTimeLimit()
    {
        HttpResponse silent;
        silent.neverAnswer = true;
        FeedbackServer feedback(silent);
        ReportAnIssue::setReplyTimeoutMs(200);
        Form form;
        form.submit(QStringLiteral("me@example.org"), QStringLiteral("it failed"));
        // The report reaches the server before this thread's timers, the
        // limit among them, run again: the limit ends a request that was
        // sent, however long a busy machine took to send it.
        QVERIFY(holdTimersUntil([&] { return feedback.server.requestCount(devServerFeedbackPath()) >= 1; }, 60000));
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 60000);
        ReportAnIssue::setReplyTimeoutMs(10000);
        QCOMPARE(form.error->text(), kNetworkError);
        QCOMPARE(form.description->toPlainText(), QStringLiteral("it failed"));
        QTRY_COMPARE(feedback.server.openConnections(), 0);
    }

    // The development server takes a report, answers "00000" and writes the
    // decoded fields to its log.
    void developmentServerTakesTheReport()
    {
        TestHttpServer server;
        installFeedbackRoute(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        QCOMPARE(AppUrl::Instance()->addFeedback(), server.url() + devServerFeedbackPath());
        {
            QMutexLocker locker(&logMutex);
            logLines.clear();
        }
        previousHandler = qInstallMessageHandler(keepLogLine);
        Form form;
        SuccessToastWatch watch(&form.dialog);
        form.dialog.setErrCodeAndUrl(404, QStringLiteral("https://v.example/w?v=1&t=2"));
        form.submit(QStringLiteral("me@example.org"), QStringLiteral("a+b & c"));
        QTRY_VERIFY_WITH_TIMEOUT(form.editing(), 20000);
        qInstallMessageHandler(previousHandler);
        QCOMPARE(watch.texts(), QStringList(QStringLiteral("Success")));
        QCOMPARE(form.error->text(), QString());
        QMutexLocker locker(&logMutex);
        QVERIFY(logLines.contains(QStringLiteral("[devserver] feedback")));
        QVERIFY2(logLines.contains(QStringLiteral("   description: a+b & c")), qPrintable(logLines.join('\n')));
        QVERIFY(logLines.contains(QStringLiteral("   email: me@example.org")));
        QVERIFY(logLines.contains(QStringLiteral("   quality: 0")));
    }

    void cancelEndsTheModalRun()
    {
        ReportAnIssue dialog;
        QVERIFY(dialog.isModal());
        QTimer::singleShot(0, &dialog, [&dialog]() {
            dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    // A server that accepts and never answers: the look-up occupies no pool
    // thread (the application's end waits for those), and it ends, without
    // an answer, when its owner goes as the application object does at exit.
    void silentServerHoldsNothingAtQuit()
    {
        TestHttpServer server;
        QVERIFY(serveSilentLookUp(server));

        ReportAnIssue::getCityInfos();
        QVERIFY(server.waitForRequests(kIpInfoPath, 1, 10000));
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(lookUpRunning());

        auto *owner = new QObject;
        bool answered = false;
        requestCityInfo(owner, [&answered](const QString &, const QString &) { answered = true; });
        QVERIFY(server.waitForRequests(kIpInfoPath, 2, 10000));
        QElapsedTimer clock;
        clock.start();
        delete owner;
        QVERIFY(clock.elapsed() < 1000);
        QTest::qWait(50);
        QVERIFY(!answered);
        QCOMPARE(ReportAnIssue::m_city, QString());
    }

    // A quit ends the look-up a silent server holds while the application
    // object still exists: nothing of it waits for that object's end.
    // Last: the application announces its quit once.
    void quitEndsTheLookUp()
    {
        TestHttpServer server;
        QVERIFY(serveSilentLookUp(server));

        ReportAnIssue::getCityInfos();
        QVERIFY(server.waitForRequests(kIpInfoPath, 1, 10000));
        QVERIFY(lookUpRunning());
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!lookUpRunning());
        QCOMPARE(ReportAnIssue::m_city, QString());
    }
};

SONGVANE_TEST_MAIN(TestReportAnIssue)
#include "tst_reportanissue.moc"
