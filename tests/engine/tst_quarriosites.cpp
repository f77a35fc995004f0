// Site pages read by the download library through the real site engine
// (yt-dlp), from the development server's sample site on a loopback test
// server: clips, downloads of their formats, keyword searches, lists and
// their pages, live recordings, suggestions, the quick queries and the
// failures callers act on.
#include "engine/quarrio/JsonValue.h"
#include "engine/quarrio/SiteAnswers.h"
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>

namespace {

// Milliseconds, as the upper limit of each wait. QTRY_VERIFY_WITH_TIMEOUT goes on as soon as its
// condition holds, so a passing test doesn't spend this time; only an event that stays away does.
const int kWait = 90000;
// UTF-8 bytes, so it has to be read with QString::fromUtf8. A hex escape in C++ takes in every hex
// digit that follows it, so each one here is followed by a space, a backslash or the end of the
// string; a letter such as "a" put right after one would change the byte.
const char kCafe[] = "Caf\xc3\xa9 \xe2\x98\x95 \xe6\x97\xa5\xe6\x9c\xac";

// One recorder serves the whole process. Events are looked up by the id a library call returned
// and by their kind, so a test can wait for its own answer among others.
QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

// Used on raw answer text before it is parsed: once the JSON is read, an escaped character and a
// raw UTF-8 one look the same.
bool isAscii(const QByteArray &text)
{
    for (char c : text) {
        // Plain char may be signed, in which case a byte such as 0xc3 is negative and would pass
        // as smaller than 0x80 without the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Text that is not a JSON object, an array included, gives an empty object. Later lookups then
// yield empty values and the comparisons fail instead of crashing.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// An answer without a code object gives an empty string, which differs from the success code
// "0000", so a malformed answer can't pass for a good one.
QString errorOf(const QJsonObject &answer)
{
    return answer.value("code").toObject().value("error").toString();
}

// Keeps the order of the items and adds an empty string for an item without a url, so the size of
// the result is the number of items.
QStringList urlsOf(const QJsonArray &items)
{
    QStringList urls;
    for (const QJsonValue &item : items)
        urls << item.toObject().value("url").toString();
    return urls;
}

} // namespace

// Qt Test calls the private slots and feeds each test from the slot of the same name ending in
// _data. The helpers stand in the plain private section so that they are not taken for tests. Each
// test, and each of its data rows, works on a fresh QuarrioTestRun.
class TestQuarrioSites : public QObject
{
    Q_OBJECT

private:
    // Made in init() and destroyed in cleanup(). The helpers use it unchecked, so they may only be
    // called from within a test.
    std::unique_ptr<QuarrioTestRun> m_run;

    // Turns an asynchronous library call into a blocking one: waits until the event of this kind
    // has come for the id, then returns the text of the first such event.
    QByteArray answer(int id, QuarrioEvent::Kind kind)
    {
        // On failure the QTest macros execute a bare return, which doesn't compile in a function
        // that returns a value. The lambda gives them a void function to leave; the failure is
        // recorded and the helper itself runs on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, kind), kWait); }();
        return rec().first(id, kind).text;
    }

    // Asks for one clip and returns the parsed answer, whether success or failure. Without cookies
    // the library gets an empty string, since constData() of a null QByteArray still points at a
    // terminator.
    QJsonObject parse(const QString &link, const QByteArray &cookies = QByteArray())
    {
        const int id = m_run->lib.f.parseUtubedlUrl(link.toUtf8().constData(), cookies.constData());
        const QByteArray text = answer(id, QuarrioEvent::Parse);
        // Titles such as kCafe must arrive as JSON escapes, so the text survives a caller that
        // reads it in another 8-bit encoding. The lambda is needed for the same reason as in
        // answer().
        [&] { QVERIFY2(isAscii(text), text.constData()); }();
        return object(text);
    }

    // The counterpart of parse() for the Search event. The result is a page of hits, a page of a
    // list or, for a clip that names a list, an answer in the shape of a clip.
    QJsonObject search(const QString &link)
    {
        const int id = m_run->lib.f.search(link.toUtf8().constData(), "");
        const QByteArray text = answer(id, QuarrioEvent::Search);
        [&] { QVERIFY2(isAscii(text), text.constData()); }();
        return object(text);
    }

    // Asks for what a download of the link needs: type 1 is used for sound and 2 for video, and
    // quality is a height or a sound rate to match. The answer comes as a Remote event and holds
    // the links that the tests then pass to downloadFile.
    QJsonObject downloadRequest(int type, const QString &link, int quality)
    {
        const QByteArray folder = m_run->dir.filePath("music").toUtf8();
        // The "7" is the caller's own value; it has to come back unchanged as "param", which
        // clipDownloads checks.
        const int id = m_run->lib.f.parseUrl(type, link.toUtf8().constData(), quality, "", "", folder.constData(),
                                             "", 0, "7");
        return object(answer(id, QuarrioEvent::Remote));
    }

    int sitesRequests(const QString &below) const
    {
        return m_run->server.requestCount(QStringLiteral("/sites/") + below);
    }

private slots:
    // Runs once before everything else. If it fails, Qt Test runs none of the tests, so a missing
    // library or engine shows as one clear message rather than as a row of timeouts.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioTestLibrary::path()), "the download library is not built");
        QVERIFY2(QFile::exists("/usr/bin/yt-dlp"), "the site engine is not installed (tools/setup)");
    }

    // Runs before every test and every data row. The new server starts with no requests recorded,
    // which is what lets the tests compare request counts with exact numbers.
    void init()
    {
        m_run.reset(new QuarrioTestRun);
        installSampleSiteRoutes(m_run->server);
        QString error;
        QVERIFY2(m_run->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        // The run must be gone before the processes are counted: what is checked is that ending it
        // leaves no engine or media process behind, whether the test passed or failed.
        m_run.reset();
        QCOMPARE(childProcesses(), QList<int>());
    }

    // A page of a real host is read from the sample site, and its links come
    // back with the real host.
    void clipParses_data()
    {
        // The rows cover the three shapes of a clip: video that carries its sound, video with the
        // sound in separate files, and sound without video. The notes are compared in order, so
        // they also fix that the best quality comes first.
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("videoNotes");
        QTest::addColumn<QStringList>("audioNotes");
        QTest::addColumn<bool>("sound");
        QTest::newRow("video with sound") << "cafe-nihon" << QString::fromUtf8(kCafe) << QStringList{"360p", "240p"}
                                         << QStringList() << true;
        QTest::newRow("silent video") << "harbour-lights" << "Harbour Lights" << QStringList{"480p"}
                                      << QStringList{"128k", "48k"} << false;
        QTest::newRow("sound only") << "morning-birds" << "Morning Birds" << QStringList()
                                    << QStringList{"192k", "128k"} << false;
    }

    void clipParses()
    {
        QFETCH(QString, clip);
        QFETCH(QString, title);
        QFETCH(QStringList, videoNotes);
        QFETCH(QStringList, audioNotes);
        QFETCH(bool, sound);
        // The sample clip is named by its real address; the library itself has to lead the read to
        // the test server.
        const QString link = "https://www.youtube.com/watch?v=" + clip;
        const QJsonObject root = parse(link);
        QCOMPARE(errorOf(root), QString("0000"));
        QCOMPARE(root["code"].toObject()["source_url"].toString(), link);
        // One request means that the page was read once for the whole answer, with no second read
        // for the formats or the title.
        QCOMPARE(sitesRequests("www.youtube.com/watch"), 1);

        const QJsonObject data = root["data"].toObject();
        QCOMPARE(data["info"].toObject()["title"].toString(), title);
        QCOMPARE(data["meta"].toObject()["title"].toString(), title);
        // Like the media links, the thumbnail keeps the address it was served from; only the
        // page's own link is given back with the real host.
        QVERIFY(data["info"].toObject()["thumbnail"].toString().startsWith(m_run->sitesOrigin() + "/www.youtube.com/thumb/"));
        QStringList notes;
        for (const QJsonValue &video : data["videos"].toArray()) {
            const QJsonObject entry = video.toObject();
            notes << entry["formatNote"].toString();
            QCOMPARE(entry["audio_exist"].toBool(), sound);
            // Media links stay as served.
            QVERIFY(entry["url"].toString().startsWith(m_run->sitesOrigin() + "/www.youtube.com/media/"));
            // A silent video has to name the sound that goes with it. The clip of that row offers
            // 128k and 48k, and the better one is expected. The sound-only row has no videos, so
            // the loop doesn't run for it.
            if (!sound)
                QVERIFY(entry["orgin_audio_url"].toString().endsWith("/media/sound-128.m4a"));
        }
        QCOMPARE(notes, videoNotes);
        notes.clear();
        for (const QJsonValue &audio : data["audios"].toArray())
            notes << audio.toObject()["formatNote"].toString();
        QCOMPARE(notes, audioNotes);
        // Only the clip whose video has its own sound gets a player; the silent video and the
        // sound-only clip must not.
        QCOMPARE(data["info"].toObject()["player"].toString().startsWith("<video"), sound);
    }

    void clipDetails()
    {
        const QJsonObject data = parse("https://www.youtube.com/watch?v=cafe-nihon")["data"].toObject();
        // Best first, as in clipParses: index 0 is the 360p video and index 1 the 240p one.
        const QJsonArray videos = data["videos"].toArray();
        // The other format of a height is its standby link.
        QCOMPARE(videos.at(0).toObject()["standby_items"].toArray().size(), 0);
        const QJsonArray standby = videos.at(1).toObject()["standby_items"].toArray();
        QCOMPARE(standby.size(), 1);
        QVERIFY(standby.at(0).toObject()["url"].toString().endsWith("/media/clip-240.webm"));
        // Sizes as the media server announces them.
        const qint64 size = QFile(QStringLiteral(SONGVANE_SAMPLE_SITE_MEDIA "/clip-360.mp4")).size();
        QCOMPARE(videos.at(0).toObject()["fileSize"].toString(),
                 QString::asprintf("%.2fKB", double(size) / 1024.0));
        const QJsonArray subtitles = data["subtitles"].toArray();
        QCOMPARE(subtitles.size(), 2);
        QCOMPARE(subtitles.at(0).toObject()["abbr"].toString(), QString("en"));
        QCOMPARE(subtitles.at(0).toObject()["showname"].toString(), QString("English"));
        QCOMPARE(subtitles.at(1).toObject()["showname"].toString(), QString("Japanese"));
        QVERIFY(subtitles.at(0).toObject()["url"].toString().endsWith("/subtitles/cafe-nihon.en.vtt"));
        QCOMPARE(data["info"].toObject()["publishedAt"].toString(), QString("2024-05-01"));
    }

    // A clip's format downloads (with the headers the engine named for it)
    // into a file ffprobe reads; a silent video comes with its sound.
    void clipDownloads_data()
    {
        // In "bit", 1 stands for sound and 2 for video, so 3 is a video whose sound comes from a
        // second link. "streams" is what the finished file must contain.
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("streams");
        QTest::newRow("video") << "cafe-nihon" << 2 << 240 << 2 << "clip.mp4" << QStringList{"audio", "video"};
        // Asks for 720 although this clip has nothing above 480p, so the row also covers a request
        // beyond what is on offer.
        QTest::newRow("silent video") << "harbour-lights" << 2 << 720 << 3 << "harbour.mp4"
                                      << QStringList{"audio", "video"};
        QTest::newRow("sound") << "morning-birds" << 1 << 192 << 1 << "birds.mp3" << QStringList{"audio"};
    }

    void clipDownloads()
    {
        QFETCH(QString, clip);
        QFETCH(int, type);
        QFETCH(int, quality);
        QFETCH(int, bit);
        QFETCH(QString, target);
        QFETCH(QStringList, streams);
        const QString link = "https://www.youtube.com/watch?v=" + clip;
        const QJsonObject request = downloadRequest(type, link, quality);
        QCOMPARE(request["param"].toString(), QString("7"));
        QCOMPARE(request["downloadUrl"].toString(), link);
        // The site's icon comes from where its page was read.
        QCOMPARE(request["favicon"].toString(), m_run->sitesOrigin() + "/www.youtube.com/favicon.ico");
        const QJsonObject info = request["downloadInfo"].toObject();
        QCOMPARE(info["bit"].toInt(), bit);

        // As the download manager builds the link and the target.
        QString url;
        // The steps below show the contract between the answer and downloadFile: a link or a pair
        // of links, a target or a pair of targets, and the kind of media.
        QString path = m_run->dir.filePath(target);
        int kinds = 0;
        if (bit & 2) {
            url = info["video"].toObject()["link"].toString();
            kinds = 2;
            // The 720 row must fall back to the clip's best height, 480; the 240 row gets exactly
            // what it asked for, although 360 is available.
            QCOMPARE(info["video"].toObject()["quality"].toInt(), quality == 720 ? 480 : quality);
        }
        if (bit & 1) {
            const QString audio = info["audio"].toObject()["link"].toString();
            // With both parts the link is "video;sound", in that order. For sound alone, url is
            // still empty here and the sound link stands by itself.
            url = url.isEmpty() ? audio : url + ";" + audio;
            // Keeps the 2 set above when there is a video: bit 2 and bit 3 both give kinds 2, and
            // bit 1 alone gives 1.
            kinds = kinds ? kinds : 1;
        }
        // Two links need two targets, again joined by a semicolon: "harbour.mp4;harbour.mp4.mp3",
        // each with its folder. Only the first is probed below, so it must end up holding both
        // streams.
        if (bit == 3)
            path = path + ";" + path + ".mp3";
        // The quality is passed on only for sound alone (192 for birds.mp3); the rows with a video
        // pass 0.
        const int id = m_run->lib.f.downloadFile(url.toLocal8Bit().constData(), path.toLocal8Bit().constData(), 0,
                                                 kinds, bit == 1 ? quality : 0, "");
        // Waits for either ending, so a download that stops with a State event fails at once on
        // the next line instead of using up the whole timeout.
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QVERIFY(rec().has(id, QuarrioEvent::Done));
        QCOMPARE(streamKinds(probeMedia(m_run->dir.filePath(target))), streams);
        // The engine names the page as the referrer of its media.
        const QString mediaPath = QUrl(url.section(';', 0, 0)).path();
        const QList<HttpRequest> fetched = m_run->server.requests(mediaPath);
        QVERIFY(!fetched.isEmpty());
        QVERIFY(fetched.last().header("referer").contains("/sites/www.youtube.com/watch"));
    }

    // A keyword search: hits of the site's search page, paged by our own
    // marker without reading the page again; nonsense finds nothing.
    void keywordSearch_data()
    {
        // "path" is the page that must be read on the sample site, and its first part is the host
        // expected in the hits. "video" tells whether the site's hits can have video, which is
        // false only for the sound site.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::newRow("youtube") << "https://www.youtube.com/results?search_query=sample&type=All"
                                 << "www.youtube.com/results" << true;
        QTest::newRow("youtube music") << "https://music.youtube.com/search?q=sample" << "music.youtube.com/search"
                                       << true;
        QTest::newRow("soundcloud") << "https://soundcloud.com/search/sounds?q=sample"
                                    << "soundcloud.com/search/sounds" << false;
        // An HTTP client doesn't send the part after "#", so a plain fetch of this link would lose
        // the keyword; it has to be taken out of the link itself.
        QTest::newRow("4shared keyword in the fragment") << "https://www.4shared.com/web/q#query=sample&category=1"
                                                         << "www.4shared.com/web/q" << true;
        QTest::newRow("keyword in the path") << "https://xhamster.com/search/sample" << "xhamster.com/search/sample"
                                             << true;
        QTest::newRow("tiktok") << "https://www.tiktok.com/search/video?q=sample&t=1714560000000"
                                << "www.tiktok.com/search/video" << true;
    }

    void keywordSearch()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QFETCH(bool, video);
        const QJsonObject first = search(link);
        QCOMPARE(errorOf(first), QString("0000"));
        const QJsonObject data = first["data"].toObject();
        // The sample site has 24 hits for this keyword. A search page holds 20 of them, so 4 are
        // left for the second page.
        QCOMPARE(data["items"].toArray().size(), 20);
        QVERIFY(data["is_next_page"].toBool());
        // Only lists name a type; its absence is how a search result is told from a list.
        QVERIFY(!data.contains("type"));
        QCOMPARE(data["is_audio_exists"].toBool(), true);
        QCOMPARE(data["is_video_exists"].toBool(), video);
        const QJsonObject hit = data["items"].toArray().at(0).toObject();
        const QString host = path.section('/', 0, 0);
        QCOMPARE(hit["url"].toString(), "https://" + host + "/watch?v=cafe-nihon");
        QCOMPARE(hit["title"].toString(), QString::fromUtf8(kCafe));
        QCOMPARE(hit["duration"].toString(), QString("00:04"));
        QCOMPARE(hit["publishedAt"].toString(), QString("2024-05-01"));
        // A hit has not been read as a clip yet, so it is marked as not parsed, and its bit is -1
        // rather than one of the values 1 to 3 seen in clipDownloads.
        QCOMPARE(hit["isParsed"].toBool(), false);
        QCOMPARE(hit["bit"].toInt(), -1);
        QVERIFY(hit["thumbnail"].toString().endsWith("/thumb/cafe-nihon.jpg"));

        // The next page keeps the site's host, so the site is still known.
        const QString next = data["next_page"].toString();
        QVERIFY2(next.startsWith("https://" + host + "/"), qPrintable(next));
        // The marker is what makes the link a further page of a search already made; badInput
        // covers markers the library did not hand out.
        QVERIFY(next.contains("&CorvantisPage="));
        const QJsonObject second = search(next);
        QCOMPARE(errorOf(second), QString("0000"));
        QCOMPARE(second["data"].toObject()["items"].toArray().size(), 4);
        QVERIFY(!second["data"].toObject()["is_next_page"].toBool());
        // Counted after both searches: all 24 hits came from a single read of the page.
        QCOMPARE(sitesRequests(path), 1);
    }

    void searchFindsExactlyItsKeyword()
    {
        // The keyword is not ASCII, so it goes into the link percent-encoded. The encoded form is
        // pure ASCII, which makes fromLatin1 exact.
        const QString cafe = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(kCafe)));
        const QJsonArray found =
            search("https://www.youtube.com/results?search_query=" + cafe)["data"].toObject()["items"].toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).toObject()["title"].toString(), QString::fromUtf8(kCafe));

        const QJsonObject nothing = search("https://www.youtube.com/results?search_query=qwertyuiop");
        // Finding nothing is a success with no items, not a failure, so callers can tell it from a
        // page that could not be read.
        QCOMPARE(errorOf(nothing), QString("0000"));
        QCOMPARE(nothing["data"].toObject()["items"].toArray().size(), 0);
        QVERIFY(!nothing["data"].toObject()["is_next_page"].toBool());
    }

    // A list of 500 entries: read once, flat, answered fifty at a time.
    void listPages()
    {
        const QString link = "https://www.youtube.com/playlist?list=PLfive-hundred";
        QJsonObject page = search(link);
        QStringList urls;
        int pages = 0;
        for (;;) {
            // Checked on every round: the type and header have to be repeated on each page,
            // because a caller may show any page without having kept the first.
            QCOMPARE(errorOf(page), QString("0000"));
            const QJsonObject data = page["data"].toObject();
            ++pages;
            QCOMPARE(data["type"].toString(), QString("playlist"));
            QCOMPARE(data["header"].toObject()["title"].toString(), QString("Five Hundred Samples"));
            QCOMPARE(data["header"].toObject()["videoCount"].toString(), QString("500"));
            QCOMPARE(data["items"].toArray().size(), 50);
            urls << urlsOf(data["items"].toArray());
            if (!data["is_next_page"].toBool())
                break;
            // Ten pages are expected. The limit ends the loop should a page keep pointing to
            // another one for ever.
            QVERIFY(pages < 20);
            page = search(data["next_page"].toString());
        }
        QCOMPARE(pages, 10);
        QCOMPARE(urls.size(), 500);
        // The first and last entries, together with the count of 500, show that the pages follow
        // each other in the list's own order.
        QCOMPARE(urls.first(), QString("https://www.youtube.com/watch?v=sample-1"));
        QCOMPARE(urls.last(), QString("https://www.youtube.com/watch?v=sample-500"));
        QCOMPARE(sitesRequests("www.youtube.com/playlist"), 1);  // no entry probed, no page read twice
        QCOMPARE(sitesRequests("www.youtube.com/watch"), 0);
    }

    void listKinds_data()
    {
        // Every count is below the 50 entries of a list page, so one answer holds the whole list.
        // The TikTok types carry the site's name, while the YouTube ones are plain.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("count");
        QTest::newRow("channel") << "https://www.youtube.com/@songvanesamples" << "channel" << 24;
        QTest::newRow("channel videos") << "https://www.youtube.com/channel/UCsongvane/videos" << "channel" << 24;
        QTest::newRow("account") << "https://www.tiktok.com/@songvanesamples" << "tiktok_account" << 24;
        QTest::newRow("tag") << "https://www.tiktok.com/tag/coffee" << "tiktok_tag" << 1;
        QTest::newRow("playlist") << "https://www.youtube.com/playlist?list=PLsongvane-favourites" << "playlist" << 6;
    }

    void listKinds()
    {
        QFETCH(QString, link);
        QFETCH(QString, type);
        QFETCH(int, count);
        const QJsonObject data = search(link)["data"].toObject();
        QCOMPARE(data["type"].toString(), type);
        QCOMPARE(data["items"].toArray().size(), count);
        QVERIFY(!data["header"].toObject()["title"].toString().isEmpty());
        // The cover is an array even for a single picture.
        QCOMPARE(data["header"].toObject()["cover"].toArray().size(), 1);
    }

    // A clip that names a list: the clip alone, or with the whole-list
    // marker the list.
    void clipInList()
    {
        const QString link = "https://www.youtube.com/watch?v=cafe-nihon&list=PLsongvane-favourites";
        // 1 means that the link names both a clip and a list, so the caller can ask which of the
        // two is wanted.
        QCOMPARE(m_run->lib.f.isSearchMixedUlr(link.toUtf8().constData()), 1);
        const QJsonObject clip = search(link);
        QCOMPARE(errorOf(clip), QString("0000"));
        // Although it was asked for through search(), the answer has the shape of a parsed clip:
        // info and videos, and no items.
        QCOMPARE(clip["data"].toObject()["items"].toArray().size(), 0);
        QCOMPARE(clip["data"].toObject()["info"].toObject()["title"].toString(), QString::fromUtf8(kCafe));
        QCOMPARE(clip["data"].toObject()["videos"].toArray().size(), 2);
        QCOMPARE(clip["code"].toObject()["source_url"].toString(), link);

        // The marker settles the choice, so the same link no longer counts as mixed.
        const QString whole = link + "&CorvantisList=1";
        QCOMPARE(m_run->lib.f.isSearchMixedUlr(whole.toUtf8().constData()), 0);
        // Adds search markers in two spellings, one with spaces around the equals sign and one in
        // lower case. Both must be accepted and must not show up in the answer's source link.
        const QJsonObject list = search(whole + "&CorvantisSearch = 1&corvantissearch=1");
        QCOMPARE(errorOf(list), QString("0000"));
        QCOMPARE(list["data"].toObject()["type"].toString(), QString("playlist"));
        QCOMPARE(list["data"].toObject()["header"].toObject()["title"].toString(), QString("Songvane Favourites"));
        QCOMPARE(list["data"].toObject()["items"].toArray().size(), 6);
        // The link is reduced to the list's own page: the clip's v= and all markers are gone.
        QCOMPARE(list["code"].toObject()["source_url"].toString(),
                 QString("https://www.youtube.com/playlist?list=PLsongvane-favourites"));
    }

    // A live page records until it is stopped: begin 10200 with no size,
    // then a playable file; pause and resume start the stream again.
    void liveRecording()
    {
        const QJsonObject request = downloadRequest(2, "https://www.twitch.tv/live/songvane-radio", 720);
        QCOMPARE(request["ext"].toString(), QString("m3u8"));
        const QString stream = request["downloadInfo"].toObject()["video"].toObject()["link"].toString();
        QVERIFY2(stream.startsWith(m_run->sitesOrigin() + "/www.twitch.tv/live/songvane-radio/"), qPrintable(stream));
        const QString target = m_run->dir.filePath("live.mp4");
        // Both stream tests pass 2 | 4 as the kind, where the downloads of plain files pass 1 or
        // 2.
        const int id = m_run->lib.f.downloadFile(stream.toLocal8Bit().constData(), target.toLocal8Bit().constData(),
                                                 0, 2 | 4, 240, "");
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Begin), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, 10200LL);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).b, -1LL);

        // Waits for real data, so the pause meets a recording that is under way and not one that
        // is still starting.
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) > 0, kWait);
        m_run->lib.f.pauseDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 2LL);
        // A paused recording keeps no process waiting; that is why resuming has to begin the
        // stream again.
        QCOMPARE(childProcesses(), QList<int>());
        // Without this the Begin event and the bytes from before the pause would satisfy the next
        // waits at once, and the resume would go untested.
        rec().clear();
        m_run->lib.f.goonDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Begin), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, 10200LL);

        // Enough data after the resume for a file with a measurable length, which the duration
        // check below relies on.
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) > 100000, kWait);
        m_run->lib.f.stopDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        // Stopping a recording is its normal end, so it is reported as Done, with -1, and not as a
        // State event.
        QCOMPARE(rec().first(id, QuarrioEvent::Done).a, -1LL);
        const QJsonObject probe = probeMedia(target);
        QCOMPARE(streamKinds(probe), QStringList({"audio", "video"}));
        QVERIFY(probe["format"].toObject()["duration"].toString().toDouble() > 0.5);
        // The recording has to be moved to its final name, with no partial file left beside it.
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A stream with an end is fetched whole, without a live begin code.
    void finishedStream()
    {
        const QJsonObject request = downloadRequest(2, "https://www.twitch.tv/stream/concert-replay", 0);
        const QString stream = request["downloadInfo"].toObject()["video"].toObject()["link"].toString();
        const QString target = m_run->dir.filePath("replay.mp4");
        const int id = m_run->lib.f.downloadFile(stream.toLocal8Bit().constData(), target.toLocal8Bit().constData(),
                                                 0, 2 | 4, 0, "");
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        // 200 is the begin code here, against 10200 for a live page: the stream has an end.
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, 200LL);
        QVERIFY(rec().has(id, QuarrioEvent::Done));
        const double seconds = probeMedia(target)["format"].toObject()["duration"].toString().toDouble();
        // A range, because the length in a container need not be exact. It fails a copy that was
        // cut short as well as one with parts fetched twice.
        QVERIFY2(seconds > 5 && seconds < 7, qPrintable(QString::number(seconds)));
    }

    // The codes callers act on; cookies reach the engine as a cookie file of
    // the site, and a cookie with a line break goes nowhere.
    void failures_data()
    {
        // "reached" tells whether the page may be requested at all; it is false only where the
        // cookie is refused beforehand.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("cookies");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("reached");
        QTest::newRow("log-in") << "https://www.youtube.com/watch?v=members-session" << QByteArray() << "10003" << true;
        // The same clip as in the row above; only the cookies turn 10003 into a success, which
        // shows that they get as far as the site.
        QTest::newRow("log-in with its cookie") << "https://www.youtube.com/watch?v=members-session"
                                                << QByteArray("HSID=h; SID=s") << "0000" << true;
        QTest::newRow("private") << "https://www.youtube.com/watch?v=private-rehearsal" << QByteArray() << "100032"
                                 << true;
        QTest::newRow("removed") << "https://www.youtube.com/watch?v=withdrawn-take" << QByteArray() << "10005" << true;
        QTest::newRow("unknown clip") << "https://www.youtube.com/watch?v=nothing-here" << QByteArray() << "10005"
                                      << true;
        // A cookie file holds one cookie per line, so a line break inside a value would begin an
        // entry of its own.
        QTest::newRow("cookie with a line break") << "https://www.youtube.com/watch?v=members-session"
                                                  << QByteArray("SID=s\nx") << "3008" << false;
    }

    void failures()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, cookies);
        QFETCH(QString, code);
        QFETCH(bool, reached);
        const QJsonObject root = parse(link, cookies);
        const QJsonObject answerCode = root["code"].toObject();
        QCOMPARE(answerCode["error"].toString(), code);
        QCOMPARE(answerCode["source_url"].toString(), link);
        // For these two codes logging in may help, so the answer has to carry the address to send
        // the user to.
        if (code == "10003" || code == "100032")
            QVERIFY(answerCode["redirect_url"].toString().startsWith("https://accounts.google.com/"));
        if (code != "0000")
            QVERIFY(!answerCode["msg"].toString().isEmpty());
        QCOMPARE(sitesRequests("www.youtube.com/watch") > 0, reached);
        // No cookie file is left behind.
        const QStringList left = QDir(m_run->dir.filePath("data/quarrio")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList({"sites-origin"}));
    }

    // Nothing that is not an http(s) link starts the engine or reaches a
    // server; a page marker we did not write gives an empty page or the
    // failure shape.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("code");
        // Null and empty are different rows: the test body passes a null pointer for the first and
        // a pointer to an empty string for the second.
        QTest::newRow("null") << QByteArray() << "3008";
        QTest::newRow("empty") << QByteArray("") << "3008";
        // The engine is a command-line program, which could take text beginning with a dash for
        // one of its options. Such text must be refused before it gets there.
        QTest::newRow("option") << QByteArray("--exec=touch /tmp/x") << "3008";
        QTest::newRow("option before a link") << QByteArray("-J https://www.youtube.com/watch?v=x") << "3008";
        QTest::newRow("file link") << QByteArray("file:///etc/passwd") << "3008";
        QTest::newRow("no scheme") << QByteArray("www.youtube.com/watch?v=x") << "3008";
        // This marker's value doesn't have the form of one of ours and is refused. The one in the
        // next row is well formed but belongs to no search made here, so it gives an empty page
        // with the success code.
        QTest::newRow("forged marker") << QByteArray("https://www.youtube.com/results?search_query=a&CorvantisPage=../etc-2")
                                       << "3008";
        QTest::newRow("unknown page") << QByteArray("https://www.youtube.com/results?search_query=a"
                                                    "&CorvantisPage=0123456789abcdef-2")
                                      << "0000";
    }

    void badInput()
    {
        QFETCH(QByteArray, link);
        QFETCH(QString, code);
        // constData() never returns null, even for a null QByteArray, so the null pointer has to
        // be chosen by hand.
        const char *text = link.isNull() ? nullptr : link.constData();
        const QJsonObject found = object(answer(m_run->lib.f.search(text, ""), QuarrioEvent::Search));
        QCOMPARE(errorOf(found), code);
        QCOMPARE(found["data"].toObject()["items"].toArray().size(), 0);
        // The two marker rows hold proper https links, which a parse would go and read. All other
        // rows must be refused by both calls.
        if (!link.contains("Corvantis"))
            QCOMPARE(errorOf(object(answer(m_run->lib.f.parseUtubedlUrl(text, ""), QuarrioEvent::Parse))),
                     QString("3008"));
        QCOMPARE(m_run->server.requests().size(), 0);
    }

    void quickQueries_data()
    {
        // "list" and "mixed" exclude each other: no row has both, and a row with either is also
        // supported.
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("clip") << QByteArray("https://www.youtube.com/watch?v=a") << true << false << false;
        QTest::newRow("short link") << QByteArray("https://youtu.be/a") << true << false << false;
        QTest::newRow("clip in list") << QByteArray("https://www.youtube.com/watch?v=a&list=PL1") << true << false
                                      << true;
        // The marker turns a mixed link into a list link. The next rows show that its position
        // doesn't matter and that it works without a list= in the link.
        QTest::newRow("whole list") << QByteArray("https://www.youtube.com/watch?v=a&list=PL1&CorvantisList=1")
                                    << true << true << false;
        QTest::newRow("whole list, marker first")
            << QByteArray("https://www.youtube.com/watch?CorvantisList=1&v=a&list=PL1") << true << true << false;
        QTest::newRow("clip with the marker") << QByteArray("https://www.youtube.com/watch?v=a&CorvantisList=1")
                                              << true << true << false;
        // Without a v= there is no clip to choose, so the link is a plain list although it is on
        // the watch page.
        QTest::newRow("list on the watch page") << QByteArray("https://www.youtube.com/watch?list=PL1") << true
                                                << true << false;
        QTest::newRow("list, list first") << QByteArray("https://www.youtube.com/watch?list=PL1&v=a") << true
                                          << false << true;
        QTest::newRow("list on the home page") << QByteArray("https://www.youtube.com/?list=PL1") << true << true
                                               << false;
        QTest::newRow("clip in list, other path")
            << QByteArray("https://music.youtube.com/embed/a?v=a&list=PL1") << true << false << true;
        // "playlist=" ends in "list=", so keys have to be compared whole; a plain text search
        // would wrongly call this link mixed.
        QTest::newRow("key ending in list") << QByteArray("https://www.youtube.com/watch?v=a&playlist=PL1") << true
                                            << false << false;
        QTest::newRow("playlist") << QByteArray("https://www.youtube.com/playlist?list=PL1") << true << true << false;
        QTest::newRow("channel") << QByteArray("https://www.youtube.com/@someone/videos") << true << true << false;
        QTest::newRow("search page") << QByteArray("https://www.youtube.com/results?search_query=a") << true << true
                                     << false;
        QTest::newRow("account") << QByteArray("https://www.tiktok.com/@someone") << true << true << false;
        // Begins like the account link above; the rest of the path makes it a clip.
        QTest::newRow("account clip") << QByteArray("https://www.tiktok.com/@someone/video/1") << true << false
                                      << false;
        QTest::newRow("soundcloud set") << QByteArray("https://soundcloud.com/a/sets/b") << true << true << false;
        QTest::newRow("live site") << QByteArray("https://www.twitch.tv/someone") << true << false << false;
        // The host is unknown here, as in the next row; the ending of the file name is what makes
        // the link supported.
        QTest::newRow("media file") << QByteArray("https://cdn.example.org/a/song.mp3") << true << false << false;
        QTest::newRow("unknown page") << QByteArray("https://example.org/index.html") << false << false << false;
        QTest::newRow("file link") << QByteArray("file:///tmp/a.mp3") << false << false << false;
        QTest::newRow("null") << QByteArray() << false << false << false;
    }

    void quickQueries()
    {
        QFETCH(QByteArray, link);
        QFETCH(bool, supported);
        QFETCH(bool, list);
        QFETCH(bool, mixed);
        const char *text = link.isNull() ? nullptr : link.constData();
        QCOMPARE(m_run->lib.f.isUrlInSupportedSites(text) != 0, supported);
        QCOMPARE(m_run->lib.f.isSearchlistUrl(text) != 0, list);
        QCOMPARE(m_run->lib.f.isSearchMixedUlr(text) != 0, mixed);
        // These queries return their result directly and judge by the link's text alone: no engine
        // process is started and no page is read.
        QCOMPARE(childProcesses(), QList<int>());
        QCOMPARE(m_run->server.requests().size(), 0);
    }

    // A pasted link of very many markers is read in one pass over it: with
    // half a million markers (9 MB), going over the rest of the link again
    // for each marker removed would take the better part of an hour.
    void manyMarkersTakeOnePass()
    {
        // A mixed link to begin with. The markers added below include the list marker, so it must
        // come out as a list and no longer as mixed.
        QByteArray link = "https://www.youtube.com/watch?v=a&list=PL1";
        // Alternates two markers of 18 characters each: 500000 times 18 gives the 9 MB. One of
        // them has odd capitals and spaces around the equals sign, so the tolerant comparison is
        // timed as well.
        for (int i = 0; i < 500000; ++i)
            link += i % 2 ? "&CorvantisSearch=1" : "&corvantisLIST = 1";
        QVERIFY(m_run->lib.f.isUrlInSupportedSites(link.constData()) != 0);
        QVERIFY(m_run->lib.f.isSearchlistUrl(link.constData()) != 0);
        QVERIFY(m_run->lib.f.isSearchMixedUlr(link.constData()) == 0);
    }

    void loginCookies_data()
    {
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("login");
        QTest::newRow("youtube") << QByteArray("youtube.com") << QByteArray("SID") << true;
        // A cookie's domain may begin with a dot and name a subdomain; it still belongs to the
        // site.
        QTest::newRow("youtube host") << QByteArray(".www.youtube.com") << QByteArray("LOGIN_INFO") << true;
        QTest::newRow("other cookie") << QByteArray("youtube.com") << QByteArray("PREF") << false;
        QTest::newRow("tiktok") << QByteArray("tiktok.com") << QByteArray("sessionid") << true;
        QTest::newRow("unknown site") << QByteArray("example.org") << QByteArray("SID") << false;
        // Ends in "youtube.com" but not at a dot, so comparing only the end of the text is not
        // enough.
        QTest::newRow("look-alike") << QByteArray("notyoutube.com") << QByteArray("SID") << false;
    }

    void loginCookies()
    {
        QFETCH(QByteArray, domain);
        QFETCH(QByteArray, name);
        QFETCH(bool, login);
        QCOMPARE(m_run->lib.f.isLoginCookiesTagMatched(domain.constData(), name.constData()) != 0, login);
    }

    void suggestions()
    {
        const QByteArray cafe = answer(m_run->lib.f.associate("caf"), QuarrioEvent::Associate);
        // Suggestions are a bare JSON array with no code object, so the object() helper would give
        // nothing here.
        QCOMPARE(QJsonDocument::fromJson(cafe).array(), QJsonArray({QString::fromUtf8(kCafe)}));
        QCOMPARE(m_run->server.requests("/sites/suggest").last().query.queryItemValue("q"), QString("caf"));
        QCOMPARE(answer(m_run->lib.f.associate("qwertyuiop"), QuarrioEvent::Associate), QByteArray("[]"));
        // An empty text has to be answered without asking the server, so the count is taken before
        // the call and must be the same after it.
        const int before = m_run->server.requests().size();
        QCOMPARE(answer(m_run->lib.f.associate(""), QuarrioEvent::Associate), QByteArray("[]"));
        QCOMPARE(m_run->server.requests().size(), before);
    }

    // Without a sites origin (a release build) there is nothing to ask.
    void suggestionsWithoutOrigin()
    {
        // The setting is written first and the library loaded after it, so the answer below comes
        // from a library that read the new setting.
        QVERIFY(writeSitesOrigin(m_run->dir.filePath("data"), QString()));
        QVERIFY(m_run->lib.load(m_run->dir.filePath("data")));
        QCOMPARE(answer(m_run->lib.f.associate("caf"), QuarrioEvent::Associate), QByteArray("[]"));
        QCOMPARE(m_run->server.requests().size(), 0);
    }

    // A sound format the engine gives no size is reckoned from its rate and
    // the clip's length, in its quality entry and in the download's total;
    // a reckoning no file can reach (a page's absurd rate or length) is no
    // size at all, as with sizes the engine names.
    void sizeFromRate_data()
    {
        QTest::addColumn<QByteArray>("kbps");
        QTest::addColumn<QByteArray>("duration");
        QTest::addColumn<QString>("fileSize");
        QTest::addColumn<qint64>("totalSize");
        // 128 kbit/s is 16000 bytes a second; over 60 seconds that makes 960000 bytes, and divided
        // by 1024 it is 937.50KB.
        QTest::newRow("plain") << QByteArray("128") << QByteArray("60") << "937.50KB" << qint64(960000);
        // 1e13 kbit/s over 60 seconds is 7.5e16 bytes. That still fits in 64 bits, so a check for
        // overflow alone would let it through.
        QTest::newRow("rate past belief") << QByteArray("1e13") << QByteArray("60") << "" << qint64(0);
        // 16000 bytes a second for 1e15 seconds is 1.6e19, above the signed 64-bit limit of about
        // 9.2e18. The result must be dropped before it is converted to an integer.
        QTest::newRow("length past 64 bits") << QByteArray("128") << QByteArray("1e15") << "" << qint64(0);
        QTest::newRow("rate past 64 bits") << QByteArray("1e30") << QByteArray("3600") << "" << qint64(0);
    }

    // Calls the answer builders directly with a page made up here; neither the engine nor the
    // library's asynchronous calls take part.
    void sizeFromRate()
    {
        QFETCH(QByteArray, kbps);
        QFETCH(QByteArray, duration);
        QFETCH(QString, fileSize);
        QFETCH(qint64, totalSize);
        // One sound format that has a rate ("abr") but no size field. Rate and duration are
        // inserted as text, so that numbers such as 1e30 reach the parser just as a page would
        // write them.
        const QByteArray page = "{\"title\":\"Rate\",\"duration\":" + duration
                                + ",\"formats\":[{\"url\":\"https://media.example.org/a.m4a\",\"ext\":\"m4a\","
                                  "\"protocol\":\"https\",\"vcodec\":\"none\",\"acodec\":\"mp4a\",\"abr\":"
                                + kbps + "}]}";
        quarrio::JsonValue info;
        QVERIFY(quarrio::JsonValue::parse(page.toStdString(), &info));
        quarrio::SiteAnswers::Context context;
        context.link = "https://www.youtube.com/watch?v=rate";
        context.realHost = "www.youtube.com";

        const QJsonObject parsed =
            object(QByteArray::fromStdString(quarrio::SiteAnswers::parseAnswer(info, context).dump()));
        // The same page goes through both builders, because the quality entry and the download's
        // total each have to apply the limit.
        const QJsonArray audios = parsed["data"].toObject()["audios"].toArray();
        QCOMPARE(audios.size(), 1);
        QCOMPARE(audios.at(0).toObject()["fileSize"].toString(), fileSize);
        const QJsonObject request = object(QByteArray::fromStdString(
            quarrio::SiteAnswers::downloadRequest(info, context, 1, 128, "/tmp/music", "7", "")));
        // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far above
        // the 960000 expected here.
        QCOMPARE(qint64(request["totalSize"].toDouble()), totalSize);
    }
};

// The class is declared in a source file and not in a header, so the moc output has to be included
// at the end; Qt Test finds the test slots through it.
SONGVANE_TEST_MAIN(TestQuarrioSites)
#include "tst_quarriosites.moc"
