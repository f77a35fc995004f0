// Download requests against the scriptable fake library: the task each
// request makes or updates, the link, kind, quality and extension read from
// it, the statistics sent for it, its subtitles and the fly-to ball.
#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>


namespace {

// The page link shared by the requests, batchTask and the pushed parse answer. They must agree:
// the answer stored under this link is how fieldsOfTheRequest gets its spare links.
const QString kPage = QStringLiteral("https://page.example/watch?v=1");

// One entry of "downloadInfo", to be put under "video" or "audio". The quality is a JSON number,
// while "bit" beside it decides which entries are asked for.
QJsonObject stream(const QString &link, int quality)
{
    return QJsonObject{{QStringLiteral("link"), link}, {QStringLiteral("quality"), quality}};
}

// The download link of a row, which the row holds enciphered.
QString storedLink(const LibraryItemPtr &row)
{
    // A task in memory gives its link in plain text, so tests compare task->downloadUrl() directly
    // and use this helper just for rows read back from the database.
    return aes_decoder(row->downloadUrl(), Database::kLinkKey);
}

} // namespace

// The wrapper and the HTTP server last for the whole run, while each test and each data row gets a
// new model. A test sends a JSON request and then looks at up to four places: the announced task,
// its database row, the calls the fake library noted and the record posted to "/backend".
class TestDataManageDownload : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    // A reference into m_world, so m_world has to stay declared above it: members are initialised
    // in the order of their declaration.
    FakeQuarrioLibrary &fake = m_world.fake;
    // Set by init() and cleared by cleanup(). oneBallAtATime swaps it for a new instance part-way.
    DataManage *m_model = nullptr;
    // Stands in for every online endpoint. The statistics posted to "/backend" are read back from
    // its list of requests.
    TestHttpServer m_server;

    // Runs the request; the task it announced, or null.
    LibraryItemPtr run(const QJsonObject &request, bool fromBatch)
    {
        // The spy has to be connected before download() runs, and it is read as soon as the call
        // returns, so a task counts here only if it is announced within the call. With several
        // announcements the last one is returned.
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        m_model->download(request, fromBatch);
        return inserted.isEmpty() ? LibraryItemPtr() : inserted.last().at(0).value<LibraryItemPtr>();
    }

    // The quality text of the download records sent since the last call.
    QStringList recordedQualities()
    {
        // The record is a form-encoded body, so it can be parsed like a URL query. A record
        // without the field would add an empty string and still show up in the comparison.
        QStringList qualities;
        for (const HttpRequest &request : m_server.requests(QStringLiteral("/backend")))
            qualities << QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("quality"));
        // Forgets what was just read, so that the next wait counts from zero.
        m_server.clearRequests();
        return qualities;
    }

    QStringList waitForRecords(int count)
    {
        // Records arrive over HTTP after download() has returned. On a timeout the empty list
        // makes the caller's comparison with one expected text fail.
        if (!m_server.waitForRequests(QStringLiteral("/backend"), count))
            return {};
        return recordedQualities();
    }

    // A task to update, as a batch item waits for its parse answer.
    LibraryItemPtr batchTask(FILE_TYPE kind = FILE_DOWNLOADING_VIDEO, const QString &format = QStringLiteral("mp4"))
    {
        // The download link is empty and kPage is the source page, as the link is still to come.
        // The title "old" and the format "mp4" are what later checks look for to show that a task
        // was left alone.
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QStringLiteral("old.png"), QStringLiteral("old.ico"), 360, 0, 0, QStringLiteral("old"), 10,
            QStringLiteral("00:01"), QString(), kPage, format, QString(), kind, 1, QString(), true, QString());
        return item;
    }

private slots:
    void initTestCase()
    {
        // The order matters further down: the server's address can be handed to the endpoints only
        // once it is listening. A quiet time of 0 keeps balls of earlier tests from holding back
        // later ones, so a ball count of 0 means that none was asked for.
        m_world.startWrapper();
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        DataManage::setBallQuietMs(0);
    }

    // Qt Test calls this before each data row too, so no row sees the tasks that another row's
    // model held.
    void init() { m_model = m_world.startModel(); }

    void cleanup()
    {
        m_world.stopModel();
        m_model = nullptr;
        // Lets a pending ball timer run out.
        QTest::qWait(1);
        // Drops records that a test did not read, such as those of fieldsOfTheRequest, so that
        // they are not counted in the next test.
        m_server.clearRequests();
    }

    void cleanupTestCase()
    {
        // Undoes initTestCase: the endpoints go back from the local server to their own addresses.
        QVERIFY(m_world.stopWrapper());
        Endpoints::reset();
    }

    // --- new tasks ---------------------------------------------------------------

    void newTask_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<bool>("fromBatch");
        // The expected link joins the video and the audio link with ";". The audio link carries
        // its quality as "&xmlink_quality=".
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ext");
        // In these rows the low digit is 1 for audio and 2 for video. A playlist adds to it: m3u8
        // turns 0x11 into 0x31, and mpd turns 0x12 into 0x52.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("statistics");

        // Quality 0 means that the request chose none. The two rows below send this same object
        // and differ only in fromBatch, which decides whether 0 becomes 128.
        const QJsonObject audioZero{{"bit", 1}, {"audio", stream("A", 0)}};
        QTest::newRow("audio, batch: 128 by default")
            << QJsonObject{{"ext", ""}, {"downloadInfo", audioZero}} << true
            << "A&xmlink_quality=128" << "mp3" << 0x11 << 128 << "128k";
        QTest::newRow("audio, not batch: 0 stays")
            << QJsonObject{{"ext", ""}, {"downloadInfo", audioZero}} << false
            << "A&xmlink_quality=0" << "mp3" << 0x11 << 0 << "0k";
        // Bit 3 is 1 for audio plus 2 for video. The video decides the kind and the task's quality
        // of 720, the audio's 160 survives only inside the link, and "webm" gives way to "mp4".
        QTest::newRow("video and audio")
            << QJsonObject{{"ext", "webm"},
                           {"downloadInfo",
                            QJsonObject{{"bit", 3}, {"video", stream("V", 720)}, {"audio", stream("A", 160)}}}}
            << false << "V;A&xmlink_quality=160" << "mp4" << 0x12 << 720 << "720p";
        // The text "2" is read like the number 2. With no "ext" in the request a video becomes
        // "mp4".
        QTest::newRow("bit as text")
            << QJsonObject{{"downloadInfo", QJsonObject{{"bit", "2"}, {"video", stream("V", 1080)}}}} << false
            << "V" << "mp4" << 0x12 << 1080 << "1080p";
        // Only text is taken as a row id. The number 57 is passed over, so no task with that id is
        // looked for.
        QTest::newRow("row id as a number makes a new task")
            << QJsonObject{{"param", 57}, {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 480)}}}}
            << false << "V" << "mp4" << 0x12 << 480 << "480p";
        // The playlist type is recognised in capitals as well. It goes into the kind, and the
        // format becomes "mp3", the type of the finished file.
        QTest::newRow("m3u8 audio")
            << QJsonObject{{"ext", "M3U8"}, {"downloadInfo", QJsonObject{{"bit", 1}, {"audio", stream("A", 96)}}}}
            << false << "A&xmlink_quality=96" << "mp3" << 0x31 << 96 << "96k";
        QTest::newRow("mpd video")
            << QJsonObject{{"ext", "mpd"}, {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 360)}}}}
            << false << "V" << "mp4" << 0x52 << 360 << "360p";
        QTest::newRow("upper-case MP3 counts as video for the statistics")
            << QJsonObject{{"ext", "MP3"}, {"downloadInfo", QJsonObject{{"bit", 1}, {"audio", stream("A", 320)}}}}
            << false << "A&xmlink_quality=320" << "MP3" << 0x11 << 320 << "320p";
        QTest::newRow("m4a audio")
            << QJsonObject{{"ext", "m4a"}, {"downloadInfo", QJsonObject{{"bit", 1}, {"audio", stream("A", 128)}}}}
            << false << "A&xmlink_quality=128" << "m4a" << 0x11 << 128 << "128k";
    }

    void newTask()
    {
        QFETCH(QJsonObject, request);
        QFETCH(bool, fromBatch);
        QFETCH(QString, url);
        QFETCH(QString, ext);
        QFETCH(int, kind);
        QFETCH(int, quality);
        QFETCH(QString, statistics);

        // QFETCH made a local copy of the request, so the name and page common to all rows can be
        // added here.
        request.insert(QStringLiteral("name"), QStringLiteral("Song"));
        request.insert(QStringLiteral("downloadUrl"), kPage);
        const LibraryItemPtr task = run(request, fromBatch);
        QVERIFY(task);
        QCOMPARE(task->downloadUrl(), url);
        QCOMPARE(task->format, ext);
        // The extension ends the path exactly as the request spelled it, so "MP3" stays in
        // capitals.
        QVERIFY(task->relativepath.endsWith(QLatin1Char('.') + ext));
        QCOMPARE(task->medialocation, kind);
        QCOMPARE(task->quality, quality);
        QCOMPARE(task->sourceUrl, kPage);
        QCOMPARE(task->title, QStringLiteral("Song"));
        QVERIFY(task->fileId > 0);
        // Started at once with the library.
        QCOMPARE(fake.count("downloadFile"), 1);
        QVERIFY(task->downloadCallbackId >= 2);
        // Pointers compare by address: the model must hold the announced object itself and not an
        // equal copy.
        QCOMPARE(m_model->getLibraryItemPtr(task->fileId, true), task);

        // Its row holds the same.
        QVERIFY(Database::Instance()->flush(30000));
        // The row is a separate object from the task. The flush above lets pending writes reach
        // the database before it is read.
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        QCOMPARE(storedLink(row), url);
        QCOMPARE(row->medialocation, kind);
        QCOMPARE(row->quality, quality);
        QCOMPARE(row->format, ext);

        // Comparing with a list of one also catches a second record that has arrived by then.
        QCOMPARE(waitForRecords(1), QStringList{statistics});
    }

    void fieldsOfTheRequest()
    {
        // The request itself names no spare links. They come from this parse answer, so it has to
        // be stored under kPage before the request runs. Its entry is noted as 720p, like the 720
        // video asked for below.
        const QJsonObject parsed{
            {"code", QJsonObject{{"error", "0000"}}},
            {"data", QJsonObject{{"videos", QJsonArray{QJsonObject{
                                                {"formatNote", "720p"},
                                                {"standby_items", QJsonArray{QJsonObject{{"url", "S1"}},
                                                                             QJsonObject{{"url", "S2"}}}}}}}}}};
        m_world.wrapper->pushUrlParseInfo(kPage, QString::fromUtf8(QJsonDocument(parsed).toJson()));

        // A blank, a backslash and a missing final slash in one path. The stored location is
        // expected with forward slashes only and a slash at its end.
        const QString folder = QDir::tempPath() + QStringLiteral("/songvane save\\here");
        const LibraryItemPtr task = run(
            QJsonObject{{"name", ""},
                        {"saveLocation", folder},
                        {"thumbnail", "thumb.jpg"},
                        {"duration", "04:05"},
                        {"totalSize", 5e9},
                        {"hideThumbnails", true},
                        {"downloadUrl", kPage},
                        {"favicon", "  "},
                        {"downloadInfo",
                         QJsonObject{{"bit", 2},
                                     {"video", stream("V", 720)},
                                     {"meta", QJsonObject{{"title", "Café"}, {"artist", "a"}}}}}},
            false);
        QVERIFY(task);
        // No name: the local time.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d$"))
                     .match(task->title)
                     .hasMatch(),
                 qPrintable(task->title));
        // Out of the 32-bit range: 0.
        QCOMPARE(task->filesize, qint64(0));
        QCOMPARE(task->snapshot, QStringLiteral("thumb.jpg"));
        QCOMPARE(task->duration, QStringLiteral("04:05"));
        // Blank: the page's own icon.
        QCOMPARE(task->favicon, favicon_url(kPage));
        QCOMPARE(task->standbyUrls, QStringLiteral("S1;S2"));
        // Compared as parsed objects, so key order and spacing do not matter.
        QCOMPARE(QJsonDocument::fromJson(task->meta.toUtf8()).object(),
                 (QJsonObject{{"title", "Café"}, {"artist", "a"}}));
        // The line break shows that the text is JSON in its indented form, which the parsed
        // comparison above cannot tell.
        QVERIFY(task->meta.contains(QLatin1Char('\n')));
        // The request has no "subtitles". With a subtitle link the value is 1, as subtitles()
        // checks.
        QCOMPARE(task->has_cc, 0);
        QCOMPARE(StoragePath::Instance()->getLocation(task->locationId),
                 QDir::tempPath() + QStringLiteral("/songvane save/here/"));

        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        // A JSON bool does not hide the thumbnail.
        QCOMPARE(row->show_snapshot, 1);
        QCOMPARE(row->meta, task->meta);

        // A number hides it.
        const LibraryItemPtr hidden = run(
            QJsonObject{{"hideThumbnails", 1},
                        {"downloadUrl", kPage},
                        {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 1)}}}},
            false);
        QVERIFY(hidden);
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr hiddenRow = Database::Instance()->libraryGetByFileId(hidden->fileId);
        QVERIFY(hiddenRow);
        QCOMPARE(hiddenRow->show_snapshot, 0);
        // No save folder: the current one.
        QCOMPARE(hidden->locationId, StoragePath::Instance()->locationId(QString()));
    }

    // A request that names the media link alone, without the page it came
    // from, is a task like any other: its row is stored with an empty
    // source link (it used to be dropped, so the download vanished from the
    // library at the next start), and archiving files that row.
    void requestWithoutAPageLinkKeepsItsRow()
    {
        const LibraryItemPtr task = run(
            QJsonObject{{"name", "Clip"}, {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 720)}}}},
            false);
        QVERIFY(task);
        QCOMPARE(task->sourceUrl, QString());
        QVERIFY(Database::Instance()->flush(30000));
        LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        // QString treats null and empty as equal here, so the row may hold either.
        QCOMPARE(row->sourceUrl, QString());
        QCOMPARE(storedLink(row), QStringLiteral("V"));

        // The test writes the media file itself, at the place where the download would have left
        // it. It is closed before archiving so that the bytes are on disk and no open handle
        // stands in the way of moving it.
        QFile media(task->filePath);
        QVERIFY(media.open(QIODevice::WriteOnly));
        QCOMPARE(media.write("media bytes"), qint64(11));
        media.close();
        QCOMPARE(m_model->archivesLibrary(task->fileId), task);
        // The row is read again because the earlier one shows the state before archiving. The path
        // is now under "video/" and the kind has changed from downloading to FILE_VIDEO.
        row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        QCOMPARE(row->relativepath, QStringLiteral("video/Clip.mp4"));
        QCOMPARE(row->medialocation, int(FILE_VIDEO));
        QVERIFY(row->fileExists());
        // Nothing downloaded counts as the download of "no link".
        QVERIFY(!m_model->isFilesDownloaded(QString(), QStringLiteral("mp4")));
        // Takes this test's record off the server, so that it cannot arrive late and be counted in
        // the next test.
        waitForRecords(1);
    }

    // A request without a stream makes nothing, and is still counted.
    void noStreamNoTask_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("statistics");
        QTest::newRow("no downloadInfo") << QJsonObject{{"ext", "mp4"}} << "0p";
        QTest::newRow("downloadInfo is an array") << QJsonObject{{"downloadInfo", QJsonArray{1, 2}}} << "0p";
        // A "bit" that cannot be read as a number asks for no stream, even though an audio link is
        // there. The statistics then say 0, with the "k" of an mp3.
        QTest::newRow("bit is not a number")
            << QJsonObject{{"ext", "mp3"}, {"downloadInfo", QJsonObject{{"bit", "abc"}, {"audio", stream("A", 1)}}}}
            << "0k";
        // The audio entry is not used in place of the missing video.
        QTest::newRow("video bit without a video")
            << QJsonObject{{"downloadInfo", QJsonObject{{"bit", 2}, {"audio", stream("A", 1)}}}} << "0p";
        // An empty link makes no task, yet the quality of that entry is still read: 1 gives "1k".
        QTest::newRow("audio without a link")
            << QJsonObject{{"downloadInfo", QJsonObject{{"bit", 1}, {"audio", stream("", 1)}}}} << "1k";
        QTest::newRow("meta is not an object")
            << QJsonObject{{"downloadInfo", QJsonObject{{"bit", 9}, {"meta", "text"}}}} << "0p";
    }

    void noStreamNoTask()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, statistics);
        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        QVERIFY(!run(request, true));
        QCOMPARE(fake.count("downloadFile"), 0);
        QCOMPARE(ball.count(), 0);
        QCOMPARE(waitForRecords(1), QStringList{statistics});
        // A request is counted twice over: by the record on the server and by this analytics
        // event. Neither depends on a task being made.
        QCOMPARE(analyticsEvents().last(), QStringLiteral("dl_downloads"));
    }

    void namesThatCleanToNothing()
    {
        // Each forbidden character becomes a blank, so this name is left with blanks only. It is
        // then treated like an empty name and gets the local time, which starts with the year.
        const LibraryItemPtr task = run(
            QJsonObject{{"name", "?*:/"}, {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 1)}}}}, false);
        QVERIFY(task);
        QVERIFY2(task->title.startsWith(QString::number(QDate::currentDate().year()) + QLatin1Char('_')),
                 qPrintable(task->title));

        const LibraryItemPtr cleaned = run(
            QJsonObject{{"name", "a/b:c"}, {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 1)}}}},
            false);
        // One blank for each replaced character, with the letters kept.
        QCOMPARE(cleaned->title, QStringLiteral("a b c"));
    }

    // An extension that is not 1 to 5 letters or digits refuses the whole
    // request, whatever it asks for: no task, no picture, no change, no
    // call to the library.
    void badExtensionIsRefused_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<bool>("update");
        // The three objects are good requests for audio, video and a picture, so a refusal can
        // only come from the extension.
        const QJsonObject audio{{"bit", 1}, {"audio", stream("A", 128)}};
        const QJsonObject video{{"bit", 2}, {"video", stream("V", 720)}};
        const QJsonObject image{{"bit", 4}, {"image", QJsonObject{{"link", "https://img.example/i"}}}};
        QTest::newRow("folders, audio") << "mp3/../../../../x" << audio << false;
        QTest::newRow("folders, video") << "mp4/../../x" << video << false;
        QTest::newRow("folders, picture") << "jpg/../../x" << image << false;
        QTest::newRow("folders, task update") << "m3u8/../../x" << video << true;
        QTest::newRow("parent") << ".." << audio << false;
        QTest::newRow("leading point") << ".mp3" << audio << false;
        // Six characters, one more than the limit.
        QTest::newRow("too long") << "mp3mp3" << audio << false;
        QTest::newRow("backslash") << "mp3\\x" << audio << false;
        QTest::newRow("blank") << "mp 3" << image << false;
        // Put together from pieces because a C string literal ends at its first NUL: "mp3\0x"
        // would reach the test as a plain, valid "mp3".
        QTest::newRow("NUL") << QString("mp3") + QChar(0) + QString("x") << audio << false;
    }

    void badExtensionIsRefused()
    {
        QFETCH(QString, ext);
        QFETCH(QJsonObject, info);
        QFETCH(bool, update);
        // The task that the update row names. In the other rows it is a bystander that must stay
        // as it is.
        const LibraryItemPtr other = batchTask();
        QVERIFY(Database::Instance()->flush(30000));
        // Taken after the flush, so that the bystander's own row is included. The same index at
        // the end means that no row was added.
        const int rowsBefore = Database::Instance()->getLibraryLastIndex();
        fake.clearCalls();
        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        QJsonObject request{{"ext", ext}, {"name", "Song"}, {"downloadUrl", kPage}, {"downloadInfo", info}};
        // The id goes in as text, since a JSON number would not be taken as a row id.
        if (update)
            request.insert(QStringLiteral("param"), QString::number(other->fileId));

        QVERIFY(!run(request, false));
        QCOMPARE(fake.count("downloadFile"), 0);
        QCOMPARE(ball.count(), 0);
        QCOMPARE(other->title, QStringLiteral("old"));
        QCOMPARE(other->format, QStringLiteral("mp4"));
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(Database::Instance()->getLibraryLastIndex(), rowsBefore);
        QCOMPARE(Database::Instance()->libraryGetByFileId(other->fileId)->title, QStringLiteral("old"));
    }

    // --- tasks named by the request ------------------------------------------------

    void existingTaskIsUpdatedAndRestarted()
    {
        const LibraryItemPtr task = batchTask();
        QVERIFY(Database::Instance()->flush(30000));
        fake.clearCalls();

        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        // Sent as a batch request, so the audio's quality of 0 turns into 128 in the link, while
        // the task's quality comes from the video.
        const LibraryItemPtr announced = run(
            QJsonObject{{"param", QString::number(task->fileId)},
                        {"ext", "m3u8"},
                        {"name", "New"},
                        {"thumbnail", "new.png"},
                        {"duration", "01:02"},
                        {"totalSize", 4321},
                        {"favicon", "new.ico"},
                        {"hideThumbnails", 1},
                        {"downloadUrl", kPage},
                        {"downloadInfo",
                         QJsonObject{{"bit", 3}, {"video", stream("V", 1080)}, {"audio", stream("A", 0)},
                                     {"meta", QJsonObject{{"title", "t"}}}}}},
            true);
        // The same task, started.
        QCOMPARE(announced, task);
        QCOMPARE(task->title, QStringLiteral("New"));
        QCOMPARE(task->downloadUrl(), QStringLiteral("V;A&xmlink_quality=128"));
        QCOMPARE(task->filesize, qint64(4321));
        QCOMPARE(task->snapshot, QStringLiteral("new.png"));
        QCOMPARE(task->favicon, QStringLiteral("new.ico"));
        QCOMPARE(task->quality, 1080);
        QCOMPARE(task->show_snapshot, 0);
        // The playlist type of the request is added to the kind the task already had.
        QCOMPARE(task->medialocation, FILE_DOWNLOADING_VIDEO | FILE_M3U8);
        QCOMPARE(fake.count("downloadFile"), 1);
        // HLS video: kinds 2 + 4.
        QCOMPARE(fake.calls("downloadFile").at(0).number(3), 6);
        QCOMPARE(ball.count(), 0);

        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QCOMPARE(row->title, QStringLiteral("New"));
        QCOMPARE(storedLink(row), QStringLiteral("V;A&xmlink_quality=128"));
        QCOMPARE(row->filesize, qint64(4321));
        QCOMPARE(row->duration, QStringLiteral("01:02"));
        QCOMPARE(row->quality, 1080);
        QCOMPARE(row->show_snapshot, 0);
        QCOMPARE(row->medialocation, FILE_DOWNLOADING_VIDEO | FILE_M3U8);
        QCOMPARE(row->meta, task->meta);
        QCOMPARE(waitForRecords(1), QStringList{QStringLiteral("1080p")});
    }

    void pausedTaskIsOnlyUpdated()
    {
        const LibraryItemPtr task = batchTask();
        // The pause is set directly on the item, as if the user had stopped the task while its
        // parse was still running.
        task->progressState = PROGRESS_PAUSED;
        fake.clearCalls();
        m_model->download(QJsonObject{{"param", QString::number(task->fileId)},
                                      {"name", "Paused"},
                                      {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 720)}}}},
                          true);
        QCOMPARE(task->title, QStringLiteral("Paused"));
        QCOMPARE(task->downloadUrl(), QStringLiteral("V"));
        // The new link and title are stored, but the pause holds: the library is not called until
        // something else restarts the task.
        QCOMPARE(task->progressState, int(PROGRESS_PAUSED));
        QCOMPARE(fake.count("downloadFile"), 0);
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(Database::Instance()->libraryGetByFileId(task->fileId)->title, QStringLiteral("Paused"));
    }

    void unknownOrBadRowIdChangesNothing_data()
    {
        QTest::addColumn<QJsonValue>("param");
        QTest::newRow("unknown row") << QJsonValue(QStringLiteral("999999"));
        // Text that reads as -5 is not the same as text that is no number. The latter counts as 0
        // and makes a new task, as rowIdThatIsNoNumber shows, whereas this one changes nothing.
        QTest::newRow("negative") << QJsonValue(QStringLiteral("-5"));
    }

    void unknownOrBadRowIdChangesNothing()
    {
        QFETCH(QJsonValue, param);
        const LibraryItemPtr other = batchTask();
        QVERIFY(Database::Instance()->flush(30000));
        fake.clearCalls();
        QVERIFY(!run(QJsonObject{{"param", param},
                                 {"name", "Changed"},
                                 {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 720)}}}},
                     true));
        QCOMPARE(fake.count("downloadFile"), 0);
        QCOMPARE(other->title, QStringLiteral("old"));
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(Database::Instance()->libraryGetByFileId(other->fileId)->title, QStringLiteral("old"));
        // The refused request is still counted, with the quality it asked for.
        QCOMPARE(waitForRecords(1), QStringList{QStringLiteral("720p")});
    }

    // A row id that is no number is 0: a new task.
    void rowIdThatIsNoNumber()
    {
        const LibraryItemPtr task = run(QJsonObject{{"param", "x"},
                                                    {"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 1)}}}},
                                        true);
        QVERIFY(task);
        // The new task has an id of its own and not the 0 that was read from "x".
        QVERIFY(task->fileId > 0);
    }

    // --- subtitles ----------------------------------------------------------------

    void subtitles_data()
    {
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("ext");
        // An empty event marks a row where no subtitle file may be fetched.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("video");

        QTest::newRow("video") << QJsonObject{{"bit", 2}, {"video", stream("V", 720)}} << "" << "dl_sub_sub"
                               << "vtt" << true;
        // The suffix follows the kind of media and not the link: the same ".vtt" address is saved
        // as "lrc" for music.
        QTest::newRow("music") << QJsonObject{{"bit", 1}, {"audio", stream("A", 128)}} << "" << "dl_sub_lrc"
                               << "lrc" << false;
        QTest::newRow("new m3u8 video fetches none")
            << QJsonObject{{"bit", 2}, {"video", stream("V", 720)}} << "m3u8" << "" << "" << true;
    }

    void subtitles()
    {
        QFETCH(QJsonObject, info);
        QFETCH(QString, ext);
        QFETCH(QString, event);
        QFETCH(QString, suffix);
        QFETCH(bool, video);

        // Events pile up over the whole run, so the size is noted here and only what comes after
        // it is compared.
        const int eventsBefore = analyticsEvents().size();
        const LibraryItemPtr task = run(QJsonObject{{"name", "My: Song"},
                                                    {"ext", ext},
                                                    {"subtitles", " https://subs.example/s.vtt "},
                                                    {"downloadInfo", info}},
                                        false);
        QVERIFY(task);
        QCOMPARE(task->has_cc, 1);
        const QStringList events = analyticsEvents().mid(eventsBefore);
        QList<FakeQuarrioCall> subtitleCalls;
        // The media and the subtitles both go through downloadFile, so the subtitle call is picked
        // out by its link. The request pads that link with blanks, and the match shows that they
        // were removed.
        for (const FakeQuarrioCall &call : fake.calls("downloadFile")) {
            if (call.text(0) == "https://subs.example/s.vtt")
                subtitleCalls << call;
        }
        // has_cc is 1 here as well: the task notes that it has subtitles although no file is
        // fetched for them.
        if (event.isEmpty()) {
            QCOMPARE(subtitleCalls.size(), 0);
            QCOMPARE(events, QStringList{QStringLiteral("dl_downloads")});
            return;
        }
        QCOMPARE(events, (QStringList{QStringLiteral("dl_downloads"), event}));
        QCOMPARE(subtitleCalls.size(), 1);
        const QFileInfo target(QString::fromLocal8Bit(subtitleCalls.at(0).text(1)));
        const QString folder = video ? StoragePath::Instance()->locationVideoDir()
                                     : StoragePath::Instance()->locationMusicDir();
        // absolutePath() has no slash at its end, so cleanPath() takes the one off the folder
        // before the two are compared.
        QCOMPARE(target.absolutePath(), QDir::cleanPath(folder));
        QVERIFY(!target.filePath().contains(QLatin1String("//")));
        QCOMPARE(target.suffix(), suffix);
        // The library gets no quality for a plain file.
        QCOMPARE(subtitleCalls.at(0).number(4), 0);
    }

    // --- the fly-to ball ---------------------------------------------------------------

    void oneBallAtATime()
    {
        // Long enough for the three requests that follow to fall within it. The wait of 400 ms
        // further down outlasts it.
        DataManage::setBallQuietMs(300);
        const QJsonObject request{{"downloadInfo", QJsonObject{{"bit", 2}, {"video", stream("V", 1)}}}};
        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        // Has to be registered before the call that prints the message. Qt Test also fails the
        // test if the message never comes, so this checks the output too.
        QTest::ignoreMessage(QtDebugMsg, "[Animation Ball]");
        m_model->download(request, false);
        QCOMPARE(ball.count(), 1);
        QCOMPARE(ball.at(0).at(0).toPoint(), QPoint(0, 0));

        // Within the quiet time: none, also from another model.
        m_model->download(request, false);
        // The quiet time must outlive the instance. The first spy keeps its count after its model
        // is gone, so the sum below covers both models. m_model has to point to the new one for
        // cleanup().
        DataManage::DeleteInstance();
        m_model = DataManage::Instance();
        QSignalSpy ball2(m_model, &DataManage::sShowBallAnimation);
        m_model->download(request, false);
        QCOMPARE(ball.count() + ball2.count(), 1);

        // Afterwards again.
        QTest::qWait(400);
        QTest::ignoreMessage(QtDebugMsg, "[Animation Ball]");
        m_model->download(request, false);
        QCOMPARE(ball2.count(), 1);
        // The setting is static and initTestCase runs only once, so it is put back to 0 for
        // whatever runs next.
        DataManage::setBallQuietMs(0);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp and
// not in a header.
SONGVANE_TEST_MAIN(TestDataManageDownload)
#include "tst_datamanagedownload.moc"
