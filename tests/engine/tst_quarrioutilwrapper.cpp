// The wrapper against a function table of the test's own: what it sends to
// the library and what it makes of the library's callbacks.
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

namespace {

struct FakeLibrary
{
    int nextId = 2;
    int downloadCalls = 0;
    QByteArray lastUrl;
    QByteArray lastPath;
    int lastKinds = -1;
    int lastQuality = 0;
    QByteArray searchlistAnswerFor;
    QByteArray proxyServer;
    QByteArray proxyCredentials;
    QByteArray checkPaths;
    int terminations = 0;
    QuarrioDownloadingCallback downloading = nullptr;
    QuarrioDownloadBeginCallback begin = nullptr;
    QuarrioDownloadDoneCallback done = nullptr;
    QuarrioDownloadOperateStateCallback state = nullptr;
    int registrations = 0;
};

FakeLibrary fake;

QuarrioFunctions fakeTable()
{
    QuarrioFunctions f;
    f.setDownloadingCallback = [](QuarrioDownloadingCallback cb) { fake.downloading = cb; ++fake.registrations; };
    f.setDownloadBeginCallback = [](QuarrioDownloadBeginCallback cb) { fake.begin = cb; ++fake.registrations; };
    f.setDownloadDoneCallback = [](QuarrioDownloadDoneCallback cb) { fake.done = cb; ++fake.registrations; };
    f.setDownloadOperateStateCallback = [](QuarrioDownloadOperateStateCallback cb) { fake.state = cb; ++fake.registrations; };
    f.setParseUtubedlUrlCallback = [](QuarrioParseUtubedlUrlCallback) { ++fake.registrations; };
    f.setRequestFromRemoteWwebServerCallback = [](QuarrioRequestFromRemoteWwebServerCallback) { ++fake.registrations; };
    f.setSearchResultCallback = [](QuarrioSearchResultCallback) { ++fake.registrations; };
    f.setAssociateCallback = [](QuarrioAssociateCallback) { ++fake.registrations; };
    f.setAssociateHistoryCallback = [](QuarrioAssociateHistoryCallback) { ++fake.registrations; };
    f.setPerformRemoteUrlCallback = [](QuarrioPerformRemoteUrlCallback) { ++fake.registrations; };
    f.setConvertProgressCallback = [](QuarrioConvertProgressCallback) { ++fake.registrations; };
    f.setConvertSubtitleToLyricsCallback = [](QuarrioConvertSubtitleToLyricsCallback) { ++fake.registrations; };
    f.setConvertVideoToMp3Callback = [](QuarrioConvertVideoToMp3Callback) { ++fake.registrations; };
    f.setSitesLoginUrlInfoCallback = [](QuarrioSitesLoginUrlInfoCallback) { ++fake.registrations; };
    f.downloadFile = [](const char *url, const char *path, int, int kinds, int quality, const char *) {
        ++fake.downloadCalls;
        fake.lastUrl = url;
        fake.lastPath = path;
        fake.lastKinds = kinds;
        fake.lastQuality = quality;
        return fake.nextId++;
    };
    f.isSearchlistUrl = [](const char *url) { return QByteArray(url) == fake.searchlistAnswerFor ? 1 : 0; };
    f.isSearchMixedUlr = [](const char *url) { return QByteArray(url).contains("list=") ? 1 : 0; };
    f.setProxyServer = [](const char *server, const char *credentials) {
        fake.proxyServer = server;
        fake.proxyCredentials = credentials;
    };
    f.checkUpdateYoutbueDl = [](const char *paths) { fake.checkPaths = paths; };
    f.terminationAll = [] { ++fake.terminations; };
    return f;
}

} // namespace

class TestQuarrioutilWrapper : public QObject
{
    Q_OBJECT

private:
    QuarrioFunctions m_table;
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void init()
    {
        fake = FakeLibrary();
        m_table = fakeTable();
        Quarrioutil::setLibraryFunctions(&m_table);
        m_wrapper = new Quarrioutil;
    }

    void cleanup()
    {
        delete m_wrapper;
        m_wrapper = nullptr;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void constructionRecordsInstanceAndRegistersCallbacks()
    {
        QCOMPARE(Quarrioutil::Instance(), m_wrapper);
        QVERIFY(m_wrapper->isLibraryLoaded());
        QCOMPARE(fake.registrations, 14);
        QVERIFY(fake.begin && fake.done && fake.downloading && fake.state);
    }

    void destroyedWrapperIsNoLongerTheInstance()
    {
        delete m_wrapper;
        m_wrapper = nullptr;
        QCOMPARE(Quarrioutil::Instance(), nullptr);
        // A late callback from the library finds no wrapper and does nothing.
        fake.begin(5, 200, 10);
    }

    void downloadUrlCut_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "http://h/a.mp3" << "http://h/a.mp3";
        QTest::newRow("quality suffix") << "http://h/a.m4a&xmlink_quality=128" << "http://h/a.m4a";
        QTest::newRow("marker at start is kept") << "&xmlink_quality=128" << "&xmlink_quality=128";
        QTest::newRow("cut before the last marker")
            << "http://h/v&xmlink_quality=1;http://h/a&xmlink_quality=160"
            << "http://h/v&xmlink_quality=1;http://h/a";
    }

    void downloadUrlCut()
    {
        QFETCH(QString, url);
        QFETCH(QString, sent);
        const int id = m_wrapper->DownloadFile(url, "/tmp/target.mp3", "", false, 1, 128);
        QCOMPARE(id, 2);
        QCOMPARE(QString::fromLocal8Bit(fake.lastUrl), sent);
        QCOMPARE(fake.lastPath, QByteArray("/tmp/target.mp3"));
        QCOMPARE(fake.lastKinds, 1);
        QCOMPARE(fake.lastQuality, 128);
    }

    void callIdsPassThrough()
    {
        fake.nextId = 41;
        QCOMPARE(m_wrapper->DownloadFile("http://h/a", "/tmp/a", "", false, 0, 0), 41);
        QCOMPARE(m_wrapper->DownloadFile("http://h/a", "/tmp/a", "", false, 0, 0), 42);
        QCOMPARE(fake.downloadCalls, 2);
    }

    void longPathIsPassedWhole()
    {
        const QString path = "/tmp/" + QString(3000, QLatin1Char('x')) + ".mp3";
        m_wrapper->DownloadFile("http://h/a", path, "", false, 1, 0);
        QCOMPARE(QString::fromLocal8Bit(fake.lastPath), path);
    }

    void qualityMinusTwoReusesRunningDownload()
    {
        const QString favicon = "http://h/favicon.ico";
        const int first = m_wrapper->DownloadFile(favicon, "/tmp/f1.ico", "", false, 0, -2);
        const int second = m_wrapper->DownloadFile(favicon, "/tmp/f2.ico", "", false, 0, -2);
        QCOMPARE(second, first);
        QCOMPARE(fake.downloadCalls, 1);

        // Other qualities never reuse, and another url starts its own download.
        QVERIFY(m_wrapper->DownloadFile(favicon, "/tmp/f3.ico", "", false, 0, 0) != first);
        QVERIFY(m_wrapper->DownloadFile("http://h/other.ico", "/tmp/f4.ico", "", false, 0, -2) != first);
        QCOMPARE(fake.downloadCalls, 3);
    }

    void beginCodes_data()
    {
        QTest::addColumn<int>("libraryCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("live");
        QTest::newRow("200") << 200 << 200 << false;
        QTest::newRow("live 200") << 10200 << 200 << true;
        QTest::newRow("403") << 403 << 403 << false;
        QTest::newRow("10000 is not live") << 10000 << 10000 << false;
        QTest::newRow("transfer error") << 7 << 7 << false;
    }

    void beginCodes()
    {
        QFETCH(int, libraryCode);
        QFETCH(int, code);
        QFETCH(bool, live);
        QSignalSpy spy(m_wrapper, &Quarrioutil::sDownloadBegin);
        fake.begin(9, libraryCode, 5000);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 9);
        QCOMPARE(spy.at(0).at(1).toInt(), code);
        QCOMPARE(spy.at(0).at(2).toLongLong(), 5000LL);
        QCOMPARE(spy.at(0).at(3).toBool(), live);
    }

    void threadBits_data()
    {
        QTest::addColumn<int>("threadIdx");
        QTest::addColumn<int>("bits");
        QTest::newRow("whole file") << -1 << 0;
        QTest::newRow("thread 0") << 0 << 0;
        QTest::newRow("thread 3") << 3 << 8;
        QTest::newRow("shift modulo 32") << 33 << 2;
    }

    void threadBits()
    {
        QFETCH(int, threadIdx);
        QFETCH(int, bits);
        QSignalSpy spy(m_wrapper, &Quarrioutil::sDownloading);
        fake.downloading(4, threadIdx, 1000, 500, 250, 77);
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> args = spy.at(0);
        QCOMPARE(args.at(0).toInt(), 4);
        QCOMPARE(args.at(1).toInt(), bits);
        QCOMPARE(args.at(2).toInt(), threadIdx);
        QCOMPARE(args.at(3).toLongLong(), 1000LL);
        QCOMPARE(args.at(4).toLongLong(), 500LL);
        QCOMPARE(args.at(5).toLongLong(), 250LL);
        QCOMPARE(args.at(6).toInt(), 77);
    }

    void doneAndStatePassThrough()
    {
        QSignalSpy done(m_wrapper, &Quarrioutil::sDownloadDone);
        QSignalSpy state(m_wrapper, &Quarrioutil::sDownloadOperateState);
        fake.state(6, 64);
        fake.done(6, -1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(1).toInt(), 64);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(1).toInt(), -1);
    }

    void queriesAndSettingsReachTheLibrary()
    {
        fake.searchlistAnswerFor = "http://h/list?q=Caf\xc3\xa9";
        QVERIFY(m_wrapper->IsSearchlistUrl(QString::fromUtf8("http://h/list?q=Caf\xc3\xa9")));
        QVERIFY(!m_wrapper->IsSearchlistUrl("http://h/other"));
        QVERIFY(m_wrapper->IsSearchMixedUlr("http://h/watch?v=1&list=2"));
        QVERIFY(!m_wrapper->IsSearchMixedUlr("http://h/watch?v=1"));

        m_wrapper->SetProxyServer("socks5h://127.0.0.1:1080", "user:secret");
        QCOMPARE(fake.proxyServer, QByteArray("socks5h://127.0.0.1:1080"));
        QCOMPARE(fake.proxyCredentials, QByteArray("user:secret"));

        m_wrapper->CheckUpdateYoutbueDl("/data\"/app/../Resources/python3.zip");
        QCOMPARE(fake.checkPaths, QByteArray("/data\"/app/../Resources/python3.zip"));
        m_wrapper->TerminationAll();
        QCOMPARE(fake.terminations, 1);
    }

    void missingFunctionsAreSafeNoOps()
    {
        delete m_wrapper;
        QuarrioFunctions empty;
        Quarrioutil::setLibraryFunctions(&empty);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download library function missing"));
        m_wrapper = new Quarrioutil;
        QCOMPARE(m_wrapper->DownloadFile("http://h/a", "/tmp/a", "", false, 0, 0), 0);
        QVERIFY(!m_wrapper->IsSearchlistUrl("http://h/a"));
        QVERIFY(!m_wrapper->IsSearchMixedUlr("http://h/a"));
        m_wrapper->SetProxyServer("h:1", "");
        m_wrapper->CheckUpdateYoutbueDl("x");
        m_wrapper->TerminationAll();
    }
};

SONGVANE_TEST_MAIN(TestQuarrioutilWrapper)
#include "tst_quarrioutilwrapper.moc"
