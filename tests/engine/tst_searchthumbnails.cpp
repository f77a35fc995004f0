// The thumbnail loader against the fake download library: ids, the cache,
// retries after failed beginnings, delivery after the download's end,
// stopping and restarting the loader thread, and pictures decoded small and
// off the GUI thread.
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QThread>

namespace {

FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The picture is one flat colour, so tests tell pictures apart by their size: a test that replaces
// a picture gives the new one other dimensions than the default 8 x 6.
QByteArray pictureBytes(const char *format, const QSize &size = QSize(8, 6))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Truncate matters when a shorter file replaces a longer one, as no old tail may remain. The
    // file is closed when the function returns, so a reader that comes afterwards finds all the
    // bytes.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What the loader announced, in the order it arrived in the GUI thread.
struct Delivery
{
    QString signal;  // "image" or "path"
    int id = -1;
    QSize size;      // of the image; invalid for a null one
    QString path;
    bool inGuiThread = false;
    // Filled in for "image" entries; a "path" entry keeps false whatever thread it came from, so
    // test this field on the image only.
    bool emittedInGuiThread = false;
};

} // namespace

// All tests share one loader, one wrapper and one fake library, and Qt Test runs the slots in the
// order they are declared. Request ids keep counting from test to test, so apart from the first
// test each one looks up its deliveries by the id it was given.
class TestSearchThumbnails : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    Search *m_search = nullptr;
    QList<Delivery> m_deliveries;
    // Context object of the connections below. It lives in the GUI thread, so signals emitted in
    // another thread are queued to it unless the connection is direct.
    QObject *m_receiver = nullptr;
    // Guards the hash, which is written in whichever thread emits the signal. m_deliveries needs
    // no lock, since it is filled and read in the GUI thread only.
    QMutex m_emittedMutex;
    QHash<int, bool> m_emittedInGuiThread; // by request id, under m_emittedMutex

    QList<Delivery> deliveriesOf(int id) const
    {
        QList<Delivery> list;
        for (const Delivery &d : m_deliveries) {
            if (d.id == id)
                list << d;
        }
        return list;
    }

    // Both signals arrived for id, image first.
    bool delivered(int id) const
    {
        // The count must be exactly two, so a picture announced twice fails here as well as one
        // announced by half.
        const QList<Delivery> list = deliveriesOf(id);
        return list.size() == 2 && list.at(0).signal == QLatin1String("image")
               && list.at(1).signal == QLatin1String("path");
    }

    // A download handler that reports the given beginnings, one per call, then
    // writes the picture into the target and reports the end.
    void answerDownloads(QList<int> beginCodes, const QByteArray &picture)
    {
        // The handler is called once per download, and each call must take its code from the same
        // list, so the list is shared and not captured by value. With {404, 200} the first call
        // begins with 404 and the second with 200.
        auto codes = QSharedPointer<QList<int>>::create(beginCodes);
        fake().setHandler("downloadFile", [codes, picture](const FakeQuarrioCall &call) {
            // Once the list is used up every further beginning is 200, so an empty list means that
            // the first try succeeds.
            const int code = codes->isEmpty() ? 200 : codes->takeFirst();
            fake().fireBegin(call.id, code, picture.size());
            // Any other code reports a bad beginning and nothing more: no file is written and no
            // end follows, so the loader has to act on the beginning alone.
            if (code == 200) {
                const QString path = QString::fromLocal8Bit(call.text(1));
                // The file is written between the two reports, on the library's side, so that it
                // is in place before the end of the download is announced.
                fake().fire([path, picture](const FakeQuarrioCallbacks &) { writeBytes(path, picture); });
                fake().fireDone(call.id, -1);
            }
            return call.id;
        });
    }

private slots:
    void initTestCase()
    {
        fake().reset();
        // The fake's table is installed before the wrapper is made, and taken away in
        // cleanupTestCase() only after the wrapper is deleted, so the wrapper lives wholly on the
        // fake.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        m_search = Search::Instance();
        m_search->setDeliveryDelayMs(20);

        m_receiver = new QObject(this);
        // Runs in the emitting thread, which is the only place where that thread can be observed.
        // It is connected before the queued receiver below, and Qt calls receivers in the order of
        // connection, so the entry is in the hash by the time the delivery is recorded.
        connect(
            m_search, &Search::sUpdateImage, m_receiver,
            [this](int id) {
                QMutexLocker lock(&m_emittedMutex);
                m_emittedInGuiThread.insert(id, QThread::currentThread() == thread());
            },
            Qt::DirectConnection);
        connect(m_search, &Search::sUpdateImage, m_receiver, [this](int id, const QImage &image) {
            QMutexLocker lock(&m_emittedMutex);
            // A null QImage has the size 0 x 0, which QSize::isValid() accepts. QSize() is -1 x -1
            // and invalid, so the tests can recognise a null picture by its size.
            m_deliveries << Delivery{QStringLiteral("image"), id, image.isNull() ? QSize() : image.size(), QString(),
                                     QThread::currentThread() == thread(), m_emittedInGuiThread.value(id)};
        });
        connect(m_search, &Search::sUpdateImageV2, m_receiver, [this](int id, const QString &path) {
            m_deliveries << Delivery{QStringLiteral("path"), id, QSize(), path, QThread::currentThread() == thread()};
        });
    }

    void cleanupTestCase()
    {
        // The loader stops first so that it makes no new library calls while the fake runs out of
        // work. Only then can the wrapper and the function table go.
        m_search->stop();
        fake().waitIdle();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Waiting comes before clearing, or a report still under way from the last test would land
        // in the emptied records. The handler and both delays are set back because single tests
        // change them.
        fake().waitIdle();
        fake().clearCalls();
        fake().setHandler("downloadFile", {});
        fake().setAnswerBeforeReturnMs(0);
        m_search->setDeliveryDelayMs(20);
        m_deliveries.clear();
    }

    // Runs first: the loader hands out ids from 0.
    void idsStartAtZeroAndAreNeverReused()
    {
        QVERIFY(!m_search->QThread::isRunning());
        QCOMPARE(m_search->downloadThumbnail(QString()), 0);
        QVERIFY(m_search->QThread::isRunning());
        QCOMPARE(m_search->downloadThumbnail(QString()), 1);
        // newCallbackId() draws from the same counter as the requests, so it uses up 2 and the
        // next request gets 3. Stopping the thread in between does not start the count again.
        QCOMPARE(m_search->newCallbackId(), 2);
        m_search->stop();
        QVERIFY(!m_search->QThread::isRunning());
        QCOMPARE(m_search->downloadThumbnail(QString()), 3);
        QVERIFY(m_search->QThread::isRunning());
    }

    void emptyUrlGetsAnIdAndNoSignal()
    {
        const int id = m_search->downloadThumbnail(QString());
        QVERIFY(id >= 0);
        // Ten times the delivery delay of 20 ms, so a signal sent by mistake would have arrived by
        // now.
        QTest::qWait(200);
        QVERIFY(deliveriesOf(id).isEmpty());
        QCOMPARE(fake().count("downloadFile"), 0);
    }

    void cachedPictureIsDeliveredWithoutDownload_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("PNG") << pictureBytes("PNG");
        QTest::newRow("JPEG under the .png name") << pictureBytes("JPG");
    }

    void cachedPictureIsDeliveredWithoutDownload()
    {
        QFETCH(QByteArray, bytes);
        // The row's name is part of the link, which gives each row a cache file of its own that no
        // other row has filled.
        const QString url = QStringLiteral("https://img.example/cached/") + QTest::currentDataTag();
        const QString path = StoragePath::urlSnapshotPath(url);
        QVERIFY(writeBytes(path, bytes));

        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        const QList<Delivery> list = deliveriesOf(id);
        QCOMPARE(list.at(0).size, QSize(8, 6));
        QCOMPARE(list.at(1).path, path);
        QVERIFY(list.at(0).inGuiThread && list.at(1).inGuiThread);
        QCOMPARE(fake().count("downloadFile"), 0);
    }

    void unusableCacheFileIsDownloadedAgain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("<html>not found</html>");
        QTest::newRow("empty") << QByteArray();
        // Eight bytes of signature and six of "broken" make 14. A check of the signature alone
        // would accept this file, so the row demands that the body is looked at too.
        QTest::newRow("PNG signature, broken body") << QByteArray("\x89PNG\r\n\x1a\nbroken", 14);
        QTest::newRow("GIF picture") << pictureBytes("GIF");
    }

    void unusableCacheFileIsDownloadedAgain()
    {
        QFETCH(QByteArray, bytes);
        const QString url = QStringLiteral("https://img.example/broken/") + QTest::currentDataTag();
        const QString path = StoragePath::urlSnapshotPath(url);
        QVERIFY(writeBytes(path, bytes));
        // 5 x 5 differs from the default size, so the size delivered at the end shows that the
        // picture came from the download.
        const QByteArray picture = pictureBytes("PNG", QSize(5, 5));
        answerDownloads({}, picture);

        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        const QList<FakeQuarrioCall> calls = fake().calls("downloadFile");
        QCOMPARE(calls.size(), 1);
        // A plain file into the cache path: no high speed, kinds 0, quality 0.
        QCOMPARE(calls.at(0).args, (QVariantList{url.toLocal8Bit(), path.toLocal8Bit(), 0, 0, 0, QByteArray("")}));
        QCOMPARE(deliveriesOf(id).at(0).size, QSize(5, 5));
        QVERIFY(is_png_file(path));
    }

    void oddUrlsAreDownloaded_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("blanks") << QStringLiteral("https://img.example/a picture with blanks.png");
        QTest::newRow("non-ASCII") << QStringLiteral("https://img.example/caf\u00e9/\u6771\u4eac.png");
        QTest::newRow("not a link") << QStringLiteral("just words");
    }

    void oddUrlsAreDownloaded()
    {
        QFETCH(QString, url);
        answerDownloads({}, pictureBytes("PNG"));
        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        // The link must reach the library unchanged in the local 8-bit encoding; blanks are not
        // escaped and words without a scheme are not turned away.
        QCOMPARE(QString::fromLocal8Bit(fake().calls("downloadFile").at(0).text(0)), url);
        QCOMPARE(deliveriesOf(id).at(1).path, StoragePath::urlSnapshotPath(url));
    }

    void tenFailedBeginningsGiveUp()
    {
        // Eleven bad codes for ten tries: with only ten, an eleventh try would begin with 200. The
        // first try counts towards the ten.
        answerDownloads(QList<int>() << 404 << 404 << 404 << 404 << 404 << 404 << 404 << 404 << 404 << 404 << 404,
                        pictureBytes("PNG"));
        const int id = m_search->downloadThumbnail(QStringLiteral("https://img.example/missing.png"));
        QTRY_COMPARE(fake().count("downloadFile"), 10);
        // The count has just reached ten; the wait gives an eleventh call the time to show itself.
        QTest::qWait(300);
        QCOMPARE(fake().count("downloadFile"), 10);
        QVERIFY(deliveriesOf(id).isEmpty());
    }

    void failedBeginningThenSuccessIsDeliveredAfterTheEnd()
    {
        m_search->setDeliveryDelayMs(300);
        QElapsedTimer sinceDone;
        // Ends the connection below when the test returns, since its lambda holds a reference to
        // the local timer. Declared after the timer, it is destroyed before it.
        QObject guard;
        connect(m_wrapper, &Quarrioutil::sDownloadDone, &guard, [&] { sinceDone.start(); });

        answerDownloads({404, 200}, pictureBytes("PNG", QSize(3, 4)));
        const QString url = QStringLiteral("https://img.example/second-try.png");
        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        QVERIFY(sinceDone.isValid());
        // The delay is 300 ms; the 10 ms less leave room for a timer that fires a little early.
        QVERIFY(sinceDone.elapsed() >= 290);
        QCOMPARE(fake().count("downloadFile"), 2);
        QCOMPARE(deliveriesOf(id).at(0).size, QSize(3, 4));
        QCOMPARE(deliveriesOf(id).at(1).path, StoragePath::urlSnapshotPath(url));
    }

    void downloadWithoutAFileDeliversANullImage()
    {
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &call) {
            // The download begins and ends well but nobody writes the target. Both signals are
            // still expected, so a receiver is not left waiting.
            fake().fireBegin(call.id, 200, 0);
            fake().fireDone(call.id, -1);
            return call.id;
        });
        const int id = m_search->downloadThumbnail(QStringLiteral("https://img.example/vanished.png"));
        QTRY_VERIFY(delivered(id));
        QVERIFY(!deliveriesOf(id).at(0).size.isValid());
    }

    void picturesAreDecodedSmallOffTheGuiThread_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        // The longer side is brought down to 360 and the other follows: 720 * 360 / 1280 is 202.5,
        // expected as 202. The upright picture gives the same numbers the other way round, and 200
        // x 100 already fits and is not enlarged.
        QTest::newRow("cached 1280 x 720") << true << QSize(1280, 720) << QSize(360, 202);
        QTest::newRow("downloaded 1280 x 720") << false << QSize(1280, 720) << QSize(360, 202);
        QTest::newRow("downloaded 360 x 640") << false << QSize(360, 640) << QSize(202, 360);
        QTest::newRow("downloaded 200 x 100, its own size") << false << QSize(200, 100) << QSize(200, 100);
    }

    void picturesAreDecodedSmallOffTheGuiThread()
    {
        QFETCH(bool, cached);
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        const QString url = QStringLiteral("https://img.example/sized/") + QTest::currentDataTag();
        const QString path = StoragePath::urlSnapshotPath(url);
        // A file left at this path would turn the download rows into cache hits.
        QFile::remove(path);
        if (cached)
            QVERIFY(writeBytes(path, pictureBytes("PNG", size)));
        else
            answerDownloads({}, pictureBytes("JPEG", size));

        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        QCOMPARE(deliveriesOf(id).at(0).size, expected);
        QVERIFY(!deliveriesOf(id).at(0).emittedInGuiThread);
        QCOMPARE(deliveriesOf(id).at(1).path, path);
        QCOMPARE(fake().count("downloadFile"), cached ? 0 : 1);
    }

    // A PNG of half a megabyte stating 12000 x 12000 pixels, cached or
    // downloaded, is refused unread: the peak memory stays where it was and
    // the receivers get no picture.
    void largePictureIsRefusedUndecoded_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached") << true;
        QTest::newRow("downloaded") << false;
    }

    void largePictureIsRefusedUndecoded()
    {
        QFETCH(bool, cached);
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QByteArray large = LargePng::bytes();
        const QString url = QStringLiteral("https://img.example/large/") + QTest::currentDataTag();
        const QString path = StoragePath::urlSnapshotPath(url);
        QFile::remove(path);
        if (cached)
            QVERIFY(writeBytes(path, large));
        // Set for the cached row too: should the loader fetch the refused file again, it gets the
        // same large picture and must refuse that as well.
        answerDownloads({}, large);

        // Measured only from here, after the test's own copy of the file has been built. Decoded
        // at four bytes a pixel, 12000 x 12000 would take 576,000,000 bytes, far above the 64 MiB
        // allowed.
        PeakMemory peak;
        peak.start();
        const int id = m_search->downloadThumbnail(url);
        QTRY_VERIFY(delivered(id));
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QVERIFY(!deliveriesOf(id).at(0).size.isValid());
        QCOMPARE(deliveriesOf(id).at(1).path, path);
    }

    void reportsOfOtherDownloadsChangeNothing()
    {
        // A thumbnail download that has not ended yet.
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &call) { return call.id; });
        const QString url = QStringLiteral("https://img.example/slow.png");
        const int id = m_search->downloadThumbnail(url);
        QTRY_COMPARE(fake().count("downloadFile"), 1);
        const int downloadId = fake().calls("downloadFile").at(0).id;

        // The download manager's own media download begins badly and ends.
        const int mediaId = m_wrapper->DownloadFile(QStringLiteral("https://media.example/a.mp3"),
                                                    QStringLiteral("/nowhere/a.mp3"), QString(), false, 1, 128);
        fake().fireBegin(mediaId, 404, 0);
        fake().fireDone(mediaId, -1);
        fake().fireDone(777, 0);
        fake().waitIdle();
        QTest::qWait(200);
        // One call for the thumbnail and one for the media file. A third would mean that the
        // loader took the media download's 404 for its own and tried again.
        QCOMPARE(fake().count("downloadFile"), 2);
        QVERIFY(m_deliveries.isEmpty());

        // The thumbnail's own end still delivers it.
        QVERIFY(writeBytes(StoragePath::urlSnapshotPath(url), pictureBytes("PNG")));
        // Ends with 0 where other tests use -1; the thumbnail is delivered either way.
        fake().fireDone(downloadId, 0);
        QTRY_VERIFY(delivered(id));
        // Only the first end report counts.
        fake().fireDone(downloadId, -1);
        QTest::qWait(200);
        QCOMPARE(deliveriesOf(id).size(), 2);
    }

    void reportBeforeTheLibraryCallReturns()
    {
        // The library reports the whole download on its thread, and the
        // report reaches the GUI thread, before the call returns to the loader.
        const QByteArray picture = pictureBytes("PNG");
        fake().setHandler("downloadFile", [picture](const FakeQuarrioCall &call) {
            fake().fireBegin(call.id, 200, picture.size());
            const QString path = QString::fromLocal8Bit(call.text(1));
            fake().fire([path, picture](const FakeQuarrioCallbacks &) { writeBytes(path, picture); });
            fake().fireDone(call.id, -1);
            // The loader is still inside its library call here and has not been given the
            // download's id. The pause lets the GUI thread handle the end report first, so the
            // loader must cope with a report for an id it does not know yet.
            fake().waitIdle();
            QThread::msleep(150);
            return call.id;
        });
        const int id = m_search->downloadThumbnail(QStringLiteral("https://img.example/fast.png"));
        QTRY_VERIFY(delivered(id));
    }

    void twoRequestsForOneUrlAreEachDelivered()
    {
        const QByteArray picture = pictureBytes("PNG");
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &call) { return call.id; });
        const QString url = QStringLiteral("https://img.example/twice.png");
        const int first = m_search->downloadThumbnail(url);
        const int second = m_search->downloadThumbnail(url);
        QVERIFY(first != second);
        QTRY_COMPARE(fake().count("downloadFile"), 2);
        const QList<FakeQuarrioCall> calls = fake().calls("downloadFile");
        QCOMPARE(calls.at(0).text(1), calls.at(1).text(1));

        QVERIFY(writeBytes(StoragePath::urlSnapshotPath(url), picture));
        // Ended in reverse order, so each end must find its request by the download's id and not
        // by its place in the queue.
        fake().fireDone(calls.at(1).id, -1);
        fake().fireDone(calls.at(0).id, -1);
        QTRY_VERIFY(delivered(first) && delivered(second));
    }

    void stopWithDownloadsPendingThenRestart()
    {
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &call) { return call.id; });
        const QString url = QStringLiteral("https://img.example/pending.png");
        const int id = m_search->downloadThumbnail(url);
        QTRY_COMPARE(fake().count("downloadFile"), 1);
        const int downloadId = fake().calls("downloadFile").at(0).id;

        m_search->stop();
        QVERIFY(m_search->isFinished());
        m_search->stop();  // twice is harmless

        // The running download's end still reaches the loader's slots.
        QVERIFY(writeBytes(StoragePath::urlSnapshotPath(url), pictureBytes("PNG")));
        fake().fireDone(downloadId, -1);
        QTRY_VERIFY(delivered(id));

        // A request after stop() starts the loader again.
        const int again = m_search->downloadThumbnail(url);
        QVERIFY(m_search->QThread::isRunning());
        QTRY_VERIFY(delivered(again));
        // Still the one call from before the stop: the second request finds the file written above
        // in the cache.
        QCOMPARE(fake().count("downloadFile"), 1);
    }

    void stopRightAfterRequestsThenRestartServesThem()
    {
        const QString url = QStringLiteral("https://img.example/stop-race.png");
        QVERIFY(writeBytes(StoragePath::urlSnapshotPath(url), pictureBytes("PNG")));
        QList<int> ids;
        // How far the loader has got when stop() arrives differs from round to round, so twenty
        // rounds try the stop before, during and after a request is taken up.
        for (int round = 0; round < 20; ++round) {
            ids << m_search->downloadThumbnail(url);
            m_search->stop();
        }
        // No stop follows this request, so the thread stays up to work through whatever is left.
        ids << m_search->downloadThumbnail(url);
        // Whatever the stops left in the queue is served once it runs again.
        for (int id : qAsConst(ids))
            QTRY_VERIFY(delivered(id));
    }
};

SONGVANE_TEST_MAIN(TestSearchThumbnails)
#include "tst_searchthumbnails.moc"
