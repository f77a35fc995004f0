#include "core/Endpoints.h"
#include "downloads/ReportAnIssue.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QThreadPool>

namespace {
const QString kIpInfoPath = QStringLiteral("/ipinfo/json");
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

    // The look-up runs on the pool; the caller is not held up and the two
    // strings fill in once the answer is back in the GUI thread.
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
        QVERIFY(QThreadPool::globalInstance()->waitForDone(15000));
        QCoreApplication::processEvents();
        QCOMPARE(ReportAnIssue::m_city, QString());
        QCOMPARE(ReportAnIssue::m_country, QString());
    }
};

SONGVANE_TEST_MAIN(TestReportAnIssue)
#include "tst_reportanissue.moc"
