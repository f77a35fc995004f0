// The rows' thumbnails and favicons through the real download library and
// the test server: the cache, the answers of their own downloads, the
// re-requests after failures within their bound, and the letterboxing.
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/RowPopups.h"
#include "core/OutsidePicture.h"
#include "engine/Quarrioutil.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {
// Encodes a single-colour picture in memory. PNG is lossless and RGB32 has no transparency, so the
// colour put in here can be compared exactly once a row has decoded and drawn it.
QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True only when every byte was taken, which also holds for empty content (0 == 0), as the "empty
// file" case needs. The file closes on return, so the bytes are on disk before a row is told to
// look for them.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Finds the label by its object name, which must exist, since the pointer is used at once. A label
// without a pixmap gives a null image.
QImage shown(QWidget *row, const char *label)
{
    return row->findChild<QLabel *>(QString::fromLatin1(label))->pixmap(Qt::ReturnByValue).toImage();
}

// A null image gives an invalid colour, which equals none of the expected ones, so the polling
// comparisons simply go on until a picture appears. The middle pixel also stays clear of the grey
// bars beside a narrow thumbnail.
QColor centre(const QImage &image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Lets the pictures the rows handed to the shared picture thread be read
// and shown.
void settlePictures()
{
    // The order matters: once the pool is idle, the answers its tasks posted to this thread are
    // queued, and the next line delivers them. This covers file reading, not network downloads, so
    // cases that wait for the server poll instead.
    OutsidePicture::pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// One row of each kind in a list.
struct Rows
{
    // Passed to both rows, which nothing here deletes. It goes when a Rows leaves its scope, and
    // rowGoneWhileItsPictureDownloads() counts on that to end the rows early.
    QListWidget owner;
    DownloadingOperateWd *downloading;
    DownloadedOperateWd *downloaded;

    Rows()
    {
        LibraryItemPtr record(new LibraryItem);
        record->fileId = 1;
        downloading = new DownloadingOperateWd(1, 1, nullptr, record, &owner);
        // With a known type the row keeps the first thumbnail it shows.
        // downloadingRowKeepsItsFirstThumbnail() sets the type again to test the other behaviour.
        downloading->setFileType(FILE_VIDEO);
        downloaded = new DownloadedOperateWd(2, nullptr, &owner);
    }
};
} // namespace

// Each case hands links to the rows and watches three things: the colour in the middle of a label,
// the row's call id (-1 when it has no download of its own) and the requests the server counted. A
// link maps to a cache file through StoragePath::urlSnapshotPath(), so a case can plant that file
// beforehand, or leave it out to force a download whose progress comes back through the wrapper's
// signals. Wrapper, server and cache are shared by the whole run, so cases stay apart by using a
// new path for each picture.
class TestRowPictures : public QObject
{
    Q_OBJECT

private:
    // Holds the library's data folder and the pictures that are opened by path rather than by
    // link. It is removed with the test object.
    QTemporaryDir m_dir;
    // Created in initTestCase() and deleted in cleanupTestCase(). Some cases emit its signals
    // themselves to play a download's progress to the rows.
    Quarrioutil *m_wrapper = nullptr;
    TestHttpServer m_server;
    // Counts up over the whole run and is never reset, so the first path is /picture1.png and none
    // comes twice. Resetting it would let a case find the cache file of an earlier one.
    int m_route = 0;

    // A fresh path, so that no cache file of another case is found.
    QString route(const HttpResponse &response)
    {
        const QString path = QStringLiteral("/picture%1.png").arg(++m_route);
        m_server.route("GET", path, response);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        // One string carries two paths with a double quote between them: the data folder inside
        // the temporary directory, then the Python archive beside the application.
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        QVERIFY(m_server.listen(true));
    }

    void cleanupTestCase()
    {
        // Called before the delete because a case may return while a download is still running,
        // such as the downloading row's repeated request in beginCodesOfOwnDownloads().
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void cachedPicturesDownloadNothing()
    {
        // The server offers red and blue while the planted cache files are green, yellow and
        // magenta, so the colour shown tells where a picture came from.
        const QString thumbnail = m_server.url() + route(HttpResponse::text(200, png({8, 8}, Qt::red), "image/png"));
        const QString favicon = m_server.url() + route(HttpResponse::text(200, png({8, 8}, Qt::blue), "image/png"));
        QVERIFY(write(StoragePath::urlSnapshotPath(thumbnail), png({100, 50}, Qt::green)));
        QVERIFY(write(StoragePath::urlSnapshotPath(favicon), png({16, 16}, Qt::yellow)));
        QVERIFY(write(StoragePath::urlSnapshotPath(favicon) + ".ico", png({16, 16}, Qt::magenta)));
        Rows rows;
        rows.downloading->setSnapshot(thumbnail);
        rows.downloading->setFavicon(favicon);
        rows.downloaded->setSnapshot(thumbnail);
        rows.downloaded->setFavicon(favicon);
        // Read on the shared picture thread.
        QTRY_COMPARE(centre(shown(rows.downloading, "downloadingSnapshot")), QColor(Qt::green));
        QTRY_COMPARE(centre(shown(rows.downloaded, "downloadedSnapshot")), QColor(Qt::green));
        QTRY_COMPARE(centre(shown(rows.downloading, "downloadingFavicon")), QColor(Qt::yellow));
        // The downloaded row keeps its favicons beside, with ".ico".
        QTRY_COMPARE(centre(shown(rows.downloaded, "downloadedFavicon")), QColor(Qt::magenta));
        // Gives an unwanted request time to reach the server. The count below covers every path,
        // so it holds only while no earlier case has asked the server for anything; Qt Test runs
        // the cases in the order they are declared.
        QTest::qWait(100);
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(rows.downloading->snapshotCallId(), -1);
        QCOMPARE(rows.downloaded->faviconCallId(), -1);
    }

    void unchangedPictureFilesAreNotReadAgain_data()
    {
        QTest::addColumn<QSize>("shownAt"); // invalid: letterboxed
        QTest::addColumn<QSize>("drawn");
        // A default QSize is -1 x -1 and so invalid, which sends this row through
        // letterboxedFileLater(). The 40 x 40 source then comes back on the full 124 x 70 canvas.
        QTest::newRow("thumbnail") << QSize() << QSize(124, 70);
        QTest::newRow("favicon") << QSize(RowPopups::kFaviconSide, RowPopups::kFaviconSide) << QSize(32, 32);
    }

    // A picture file read before and unchanged since is answered at once,
    // without a decoding on the shared picture thread; changed, it is read
    // again.
    void unchangedPictureFilesAreNotReadAgain()
    {
        QFETCH(QSize, shownAt);
        QFETCH(QSize, drawn);
        const QString path = m_dir.filePath(QStringLiteral("unchanged-%1.png").arg(QTest::currentDataTag()));
        QObject context;
        QPixmap answer;
        bool answered = false;
        // Whether the answer came before the call returned.
        auto ask = [&] {
            // Cleared on each call, so an answer to an earlier question cannot pass for one to
            // this question.
            answered = false;
            // May run long after ask() has returned. It writes to variables of the test function,
            // not of ask(), so they are still alive when settlePictures() delivers a late answer.
            auto done = [&](const QPixmap &picture) {
                answer = picture;
                answered = true;
            };
            if (shownAt.isValid())
                RowPopups::pictureFileLater(path, shownAt, &context, done);
            else
                RowPopups::letterboxedFileLater(path, &context, done);
            return answered;
        };

        QVERIFY(write(path, png({40, 40}, Qt::red)));
        // The file has not been read before, so the answer has to come through the pool. An
        // immediate answer here would mean the path was already remembered.
        QVERIFY(!ask());
        settlePictures();
        QVERIFY(answered);
        QCOMPARE(answer.size(), drawn);
        QCOMPARE(centre(answer.toImage()), QColor(Qt::red));

        QVERIFY(ask());
        QCOMPARE(answer.size(), drawn);
        QCOMPARE(centre(answer.toImage()), QColor(Qt::red));

        // Rewritten with another picture, a second later (the write above
        // may fall within the same millisecond).
        QVERIFY(write(path, png({40, 40}, Qt::blue)));
        QFile file(path);
        // ReadWrite opens the file without emptying it, so the new picture stays in place while
        // its time is changed. WriteOnly alone would truncate it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(1),
                                 QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(!ask());
        settlePictures();
        QVERIFY(answered);
        QCOMPARE(centre(answer.toImage()), QColor(Qt::blue));
        // The second reading replaced the remembered picture, so the blue one is now answered at
        // once, just as the red one was.
        QVERIFY(ask());
        QCOMPARE(centre(answer.toImage()), QColor(Qt::blue));
    }

    // A favicon shown before is shown again at once, as the downloading
    // rows do at every progress report.
    void shownFaviconIsShownAgainAtOnce()
    {
        // With a 404 behind the link, yellow can come from the planted cache file alone, and a
        // needless request would show in the count at the end.
        const QString path = route(HttpResponse::text(404, "gone"));
        const QString url = m_server.url() + path;
        QVERIFY(write(StoragePath::urlSnapshotPath(url), png({16, 16}, Qt::yellow)));
        Rows rows;
        rows.downloading->setFavicon(url);
        settlePictures();
        QCOMPARE(centre(shown(rows.downloading, "downloadingFavicon")), QColor(Qt::yellow));
        Rows others;
        others.downloading->setFavicon(url);
        // Compared without settlePictures() or polling in between: the second row must have its
        // favicon by the time setFavicon() returns.
        QCOMPARE(centre(shown(others.downloading, "downloadingFavicon")), QColor(Qt::yellow));
        QCOMPARE(m_server.requestCount(path), 0);
    }

    void downloadingRowKeepsItsFirstThumbnail_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QColor>("kept");
        QTest::newRow("type known") << int(FILE_VIDEO) << QColor(Qt::green);
        // A type of 0 stands for not yet known. Here the second, blue picture replaces the green
        // one, while the row above stays green.
        QTest::newRow("type not yet known") << 0 << QColor(Qt::blue);
    }

    // Once a downloading row of a known file type has shown a thumbnail,
    // the links it is given later are not read; a row whose type is not
    // known yet shows the picture of the latest.
    void downloadingRowKeepsItsFirstThumbnail()
    {
        QFETCH(int, fileType);
        QFETCH(QColor, kept);
        const QString first = m_server.url() + route(HttpResponse::text(404, "gone"));
        const QString second = m_server.url() + route(HttpResponse::text(404, "gone"));
        QVERIFY(write(StoragePath::urlSnapshotPath(first), png({100, 50}, Qt::green)));
        QVERIFY(write(StoragePath::urlSnapshotPath(second), png({100, 50}, Qt::blue)));
        Rows rows;
        rows.downloading->setFileType(fileType);
        rows.downloading->setSnapshot(first);
        // The first thumbnail must be on screen before the second link is given, because the row
        // starts keeping its picture once one has been shown.
        settlePictures();
        QCOMPARE(centre(shown(rows.downloading, "downloadingSnapshot")), QColor(Qt::green));
        rows.downloading->setSnapshot(second);
        settlePictures();
        QCOMPARE(centre(shown(rows.downloading, "downloadingSnapshot")), kept);
        QCOMPARE(rows.downloading->snapshotCallId(), -1);
    }

    void ownDownloadIsDrawnWhenDone()
    {
        HttpResponse slow = HttpResponse::text(200, png({60, 30}, Qt::red), "image/png");
        // The delay keeps both downloads running while the signals below are emitted by hand. A
        // quick answer could turn the label red before the check that it is not.
        slow.delayMs = 600;
        const QString path = route(slow);
        const QString url = m_server.url() + path;
        Rows rows;
        rows.downloading->setSnapshot(url);
        rows.downloaded->setSnapshot(url);
        const int first = rows.downloading->snapshotCallId();
        const int second = rows.downloaded->snapshotCallId();
        // -1 would mean that no download was started. The two rows get different ids for the same
        // link because thumbnail downloads are not shared, hence the two requests counted at the
        // end.
        QVERIFY(first >= 2);
        QVERIFY(second >= 2 && second != first);
        // Another download's end, or one thread's, draws nothing.
        emit m_wrapper->sDownloadDone(first + second, -1);
        emit m_wrapper->sDownloadDone(first, 0);
        QVERIFY(centre(shown(rows.downloading, "downloadingSnapshot")) != QColor(Qt::red));
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(rows.downloading, "downloadingSnapshot")), QColor(Qt::red), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(rows.downloaded, "downloadedSnapshot")), QColor(Qt::red), 20000);
        QCOMPARE(m_server.requestCount(path), 2);
    }

    // A downloaded row re-pointed at another record (rebind) draws no
    // picture that was on its way for the record before, when its download
    // ends or when the re-apply timer would have run, and asks for none.
    void reboundRowDrawsNoPictureOfTheRecordBefore()
    {
        HttpResponse slow = HttpResponse::text(200, png({60, 30}, Qt::red), "image/png");
        slow.delayMs = 300;
        const QString thumbnailPath = route(slow);
        const QString faviconPath = route(HttpResponse::text(200, png({16, 16}, Qt::blue), "image/png"));
        const QString thumbnail = m_server.url() + thumbnailPath;
        const QString favicon = m_server.url() + faviconPath;
        Rows rows;
        // Both labels are recorded before any link is given, so the comparison at the end shows
        // that nothing was drawn, whatever the placeholder looks like.
        const QImage placeholder = shown(rows.downloaded, "downloadedSnapshot");
        const QImage noFavicon = shown(rows.downloaded, "downloadedFavicon");
        rows.downloaded->setSnapshot(thumbnail);
        rows.downloaded->setFavicon(favicon);
        QVERIFY(rows.downloaded->snapshotCallId() >= 2);
        QVERIFY(rows.downloaded->faviconCallId() >= 2);
        // Called before the event loop has run again, so neither download can have been reported
        // to the row yet.
        rows.downloaded->rebind(3, nullptr);
        QCOMPARE(rows.downloaded->fileId(), 3);
        // The ids are dropped inside rebind() itself. The ends of the old downloads, which still
        // arrive later, then match nothing the row is waiting for.
        QCOMPARE(rows.downloaded->snapshotCallId(), -1);
        QCOMPARE(rows.downloaded->faviconCallId(), -1);
        // Both downloads end, then more than the timer's 2 s pass.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(StoragePath::urlSnapshotPath(thumbnail))
                                     && QFile::exists(StoragePath::urlSnapshotPath(favicon) + ".ico"),
                                 20000);
        // The downloads themselves are not cancelled: their cache files were just waited for. Past
        // this wait both a late answer and the timer have had their chance to draw or to ask
        // again, which a second request below would reveal.
        QTest::qWait(2500);
        QCOMPARE(shown(rows.downloaded, "downloadedSnapshot"), placeholder);
        QCOMPARE(shown(rows.downloaded, "downloadedFavicon"), noFavicon);
        QCOMPARE(m_server.requestCount(thumbnailPath), 1);
        QCOMPARE(m_server.requestCount(faviconPath), 1);
    }

    void beginCodesOfOwnDownloads_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("downloadingAsks");
        QTest::addColumn<bool>("downloadedAsks");
        QTest::newRow("302") << 302 << true << true;
        // On a 404 or 500 begin code the downloaded row does not ask again at once, unlike the
        // downloading row. It still retries dead links, as deadLinksAreAskedForAFewTimesOnly()
        // counts four requests for it too, but not in answer to this signal.
        QTest::newRow("404") << 404 << true << false;
        QTest::newRow("500") << 500 << true << false;
        QTest::newRow("200") << 200 << false << false;
    }

    // Begin codes fed through the wrapper: a re-request is a new download
    // with a new call id.
    void beginCodesOfOwnDownloads()
    {
        QFETCH(int, code);
        QFETCH(bool, downloadingAsks);
        QFETCH(bool, downloadedAsks);
        HttpResponse slow = HttpResponse::text(200, png({8, 8}, Qt::red), "image/png");
        // Keeps the real downloads from reporting their own begin code before the ones emitted
        // below.
        slow.delayMs = 400;
        const QString url = m_server.url() + route(slow);
        Rows rows;
        rows.downloading->setSnapshot(url);
        rows.downloaded->setSnapshot(url);
        const int first = rows.downloading->snapshotCallId();
        const int second = rows.downloaded->snapshotCallId();
        emit m_wrapper->sDownloadBegin(first, code, 0, false);
        emit m_wrapper->sDownloadBegin(second, code, 0, false);
        // Read straight after the signals, with no events processed in between, so a repeated
        // request must be started while the signal is being handled. A changed id is the sign of
        // it; with 200 both ids must stay the same.
        QCOMPARE(rows.downloading->snapshotCallId() != first, downloadingAsks);
        QCOMPARE(rows.downloaded->snapshotCallId() != second, downloadedAsks);
        // Every re-request fetches the same link into the same cache file.
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(rows.downloaded, "downloadedSnapshot")), QColor(Qt::red), 20000);
    }

    void deadLinksAreAskedForAFewTimesOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("downloadingRow");
        // Both kinds of row are tried with both codes, since they retry on different occasions but
        // must stop at the same bound.
        QTest::newRow("404, downloading row") << 404 << true;
        QTest::newRow("404, downloaded row") << 404 << false;
        QTest::newRow("500, downloading row") << 500 << true;
        QTest::newRow("500, downloaded row") << 500 << false;
    }

    // The first request and at most three more; the begin code and the
    // failed state of one download count once.
    void deadLinksAreAskedForAFewTimesOnly()
    {
        QFETCH(int, status);
        QFETCH(bool, downloadingRow);
        const QString path = route(HttpResponse::text(status, "gone"));
        Rows rows;
        if (downloadingRow)
            rows.downloading->setSnapshot(m_server.url() + path);
        else
            rows.downloaded->setSnapshot(m_server.url() + path);
        // One request and three repeats make four. Waiting for the fourth proves that the row does
        // retry; the pause after it leaves time for a fifth, which the exact count would catch.
        QVERIFY(m_server.waitForRequests(path, 4, 30000));
        QTest::qWait(1500);
        QCOMPARE(m_server.requestCount(path), 4);
        // A drawn thumbnail is 124 x 70, so any other size means the label still has its
        // placeholder and the error text was not taken for a picture.
        QVERIFY(shown(rows.downloaded, "downloadedSnapshot").size() != QSize(124, 70));
    }

    void brokenCacheFilesAreFetchedAgain_data()
    {
        QTest::addColumn<QByteArray>("cached");
        // A cache file that merely exists must not count as a hit. One row has nothing to decode,
        // the other has content that is no picture.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("<html>not a picture</html>");
    }

    void brokenCacheFilesAreFetchedAgain()
    {
        QFETCH(QByteArray, cached);
        const QString path = route(HttpResponse::text(200, png({8, 8}, Qt::blue), "image/png"));
        const QString url = m_server.url() + path;
        QVERIFY(write(StoragePath::urlSnapshotPath(url), cached));
        Rows rows;
        // These two calls read the same planted file. The downloaded row's favicon would not do
        // here, because it looks for a cache file ending in ".ico".
        rows.downloading->setFavicon(url);
        rows.downloaded->setSnapshot(url);
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(rows.downloading, "downloadingFavicon")), QColor(Qt::blue), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(rows.downloaded, "downloadedSnapshot")), QColor(Qt::blue), 20000);
    }

    // Downloading rows share one favicon download of a site.
    void downloadingRowsShareTheFaviconDownload()
    {
        HttpResponse slow = HttpResponse::text(200, png({16, 16}, Qt::cyan), "image/png");
        // Leaves the first download running when the second row asks, so there is something to
        // share.
        slow.delayMs = 500;
        const QString path = route(slow);
        Rows first;
        Rows second;
        first.downloading->setFavicon(m_server.url() + path);
        second.downloading->setFavicon(m_server.url() + path);
        // Equal ids show that the second row joined the running download. It must still be drawn
        // when that download ends, which is why the next check looks at the second row.
        QCOMPARE(first.downloading->faviconCallId(), second.downloading->faviconCallId());
        QTRY_COMPARE_WITH_TIMEOUT(centre(shown(second.downloading, "downloadingFavicon")), QColor(Qt::cyan), 20000);
        // Counted before the downloaded row is given the link, since that row stores its favicon
        // in a file of its own and could add a request.
        QCOMPARE(m_server.requestCount(path), 1);
        // The downloaded row's favicon lands beside the thumbnail cache.
        first.downloaded->setFavicon(m_server.url() + path);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(StoragePath::urlSnapshotPath(m_server.url() + path) + ".ico"), 20000);
    }

    void rowGoneWhileItsPictureDownloads()
    {
        HttpResponse slow = HttpResponse::text(200, png({8, 8}, Qt::red), "image/png");
        slow.delayMs = 300;
        const QString path = route(slow);
        {
            Rows rows;
            rows.downloading->setSnapshot(m_server.url() + path);
            rows.downloaded->setSnapshot(m_server.url() + path);
            rows.downloaded->setFavicon(m_server.url() + path);
        }
        // Three links were set, two thumbnails and one favicon, so three requests are expected
        // even though the rows are gone by now.
        QVERIFY(m_server.waitForRequests(path, 3, 20000));
        // Longer than the 300 ms delay, so the downloads end while no row is left. The case passes
        // if handling those ends touches nothing that was destroyed.
        QTest::qWait(800);
    }

    void badSources()
    {
        Rows rows;
        const QImage placeholder = shown(rows.downloaded, "downloadedSnapshot");
        // An empty source, text that is no link, a path to a missing file and a source of 10000
        // characters: each must leave the rows without a download and without a new picture.
        for (const QString &source : {QString(), QStringLiteral("not a link"), QStringLiteral("/no/such/file.png"),
                                      QString(10000, QLatin1Char('x'))}) {
            rows.downloading->setSnapshot(source);
            rows.downloading->setFavicon(source);
            rows.downloaded->setSnapshot(source);
            rows.downloaded->setFavicon(source);
        }
        QCOMPARE(rows.downloading->snapshotCallId(), -1);
        QCOMPARE(rows.downloaded->snapshotCallId(), -1);
        QCOMPARE(shown(rows.downloaded, "downloadedSnapshot"), placeholder);
        // A local picture (a downloaded photo) is drawn without a download.
        const QString local = m_dir.filePath(QStringLiteral("local.png"));
        QVERIFY(write(local, png({40, 40}, Qt::darkGreen)));
        rows.downloaded->setSnapshot(local);
        QTRY_COMPARE(centre(shown(rows.downloaded, "downloadedSnapshot")), QColor(Qt::darkGreen));
        QCOMPARE(rows.downloaded->snapshotCallId(), -1);
    }

    // Pictures of half a megabyte stating 12000 x 12000 pixels, cached for
    // a dead link or downloaded as a photo, are refused unread: the peak
    // memory stays where it was and the rows keep their placeholders.
    void largePicturesAreRefusedUnread()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        // The dead link makes sure that no usable picture can arrive from the server once the
        // cached one is refused.
        const QString url = m_server.url() + route(HttpResponse::text(404, "gone"));
        QVERIFY(LargePng::writeTo(StoragePath::urlSnapshotPath(url)));
        // Planted under both names, because the downloaded row looks for its favicon with ".ico"
        // while the downloading row uses the plain path.
        QVERIFY(LargePng::writeTo(StoragePath::urlSnapshotPath(url) + ".ico"));
        const QString photo = m_dir.filePath(QStringLiteral("large-photo.png"));
        QVERIFY(LargePng::writeTo(photo));
        Rows rows;
        const QImage placeholder = shown(rows.downloaded, "downloadedSnapshot");
        const QImage noSnapshot = shown(rows.downloading, "downloadingSnapshot");
        const QImage noFavicon = shown(rows.downloading, "downloadingFavicon");

        PeakMemory peak;
        // Started after the rows and the placeholder images exist, so their memory does not count
        // as growth.
        peak.start();
        rows.downloading->setSnapshot(url);
        rows.downloading->setFavicon(url);
        rows.downloaded->setSnapshot(photo);
        rows.downloaded->setFavicon(url);
        settlePictures();
        // Decoded at 4 bytes a pixel, 12000 x 12000 would take 576,000,000 bytes, about 549 MiB,
        // far above the 64 MiB allowed. A failure prints the growth in MiB, hence the shift by 20.
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QCOMPARE(shown(rows.downloaded, "downloadedSnapshot"), placeholder);
        QCOMPARE(shown(rows.downloading, "downloadingSnapshot"), noSnapshot);
        QCOMPARE(shown(rows.downloading, "downloadingFavicon"), noFavicon);
        // This label has no placeholder to compare with, so an absent pixmap is the sign that
        // nothing was drawn.
        QVERIFY(shown(rows.downloaded, "downloadedFavicon").isNull());
        QCOMPARE(rows.downloaded->snapshotCallId(), -1);
    }

    void letterboxing_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("left");  // first column of the picture on the canvas
        QTest::addColumn<int>("width"); // its width there
        // Pictures are scaled to the canvas height of 70 and centred. 200 x 100 becomes 140 x 70
        // and starts at (124 - 140) / 2 = -8, so 8 columns are cut off on each side. 50 x 100
        // becomes 35 x 70 and starts at 89 / 2 = 44, rounded down.
        QTest::newRow("wide") << QSize(200, 100) << -8 << 140;
        QTest::newRow("narrow") << QSize(50, 100) << 44 << 35;
        QTest::newRow("exact") << QSize(124, 70) << 0 << 124;
    }

    void letterboxing()
    {
        QFETCH(QSize, picture);
        QFETCH(int, left);
        QFETCH(int, width);
        QPixmap source(picture);
        source.fill(Qt::red);
        const QImage canvas = RowPopups::letterboxed(source).toImage();
        QCOMPARE(canvas.size(), QSize(124, 70));
        const QColor grey(QStringLiteral("#F7F7F7"));
        // Walks the middle line of the canvas. For the narrow picture, columns 44 to 78 must be
        // pure red and the rest pure grey, so an edge blended from both colours fails. For the
        // wide one every column is inside.
        for (int x = 0; x < 124; ++x) {
            const bool inside = x >= left && x < left + width;
            QCOMPARE(canvas.pixelColor(x, 35) == QColor(Qt::red), inside);
            if (!inside)
                QCOMPARE(canvas.pixelColor(x, 35), grey);
        }
    }

    void emptyPictureIsNotDrawn()
    {
        // A null picture must give a null result rather than an empty grey canvas, which a row
        // could otherwise show in place of its placeholder.
        QVERIFY(RowPopups::letterboxed(QPixmap()).isNull());
        Rows rows;
        const QImage placeholder = shown(rows.downloaded, "downloadedSnapshot");
        rows.downloaded->setSnapshot(QPixmap());
        QCOMPARE(shown(rows.downloaded, "downloadedSnapshot"), placeholder);
    }
};

SONGVANE_TEST_MAIN(TestRowPictures)
#include "tst_rowpictures.moc"
