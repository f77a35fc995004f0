#include "core/Endpoints.h"
#include "downloads/ReportAnIssue.h"
#include "tests/support/TestEnvironment.h"
#include "core/SystemHelpers.h"
#include "tests/support/TestHttpServer.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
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
} // namespace

class TestReportAnIssue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ReportAnIssue::m_city.clear();
        ReportAnIssue::m_country.clear();
    }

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
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("GET", kIpInfoPath, silent);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());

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
};

SONGVANE_TEST_MAIN(TestReportAnIssue)
#include "tst_reportanissue.moc"
