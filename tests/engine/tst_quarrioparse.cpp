// Parses, searches, suggestions and the other requests of the download
// library, against a loopback server.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/HlsPlaylist.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace {

const int kWait = 60000;

QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

bool isAscii(const QByteArray &text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

HttpResponse media(const QByteArray &body, const QByteArray &type)
{
    HttpResponse response = HttpResponse::text(200, body, type);
    response.acceptRanges = true;
    return response;
}

} // namespace

class TestQuarrioParse : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_media;
    std::unique_ptr<QuarrioTestRun> m_run;
    QByteArray m_song;
    QByteArray m_clip;

    QByteArray url(const QString &route) const { return (m_run->server.url() + route).toUtf8(); }

    // Waits for the answer of a request and returns its text.
    QByteArray answer(int id, QuarrioEvent::Kind kind)
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, kind), kWait); }();
        return rec().first(id, kind).text;
    }

    QByteArray parse(const QByteArray &link)
    {
        const int id = m_run->lib.f.parseUtubedlUrl(link.isNull() ? nullptr : link.constData(), "");
        const QByteArray text = answer(id, QuarrioEvent::Parse);
        if (rec().first(id, QuarrioEvent::Parse).a != 200)
            return QByteArray("wrong code");
        return text;
    }

    QStringList history()
    {
        const QByteArray text = answer(m_run->lib.f.associateHistory(), QuarrioEvent::History);
        QStringList entries;
        for (const QJsonValue &v : QJsonDocument::fromJson(text).array())
            entries << v.toString();
        return entries;
    }

    // Every request the library makes goes through our server as a proxy,
    // so a request to any site would show up in its log.
    void routeAllTrafficThroughServer()
    {
        const QByteArray proxy = "127.0.0.1:" + QByteArray::number(m_run->server.port());
        m_run->lib.f.setProxyServer(proxy.constData(), "");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioTestLibrary::path()), "the download library is not built");
        const QString song = m_media.filePath("song.mp3");
        const QString clip = m_media.filePath("clip.mp4");
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-b:a", "128k", "-metadata",
                           QString::fromUtf8("title=Caf\xc3\xa9"), "-metadata", "artist=Tester", song}));
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=1", "-f", "lavfi", "-i",
                           "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", clip}));
        m_song = readFile(song);
        m_clip = readFile(clip);
        QVERIFY(!m_song.isEmpty() && !m_clip.isEmpty());
    }

    void init()
    {
        m_run.reset(new QuarrioTestRun);
        QString error;
        QVERIFY2(m_run->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        m_run.reset();
    }

    void mp3LinkParses()
    {
        m_run->server.route("GET", "/song.mp3", media(m_song, "audio/mpeg"));
        const QByteArray text = parse(url("/song.mp3"));
        QVERIFY2(isAscii(text), text.constData());
        QVERIFY(text.contains("Caf\\u00e9"));

        const QJsonObject root = object(text);
        QCOMPARE(root["code"].toObject()["error"].toString(), QString("0000"));
        const QJsonObject data = root["data"].toObject();
        const QJsonArray audios = data["audios"].toArray();
        QCOMPARE(audios.size(), 1);
        QCOMPARE(data["videos"].toArray().size(), 0);
        const QJsonObject entry = audios.first().toObject();
        QCOMPARE(entry["formatNote"].toString(), QString("128k"));
        QCOMPARE(entry["ext"].toString(), QString("mp3"));
        QCOMPARE(entry["url"].toString(), QString::fromUtf8(url("/song.mp3")));
        QVERIFY(!entry["fileSize"].toString().isEmpty());
        QCOMPARE(data["info"].toObject()["duration"].toString(), QString("00:02"));
        QCOMPARE(data["meta"].toObject()["title"].toString(), QString::fromUtf8("Caf\xc3\xa9"));
        QCOMPARE(data["meta"].toObject()["artist"].toString(), QString("Tester"));
        QVERIFY(rec().events(0).size() <= 1);  // only the site table, no stray answers
    }

    void videoLinkParses()
    {
        m_run->server.route("GET", "/clip.mp4", media(m_clip, "video/mp4"));
        const QJsonObject root = object(parse(url("/clip.mp4")));
        QCOMPARE(root["code"].toObject()["error"].toString(), QString("0000"));
        const QJsonArray videos = root["data"].toObject()["videos"].toArray();
        QCOMPARE(videos.size(), 1);
        const QJsonObject entry = videos.first().toObject();
        QCOMPARE(entry["formatNote"].toString(), QString("240p"));
        QCOMPARE(entry["ext"].toString(), QString("mp4"));
        QCOMPARE(entry["audio_exist"].toBool(), true);
        QCOMPARE(entry["hd"].toBool(), false);
        QVERIFY(entry["standby_items"].isArray());
    }

    void serverRefusingHeadStillParses()
    {
        m_run->server.route("*", "/nohead.mp3", [this](const HttpRequest &request) {
            if (request.method == "HEAD")
                return HttpResponse::text(405, "");
            return media(m_song, "audio/mpeg");
        });
        const QJsonObject root = object(parse(url("/nohead.mp3")));
        QCOMPARE(root["code"].toObject()["error"].toString(), QString("0000"));
        QCOMPARE(root["data"].toObject()["audios"].toArray().size(), 1);
        QVERIFY(m_run->server.requestCount("/nohead.mp3") >= 2);
    }

    void notMediaFails_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("httpCode");
        QTest::addColumn<QString>("message");
        // A page goes to the site engine, which finds no media in it.
        QTest::newRow("web page") << "/page.html" << 0 << "Unsupported URL";
        QTest::newRow("missing file") << "/missing.mp3" << 404 << "PARSE URL ERROR";
        QTest::newRow("noise") << "/noise.bin" << 200 << "PARSE URL ERROR";
    }

    void notMediaFails()
    {
        QFETCH(QString, route);
        QFETCH(int, httpCode);
        QFETCH(QString, message);
        m_run->server.route("GET", "/page.html",
                        HttpResponse::text(200, "<html><body>Caf\xc3\xa9</body></html>", "text/html; charset=utf-8"));
        m_run->server.route("GET", "/noise.bin", media(QByteArray(200000, 'z'), "application/octet-stream"));
        const QByteArray text = parse(url(route));
        QVERIFY(isAscii(text));
        const QJsonObject code = object(text)["code"].toObject();
        QCOMPARE(code["error"].toString(), QString("3008"));
        QVERIFY2(code["msg"].toString().startsWith(message), qPrintable(code["msg"].toString()));
        QCOMPARE(code["http_code"].toInt(), httpCode);
        QCOMPARE(code["source_url"].toString(), QString::fromUtf8(url(route)));
        QVERIFY(m_run->server.requestCount(route) >= 1);
    }

    // A body that is a playlist is no media: libavformat opens nothing it
    // names, neither an address (with a client of its own, outside the
    // library's proxy and headers) nor a local file.
    void playlistBodyIsNoMedia()
    {
        m_run->server.route("GET", "/segment.mp3", media(m_song, "audio/mpeg"));
        const QByteArray playlist = hlsPlaylist({QString::fromUtf8(url("/segment.mp3")), m_media.filePath("song.mp3")});
        m_run->server.route("GET", "/list.mp3", media(playlist, "audio/mpeg"));
        const QJsonObject code = object(parse(url("/list.mp3")))["code"].toObject();
        QCOMPARE(code["error"].toString(), QString("3008"));
        QCOMPARE(code["http_code"].toInt(), 200);
        QVERIFY(m_run->server.requestCount("/list.mp3") >= 1);
        QCOMPARE(m_run->server.requestCount("/segment.mp3"), 0);
    }

    void linksThatNeedNoNetwork_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::newRow("file link") << QByteArray("file:///etc/hostname");
        QTest::newRow("ftp link") << QByteArray("ftp://127.0.0.1/a.mp3");
        QTest::newRow("garbage") << QByteArray("not a link at all");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("null") << QByteArray();
    }

    void linksThatNeedNoNetwork()
    {
        QFETCH(QByteArray, link);
        routeAllTrafficThroughServer();
        const QByteArray text = parse(link);
        QCOMPARE(object(text)["code"].toObject()["error"].toString(), QString("3008"));
        const int searchId = m_run->lib.f.search(link.isNull() ? nullptr : link.constData(), "a=b");
        QCOMPARE(object(answer(searchId, QuarrioEvent::Search))["code"].toObject()["error"].toString(),
                 QString("3008"));
        QCOMPARE(m_run->server.requests().size(), 0);
    }

    // A site link is read from the sites origin (this server) through the
    // proxy, never from the site itself; a page the origin does not know
    // is unavailable.
    void siteLinksGoToTheSitesOrigin()
    {
        routeAllTrafficThroughServer();
        const int id = m_run->lib.f.search("https://www.youtube.com/results?search_query=test", "");
        const QJsonObject root = object(answer(id, QuarrioEvent::Search));
        QCOMPARE(rec().first(id, QuarrioEvent::Search).a, 200LL);
        QCOMPARE(root["code"].toObject()["error"].toString(), QString("10005"));
        QCOMPARE(root["code"].toObject()["source_url"].toString(),
                 QString("https://www.youtube.com/results?search_query=test"));
        const QList<HttpRequest> requests = m_run->server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, (m_run->sitesOrigin() + "/www.youtube.com/results?search_query=test").toUtf8());
    }

    // A media link searched is answered as one clip.
    void searchOfAMediaLink()
    {
        m_run->server.route("GET", "/song.mp3", media(m_song, "audio/mpeg"));
        const int id = m_run->lib.f.search(url("/song.mp3").constData(), "");
        const QJsonObject root = object(answer(id, QuarrioEvent::Search));
        QCOMPARE(root["code"].toObject()["error"].toString(), QString("0000"));
        const QJsonObject data = root["data"].toObject();
        QCOMPARE(data["items"].toArray().size(), 0);
        QCOMPARE(data["is_next_page"].toBool(), false);
        QCOMPARE(data["audios"].toArray().size(), 1);
        QCOMPARE(data["info"].toObject()["title"].toString(), QString::fromUtf8("Caf\xc3\xa9"));
    }

    void parseForDownloadAnswersWithRequest()
    {
        m_run->server.route("GET", "/song.mp3", media(m_song, "audio/mpeg"));
        const QByteArray link = url("/song.mp3");
        const int id = m_run->lib.f.parseUrl(1, link.constData(), 0, "", "", "/music/", "", 0, "57");
        const QByteArray text = answer(id, QuarrioEvent::Remote);
        QCOMPARE(rec().first(id, QuarrioEvent::Remote).a, 200LL);
        QVERIFY(isAscii(text));
        const QJsonObject request = object(text);
        QCOMPARE(request["param"].toString(), QString("57"));
        QCOMPARE(request["ext"].toString(), QString("mp3"));
        QCOMPARE(request["type"].toString(), QString("audio"));
        QCOMPARE(request["saveLocation"].toString(), QString("/music/"));
        QCOMPARE(request["name"].toString(), QString::fromUtf8("Caf\xc3\xa9"));
        QCOMPARE(request["totalSize"].toInt(), m_song.size());
        QCOMPARE(request["downloadUrl"].toString(), QString::fromUtf8(link));
        const QJsonObject info = request["downloadInfo"].toObject();
        QCOMPARE(info["bit"].toInt(), 1);
        QCOMPARE(info["audio"].toObject()["link"].toString(), QString::fromUtf8(link));
        QCOMPARE(info["audio"].toObject()["quality"].toInt(), 128);
        QCOMPARE(info["meta"].toObject()["artist"].toString(), QString("Tester"));
    }

    void batchLinkAnswersWithItsRow()
    {
        m_run->server.route("GET", "/clip.mp4", media(m_clip, "video/mp4"));
        m_run->server.route("GET", "/page.html", HttpResponse::text(200, "<html></html>", "text/html"));
        const QByteArray video = url("/clip.mp4") + "\"quality*720\"type*video\"subtitleLan*\"param*57";
        const QByteArray sound = url("/clip.mp4") + "\"quality*320k\"type*audio\"subtitleLan*en\"param*58";
        const QByteArray page = url("/page.html") + "\"quality*128k\"type*audio\"subtitleLan*\"param*59";
        const int videoId = m_run->lib.f.requestFromRemoteWwebServer(video.constData(), "");
        const int soundId = m_run->lib.f.requestFromRemoteWwebServer(sound.constData(), "");
        const int pageId = m_run->lib.f.requestFromRemoteWwebServer(page.constData(), "");

        const QJsonObject v = object(answer(videoId, QuarrioEvent::Remote));
        QCOMPARE(v["param"].toString(), QString("57"));
        QCOMPARE(v["downloadInfo"].toObject()["bit"].toInt(), 2);
        QCOMPARE(v["downloadInfo"].toObject()["video"].toObject()["quality"].toInt(), 240);
        QCOMPARE(v["downloadUrl"].toString(), QString::fromUtf8(url("/clip.mp4")));

        const QJsonObject s = object(answer(soundId, QuarrioEvent::Remote));
        QCOMPARE(s["param"].toString(), QString("58"));
        QCOMPARE(s["ext"].toString(), QString("mp3"));
        QCOMPARE(s["downloadInfo"].toObject()["audio"].toObject()["quality"].toInt(), 320);

        const QJsonObject p = object(answer(pageId, QuarrioEvent::Remote));
        QCOMPARE(p["param"].toString(), QString("59"));
        QCOMPARE(p["ext"].toString(), QString(""));
        QCOMPARE(p["downloadInfo"].toObject()["code"].toObject()["error"].toString(), QString("3008"));
    }

    void callIdsAreSharedAndStartAtTwo()
    {
        const int first = m_run->lib.f.associate("a");
        QCOMPARE(first, 2);
        QList<int> ids{first};
        ids << m_run->lib.f.search("https://www.youtube.com/results?search_query=x", "");
        ids << m_run->lib.f.parseUtubedlUrl("not a link", "");
        ids << m_run->lib.f.downloadFile("not a link", "", 0, 0, 0, "");
        ids << m_run->lib.f.associateHistory();
        ids << m_run->lib.f.convertSubtitleToLyrics("/nonexistent.srt");
        ids << m_run->lib.f.parseUrl(2, "not a link", 0, "", "", "", "", 0, "1");
        for (int i = 1; i < ids.size(); ++i)
            QCOMPARE(ids.at(i), ids.at(i - 1) + 1);
        for (int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(!rec().events(id).isEmpty(), kWait);
        for (const QuarrioEvent &e : rec().all())
            QVERIFY(!e.onTestThread);
    }

    void slowParsesRunSideBySide()
    {
        // A thread left idle by an earlier answer must not make a batch of
        // parses wait for each other: every probe reaches the server before
        // the first answer comes back.
        QCOMPARE(answer(m_run->lib.f.associate("x"), QuarrioEvent::Associate), QByteArray("[]"));
        HttpResponse slow = HttpResponse::text(404, "gone");
        slow.delayMs = 1500;
        m_run->server.route("*", "/slow.mp3", slow);
        std::atomic<int> probesAtFirstAnswer{-1};
        TestHttpServer *server = &m_run->server;
        const auto unhook = qScopeGuard([] { rec().setHook({}); });
        rec().setHook([&probesAtFirstAnswer, server](const QuarrioEvent &e) {
            int unset = -1;
            if (e.kind == QuarrioEvent::Parse)
                probesAtFirstAnswer.compare_exchange_strong(unset, server->requestCount("/slow.mp3"));
        });
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids << m_run->lib.f.parseUtubedlUrl(url("/slow.mp3").constData(), "");
        for (int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Parse), kWait);
        QCOMPARE(probesAtFirstAnswer.load(), 3);
    }

    void suggestionsAndHistory()
    {
        QCOMPARE(answer(m_run->lib.f.associate("caf"), QuarrioEvent::Associate), QByteArray("[]"));
        QVERIFY(history().isEmpty());
        m_run->lib.f.saveAssociateHistory("a");
        m_run->lib.f.saveAssociateHistory("b");
        m_run->lib.f.saveAssociateHistory("a");
        m_run->lib.f.saveAssociateHistory("");
        m_run->lib.f.saveAssociateHistory(nullptr);
        m_run->lib.f.saveAssociateHistory("Caf\xc3\xa9");
        QCOMPARE(history(), QStringList({QString::fromUtf8("Caf\xc3\xa9"), "a", "b"}));
        m_run->lib.f.eraseAssociateHistory("b");
        m_run->lib.f.eraseAssociateHistory(QByteArray("Caf\xc3\xa9").constData());
        m_run->lib.f.eraseAssociateHistory("never saved");
        m_run->lib.f.eraseAssociateHistory(nullptr);
        QCOMPARE(history(), QStringList({"a"}));

        // A new run of the library reads the history back.
        QVERIFY(m_run->lib.load(m_run->dir.filePath("data")));
        rec().clear();
        QCOMPARE(history(), QStringList({"a"}));
        // Where the application's "clear" reads it.
        QVERIFY(QFile::exists(m_run->dir.filePath("data/.link/results/history.txt")));
        const QStringList folder =
            QDir(m_run->dir.filePath("data/.link/results")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(folder, QStringList({"history.txt"}));  // no temporary files left behind
        QCOMPARE(QDir(m_run->dir.filePath("data/quarrio")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"sites-origin"}));
    }

    void siteTableIsAnnouncedOnce()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!rec().events(0).isEmpty(), kWait);
        m_run->lib.f.checkUpdateYoutbueDl(QByteArray(m_run->dir.filePath("data").toLocal8Bit() + "\"x").constData());
        QTest::qWait(300);
        const QList<QuarrioEvent> events = rec().events(0);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().kind, QuarrioEvent::Sites);
        // [[site name, log-in page], ...]
        const QJsonArray table = QJsonDocument::fromJson(events.first().text).array();
        QVERIFY(table.contains(QJsonArray({"youtube", "https://accounts.google.com/ServiceLogin?service=youtube"
                                                      "&continue=https%3A%2F%2Fwww.youtube.com%2F"})));
        for (const QJsonValue &pair : table)
            QCOMPARE(pair.toArray().size(), 2);
    }

    void mediaDuration_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seconds");
        QTest::newRow("mp3") << "song.mp3" << 2;
        QTest::newRow("video") << "clip.mp4" << 1;
        QTest::newRow("text") << "notes.txt" << 0;
        QTest::newRow("playlist naming the mp3") << "list.mp3" << 0;
        QTest::newRow("missing") << "missing.mp3" << 0;
        QTest::newRow("empty path") << QString() << 0;
    }

    void mediaDuration()
    {
        QFETCH(QString, file);
        QFETCH(int, seconds);
        QFile notes(m_media.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("just some words\n");
        notes.close();
        QVERIFY(writeFile(m_media.filePath("list.mp3"), hlsPlaylist({m_media.filePath("song.mp3")})));
        const QByteArray path = file.isEmpty() ? QByteArray() : m_media.filePath(file).toLocal8Bit();
        QCOMPARE(m_run->lib.f.getMediaDuration(path.constData()), seconds);
        QCOMPARE(m_run->lib.f.getMediaDuration(nullptr), 0);
    }

    void linkQueries_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("supported");
        QTest::newRow("mp3 link") << QByteArray("https://cdn.example/a/song.mp3") << true;
        QTest::newRow("mp4 link") << QByteArray("http://127.0.0.1/v.MP4?sig=1") << true;
        QTest::newRow("page") << QByteArray("https://example.org/index.html") << false;
        QTest::newRow("video platform") << QByteArray("https://www.youtube.com/watch?v=x") << true;
        QTest::newRow("file link") << QByteArray("file:///tmp/a.mp3") << false;
        QTest::newRow("null") << QByteArray() << false;
    }

    void linkQueries()
    {
        QFETCH(QByteArray, link);
        QFETCH(bool, supported);
        const char *text = link.isNull() ? nullptr : link.constData();
        QCOMPARE(m_run->lib.f.isUrlInSupportedSites(text) != 0, supported);
        QCOMPARE(m_run->lib.f.isSearchlistUrl(text), 0);
        QCOMPARE(m_run->lib.f.isSearchMixedUlr(text), 0);
        QCOMPARE(m_run->lib.f.isLoginCookiesTagMatched(text, "SID"), 0);  // a link is no site domain
        char buffer[4096];
        buffer[0] = 'x';
        m_run->lib.f.rsaEncrypt(text, buffer);
        QCOMPARE(buffer[0], '\0');
        m_run->lib.f.unzipfile(text);
        m_run->lib.f.clearBatchParse();
        m_run->lib.f.setHightSpeedDownload(12345, 1);
    }

    void downloadThroughProxy()
    {
        m_run->server.setFallback([](const HttpRequest &) {
            return HttpResponse::text(200, "through the proxy", "application/octet-stream");
        });
        const QByteArray proxy = "127.0.0.1:" + QByteArray::number(m_run->server.port());
        m_run->lib.f.setProxyServer(proxy.constData(), "user:secret");
        const QString target = m_run->dir.filePath("proxied.bin");
        // Port 1 is closed: only the proxy can answer.
        const int id = m_run->lib.f.downloadFile("http://127.0.0.1:1/via-proxy.bin", target.toLocal8Bit().constData(),
                                            0, 0, 0, "");
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QCOMPARE(readFile(target), QByteArray("through the proxy"));
        const QList<HttpRequest> requests = m_run->server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, QByteArray("http://127.0.0.1:1/via-proxy.bin"));
        QCOMPARE(requests.first().header("proxy-authorization"), "Basic " + QByteArray("user:secret").toBase64());
    }
};

SONGVANE_TEST_MAIN(TestQuarrioParse)
#include "tst_quarrioparse.moc"
