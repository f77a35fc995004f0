// The download model's services that reach outside the task model: source
// links, the large-download tip and the download record.
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/engine/ProductConfiguration.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrl>

namespace {

// A fixed second count, installed as the model's clock, so the day limits below can be tested to
// the exact second whenever the test runs.
const qint64 kNow = 1700000000;

} // namespace

// The tests share one DataManage instance from initTestCase to cleanupTestCase. Each sets up the
// configuration, row or origin it needs, calls the model, and then reads the outcome from a signal
// spy, the clipboard or a local HTTP server.
class TestDataManageNotices : public QObject
{
    Q_OBJECT

private:
    // Borrowed from the singleton. DeleteInstance ends the object, so the pointer must not be used
    // after cleanupTestCase.
    DataManage *m_model = nullptr;

private slots:
    void initTestCase()
    {
        m_model = DataManage::Instance();
        m_model->setClock([] { return kNow; });
    }

    void cleanupTestCase() { DataManage::DeleteInstance(); }

    void largeDownloadTipAtMostOnceADay_data()
    {
        QTest::addColumn<qint64>("lastShown");
        QTest::addColumn<bool>("shown");

        // A stored time of 0 needs no special case: kNow - 0 is far more than a day.
        QTest::newRow("never shown") << qint64(0) << true;
        // The limit itself still counts as the same day: a difference of 86400 seconds shows
        // nothing, 86401 shows the tip.
        QTest::newRow("exactly a day ago") << kNow - 86400 << false;
        QTest::newRow("a day and a second ago") << kNow - 86401 << true;
        QTest::newRow("an hour ago") << kNow - 3600 << false;
    }

    void largeDownloadTipAtMostOnceADay()
    {
        QFETCH(qint64, lastShown);
        QFETCH(bool, shown);

        Config::Instance()->setLargeDownloadTipTime(lastShown);
        QSignalSpy tip(m_model, &DataManage::sShowLargeDownloadTip);
        m_model->bulkDownloadWarning();
        QCOMPARE(tip.count(), shown ? 1 : 0);
        // The time is stored only when the tip is shown. If a suppressed call also stored it,
        // frequent bulk downloads would keep pushing the next tip away.
        QCOMPARE(qint64(Config::Instance()->getLargeDownloadTipTime()), shown ? kNow : lastShown);
        if (shown) {
            QCOMPARE(tip.at(0).at(0).toBool(), true);
            // Not again the same day.
            m_model->bulkDownloadWarning();
            QCOMPARE(tip.count(), 1);
        }
    }

    void sourceLinks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("link");

        QTest::newRow("plain") << QStringLiteral("https://page.example/watch?v=1")
                               << QStringLiteral("https://page.example/watch?v=1");
        // The link ends before the first double quote; the quality, type and subtitle fields after
        // it must not reach the browser or the clipboard.
        QTest::newRow("batch parser link")
            << QStringLiteral("https://page.example/v\"quality*128\"type*audio\"subtitleLan*\"param*")
            << QStringLiteral("https://page.example/v");
    }

    void sourceLinks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, link);

        // Static because this slot runs once for each data row against the same database: the rows
        // get ids 901 and 902 and do not collide.
        static int rowId = 900;
        ++rowId;
        QVERIFY(LibraryFixtures::insertRow(
            *Database::Instance(),
            LibraryFixtures::musicRow(rowId, QStringLiteral("Linked"),
                                      {{QStringLiteral("sourceUrl"), stored}})));

        QSignalSpy view(m_model, &DataManage::sViewSourceLink);
        m_model->viewSourceLink(rowId);
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.at(0).at(0).toString(), link);
        QCOMPARE(view.at(0).at(1).toBool(), false);

        // Emptied first, so that a link found afterwards can only come from copySourceLink.
        QGuiApplication::clipboard()->clear();
        m_model->copySourceLink(rowId);
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        // A row that is not there: nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        m_model->viewSourceLink(-3);
        m_model->copySourceLink(-3);
        QCOMPARE(view.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

        // browseUrl reports through the same signal as viewSourceLink, which is why the one spy
        // goes from 1 to 2.
        m_model->browseUrl(QStringLiteral("https://page.example/other"));
        QCOMPARE(view.count(), 2);
        QCOMPARE(view.at(1).at(0).toString(), QStringLiteral("https://page.example/other"));
    }

    void downloadRecordReachesTheBackend()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());

        setProductName(QStringLiteral("Songvane"));

        m_model->getDownloadRecordData(QStringLiteral("320"));
        // Waiting first matters: the request arrives asynchronously, and at(0) on an empty list
        // would abort the test.
        QVERIFY(server.waitForRequests(QStringLiteral("/backend")));
        const HttpRequest request = server.requests(QStringLiteral("/backend")).at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        // The body is compared byte for byte, so the order of the fields counts. The system text
        // differs between machines and is therefore computed, percent-encoded as in a form.
        const QByteArray expected = "product=Songvane&quality=320&system="
            + QUrl::toPercentEncoding(os_version()) + "&application=3.2.1";
        QCOMPARE(request.body, expected);

        // The development server takes it with an empty object.
        QNetworkAccessManager network;
        QNetworkRequest post(QUrl(server.url() + QStringLiteral("/backend")));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply *answer = network.post(post, expected);
        QTRY_VERIFY(answer->isFinished());
        QCOMPARE(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(answer->readAll(), QByteArray("{}"));
        delete answer;

        // No valid address: nothing is sent.
        server.clearRequests();
        // The requests were cleared just before, as the two posts above would otherwise be counted
        // in the check for 0.
        Endpoints::setOrigin(Endpoints::Backend, QStringLiteral("not an address"));
        m_model->getDownloadRecordData(QStringLiteral("128"));
        // There is no event to wait for when nothing is sent, so a fixed time is given in which a
        // wrong request would show up.
        QTest::qWait(200);
        QCOMPARE(server.requests().size(), 0);
        // The origins are shared by the whole process; without the reset later tests would keep
        // the invalid address.
        Endpoints::reset();
    }

    void smallForwarders()
    {
        QSignalSpy adult(m_model, &DataManage::sBrowseAdultPage);
        QSignalSpy list(m_model, &DataManage::sSearchPlaylistUrl);
        m_model->browseAdultPage();
        m_model->searchPlaylistUrl(QStringLiteral("https://page.example/list"));
        QCOMPARE(adult.count(), 1);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(0).at(0).toString(), QStringLiteral("https://page.example/list"));
    }
};

SONGVANE_TEST_MAIN(TestDataManageNotices)
#include "tst_datamanagenotices.moc"
