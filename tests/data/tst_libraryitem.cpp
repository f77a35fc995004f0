/*
 * Pins down how a LibraryItem behaves: its starting values, the size and percentage arithmetic,
 * the display texts, the meaning of its kind bits, the handling of its link, and the marking of a
 * row as seen. Nearly all cases build fresh records on the stack and so depend on no other case;
 * the last one goes through the Database singleton. Slots ending in _data fill a table, and Qt
 * Test then calls the slot of the same name once per row, where QFETCH reads the columns by name.
 * Links are enciphered here with the same key the record needs to decipher them.
 */
#include "core/QAESEncryption.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <limits>

namespace {

// Typed qint64 so that products stay in 64 bits and fit the qint64 columns uncast: 10 * kMB
// already has the column's type.
const qint64 kMB = 1024 * 1024;

} // namespace

// Qt Test finds the cases through the meta-object, so a new case must be a private slot. A failed
// QVERIFY or QCOMPARE returns from the function it stands in, which skips the rest of that slot or
// row.
class TestLibraryItem : public QObject
{
    Q_OBJECT

private slots:
    // A new record shows the local time to the minute, on any thread, one
    // record after another.
    void newItemTimes()
    {
        const auto minute = [] { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm")); };
        for (int i = 0; i < 3; ++i) {
            QString seen;
            QString before;
            QString after;
            // The clock is read on both sides of the construction because the minute may turn over
            // in between; the record's time must then equal one of the two readings. The lambda
            // only collects values, since a check macro inside it would return from the lambda and
            // not from the test.
            const auto make = [&] {
                before = minute();
                LibraryItem item;
                seen = item.createtm;
                after = minute();
            };
            // The passes run on the main thread, on a second thread, then on the main thread
            // again, so anything kept between constructions has to work across that change.
            if (i == 1) {
                QThread *thread = QThread::create(make);
                thread->start();
                // The strings belong to this stack frame and are written by the other thread, so
                // they may be read only once it has ended. The bound of 5000 ms turns a hang into
                // a failure.
                QVERIFY(thread->wait(5000));
                // QThread::create hands ownership to the caller, and a QThread must not be
                // destroyed while it runs, hence the delete after the wait.
                delete thread;
            } else {
                make();
            }
            QVERIFY2(seen == before || seen == after, qPrintable(seen));
        }
    }

    void newItem()
    {
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        LibraryItem item;
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));

        QCOMPARE(item.fileId, -1);
        QCOMPARE(item.state, int(FILE_STATE_NEW));
        QVERIFY(item.isNewFile());
        QCOMPARE(item.httpCode, 200);
        QVERIFY(item.isOk());
        QCOMPARE(item.getProgressState(), 0);
        // The start has to be -1 because 0 already counts as a running conversion: the first row
        // of progress_data shows it overriding the percentage taken from bytes.
        QCOMPARE(item.convertProgress, -1);
        QCOMPARE(item.getCallbackId(), -1);
        QCOMPARE(item.parseCallbackId, -1);
        QVERIFY(!item.isParseValid());
        QCOMPARE(item.show_snapshot, 1);
        QCOMPARE(item.loginWaitMark, -1);
        QVERIFY(item.countOnInsert);
        QVERIFY(!item.isLive);
        QVERIFY(!item.isAutoRetryParsed());
        QCOMPARE(item.filesize, qint64(0));
        QCOMPARE(item.getDownloadedTotalSize(), qint64(0));
        QVERIFY(item.createtm == before || item.createtm == after);
        for (int i = 0; i < LibraryItem::kMaxThreads; ++i) {
            QCOMPARE(item.threadFlag(i), 0);
            QCOMPARE(item.threadBlockSize(i), qint64(0));
        }

        // Moving the id away from its initial -1 is what makes the parse valid.
        item.resetParseCallbackId(9);
        QVERIFY(item.isParseValid());
        item.setAutoRetryParsed();
        QVERIFY(item.isAutoRetryParsed());
    }

    // A smaller total is ignored, not stored: after 100, setting 50 leaves 100. The last value
    // exceeds 32 bits and would come back as 705032704 if it were cut to an unsigned 32-bit
    // number.
    void totalSizeNeverShrinks()
    {
        LibraryItem item;
        item.setDownloadedTotalSize(100);
        item.setDownloadedTotalSize(50);
        QCOMPARE(item.getDownloadedTotalSize(), qint64(100));
        item.setDownloadedTotalSize(5000000000LL);
        QCOMPARE(item.getDownloadedTotalSize(), qint64(5000000000LL));
    }

    // One combination refuses a new size: HLS video that is not live and has fewer bytes
    // downloaded than the size it knows. The other rows each lift one of those conditions.
    void newSize_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<bool>("live");
        QTest::addColumn<qint64>("downloaded");
        QTest::addColumn<bool>("taken");

        // The item knows 1000 bytes when 5000 are reported.
        QTest::newRow("HLS video not yet reached") << (FILE_M3U8 | FILE_VIDEO) << false << qint64(10) << false;
        QTest::newRow("live HLS video") << (FILE_M3U8 | FILE_VIDEO) << true << qint64(10) << true;
        // The boundary case: 1000 bytes downloaded against 1000 known counts as reached, so the
        // larger size is accepted.
        QTest::newRow("HLS video reached its size") << (FILE_M3U8 | FILE_VIDEO) << false << qint64(1000) << true;
        QTest::newRow("HLS music") << (FILE_M3U8 | FILE_MUSIC) << false << qint64(10) << true;
        // The cast is needed because a row's value must have exactly the column's type; a lone
        // enumerator is not an int, while two joined with | are.
        QTest::newRow("plain video") << int(FILE_VIDEO) << false << qint64(10) << true;
    }

    void newSize()
    {
        QFETCH(int, medialocation);
        QFETCH(bool, live);
        QFETCH(qint64, downloaded);
        QFETCH(bool, taken);

        LibraryItem item;
        item.medialocation = medialocation;
        item.isLive = live;
        // The first offer is accepted in every row, even the one that refuses the second, because
        // a fresh record still has a size of 0.
        QVERIFY(item.offerFileSize(1000));
        item.setDownloadedSize(downloaded);

        QCOMPARE(item.offerFileSize(5000), taken);
        // An accepted offer moves both the file size and the total to 5000; a refused one must
        // leave both at 1000, not just one of them.
        const qint64 expected = taken ? 5000 : 1000;
        QCOMPARE(item.filesize, expected);
        QCOMPARE(item.getDownloadedTotalSize(), expected);
    }

    void progress_data()
    {
        QTest::addColumn<int>("convertProgress");
        QTest::addColumn<qint64>("downloaded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("filesize");
        QTest::addColumn<int>("percent");

        // By bytes this would be 50 percent, so the expected 0 proves that the conversion value is
        // used as soon as it is not -1.
        QTest::newRow("conversion at 0 wins over bytes") << 0 << qint64(50) << qint64(200) << qint64(100) << 0;
        QTest::newRow("conversion running") << 73 << qint64(50) << qint64(200) << qint64(100) << 73;
        // With a file size of 0 the total is the divisor: 50 * 100 / 200 = 25. The next row has a
        // file size of 100, which takes precedence and gives 50.
        QTest::newRow("of the total while the size is unknown") << -1 << qint64(50) << qint64(200) << qint64(0) << 25;
        QTest::newRow("of the file size") << -1 << qint64(50) << qint64(200) << qint64(100) << 50;
        // 2 * 100 / 3 is 66.67, and the fraction is dropped, not rounded up.
        QTest::newRow("truncated") << -1 << qint64(2) << qint64(3) << qint64(3) << 66;
        QTest::newRow("nothing yet") << -1 << qint64(0) << qint64(200) << qint64(100) << 0;
        // A total of 0 gives 0 even though the file size of 100 would allow 50 percent, so the
        // total acts as a precondition and not only as a fallback divisor.
        QTest::newRow("no total") << -1 << qint64(50) << qint64(0) << qint64(100) << 0;
        QTest::newRow("not clamped at 100") << -1 << qint64(150) << qint64(100) << qint64(100) << 150;
        // 3 GB of 6 GB. The leading qint64 makes the whole product 64-bit, and the byte counts do
        // not fit a 32-bit int.
        QTest::newRow("beyond 4 GB") << -1 << qint64(3) * 1024 * kMB << qint64(6) * 1024 * kMB
                                     << qint64(6) * 1024 * kMB << 50;
        // Multiplying this count by 100 would overflow even 64 bits, and the true percentage does
        // not fit the int result. The answer must stay at the maximum and not wrap to a small or
        // negative number.
        QTest::newRow("absurd report held at int's limit")
            << -1 << std::numeric_limits<qint64>::max() << qint64(1) << qint64(1)
            << std::numeric_limits<int>::max();
    }

    void progress()
    {
        QFETCH(int, convertProgress);
        QFETCH(qint64, downloaded);
        QFETCH(qint64, total);
        QFETCH(qint64, filesize);
        QFETCH(int, percent);

        LibraryItem item;
        item.setConvertProgress(convertProgress);
        item.setDownloadedSize(downloaded);
        item.setDownloadedTotalSize(total);
        // Written directly because offerFileSize would set the total to the same number, and these
        // rows need the two to differ.
        item.filesize = filesize;
        QCOMPARE(item.getDownloadProgress(), percent);
    }

    void threadProgress()
    {
        LibraryItem item;
        // Per-thread progress reads as 0 while the callback id is -1, so an id has to be set
        // before any percentage can be checked.
        item.setDownloadCallbackId(12);

        // The arguments are thread index, block size and bytes downloaded. Indexes 64 and -1 lie
        // just outside the valid range 0 to 63; such reports are dropped without touching any
        // slot, and reading those indexes gives 0.
        item.setThreadBlockAndDownloadSize(64, 200, 50);
        item.setThreadBlockAndDownloadSize(-1, 200, 50);
        for (int i = 0; i < LibraryItem::kMaxThreads; ++i)
            QCOMPARE(item.threadFlag(i), 0);
        QCOMPARE(item.getIndexThreadDownloadProgress(64), 0);
        QCOMPARE(item.getIndexThreadDownloadProgress(-1), 0);

        item.setThreadBlockAndDownloadSize(3, 200, 50);
        // 50 * 100 / 200 = 25.
        QCOMPARE(item.getIndexThreadDownloadProgress(3), 25);
        QCOMPARE(item.getIndexThreadDownloadProgress(2), 0); // has not reported
        // The highest valid index, with 2 GB of an 8 GB block. 2 GB is one more than a signed
        // 32-bit int can hold, so both sizes must be kept in 64 bits.
        item.setThreadBlockAndDownloadSize(63, 8LL * 1024 * kMB, 2LL * 1024 * kMB);
        QCOMPARE(item.getIndexThreadDownloadProgress(63), 25);

        // A thread that reports before its block size is known.
        item.setThreadBlockAndDownloadSize(5, 0, 50);
        // A block size of 0 has to give 0 and must not be used as a divisor.
        QCOMPARE(item.getIndexThreadDownloadProgress(5), 0);

        // Slot 3 still holds 50 of 200 here; dropping the callback id alone hides it.
        item.setDownloadCallbackId(-1);
        QCOMPARE(item.getIndexThreadDownloadProgress(3), 0);

        // A valid id is set again first, so that the zeros below come from the reset and not from
        // the missing id.
        item.setDownloadCallbackId(13);
        item.resetThreadsDownloadedSize();
        QCOMPARE(item.getIndexThreadDownloadProgress(3), 0);
        QCOMPARE(item.threadFlag(3), 0);
        QCOMPARE(item.threadBlockSize(63), qint64(0));
        QCOMPARE(item.threadDownloadedSize(63), qint64(0));
        // The next download's reports start from nothing.
        item.setThreadBlockAndDownloadSize(3, 100, 100);
        // 100 of 100, with nothing left of the earlier 50 of 200. The report for slot 3 must not
        // bring back slot 63 either.
        QCOMPARE(item.getIndexThreadDownloadProgress(3), 100);
        QCOMPARE(item.threadFlag(63), 0);
        QCOMPARE(item.threadBlockSize(63), qint64(0));
    }

    // The thread count is the number of bits set among the lowest three, not the value itself: 0x5
    // is binary 101 and gives 2.
    void threadNumber_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("threads");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 0x2 << 1;
        QTest::newRow("two") << 0x5 << 2;
        QTest::newRow("three") << 0x7 << 3;
        // 0xF8 has five bits set, but its lowest three are clear, so the count is 0.
        QTest::newRow("only the three lowest count") << 0xF8 << 0;
    }

    void threadNumber()
    {
        QFETCH(int, bits);
        QFETCH(int, threads);
        LibraryItem item;
        item.setThreadNumber(bits);
        QCOMPARE(item.getThreadNumber(), threads);
    }

    void formattedSize_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<int>("progressState");
        QTest::addColumn<qint64>("filesize");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("text");

        // Every row has 1 MB downloaded, set in formattedSize. That part is shown here but must
        // vanish in the converting, merging and finished rows, where only the full size remains.
        QTest::newRow("downloading") << int(FILE_DOWNLOADING_MUSIC) << int(PROGRESS_DOWNLOADING)
                                     << 10 * kMB << 2048 << QStringLiteral("1.00MB/10.00MB");
        QTest::newRow("converting") << int(FILE_DOWNLOADING_MUSIC) << int(PROGRESS_CONVERTING)
                                    << 10 * kMB << 2048 << QStringLiteral("10.00MB");
        // The parentheses are required because << binds tighter than |.
        QTest::newRow("waiting for its merge")
            << int(FILE_DOWNLOADING_VIDEO) << (PROGRESS_MERGING | PROGRESS_MERGE_QUEUED)
            << 10 * kMB << 0 << QStringLiteral("10.00MB");
        QTest::newRow("finished") << int(FILE_MUSIC) << 0 << 10 * kMB << 0
                                  << QStringLiteral("10.00MB");
        // A size of 0 is shown as "--" while downloading at a speed of 2048, but as "0B" in the
        // next row, which is paused at speed 0.
        QTest::newRow("unknown total while data arrives")
            << int(FILE_DOWNLOADING_VIDEO) << int(PROGRESS_DOWNLOADING) << qint64(0) << 2048
            << QStringLiteral("1.00MB/--");
        QTest::newRow("unknown total, no data arriving")
            << int(FILE_DOWNLOADING_VIDEO) << int(PROGRESS_PAUSED) << qint64(0) << 0
            << QStringLiteral("1.00MB/0B");
    }

    void formattedSize()
    {
        QFETCH(int, medialocation);
        QFETCH(int, progressState);
        QFETCH(qint64, filesize);
        QFETCH(int, speed);
        QFETCH(QString, text);

        LibraryItem item;
        item.medialocation = medialocation;
        item.progressState = progressState;
        item.filesize = filesize;
        item.setDownloadedSize(kMB);
        item.setDownloadSpeed(speed);
        QCOMPARE(item.getFormatFileSize(), text);
    }

    // Raw numbers are used instead of the flag names, so a change to a flag's value shows up here.
    // A downloading check needs both the 0x10 bit and its own kind bit; either one alone is not
    // enough.
    void kindBits_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<bool>("downloadingMusic");
        QTest::addColumn<bool>("downloadingVideo");
        QTest::addColumn<bool>("downloadingSubtitles");

        QTest::newRow("downloading alone") << 0x10 << false << false << false;
        QTest::newRow("music alone") << 0x1 << false << false << false;
        QTest::newRow("downloading music") << 0x11 << true << false << false;
        // 0x31 is 0x20, 0x10 and 0x1 together: the extra HLS bit does not stop it from being
        // downloading music.
        QTest::newRow("downloading HLS music") << 0x31 << true << false << false;
        QTest::newRow("downloading video") << 0x12 << false << true << false;
        QTest::newRow("downloading subtitles") << 0x14 << false << false << true;
        // 0x70 carries the downloading, HLS and MPD bits but no kind bit, so all three downloading
        // checks are false.
        QTest::newRow("playlist placeholder") << 0x70 << false << false << false;
    }

    void kindBits()
    {
        QFETCH(int, medialocation);
        QFETCH(bool, downloadingMusic);
        QFETCH(bool, downloadingVideo);
        QFETCH(bool, downloadingSubtitles);

        LibraryItem item;
        item.medialocation = medialocation;
        QCOMPARE(item.isDownloadingMusic(), downloadingMusic);
        QCOMPARE(item.isDownloadingVideo(), downloadingVideo);
        QCOMPARE(item.isDownloadingSubtitles(), downloadingSubtitles);
        // The remaining checks each look at a single bit and ignore the others, so several can be
        // true at once. bool() turns a masked value such as 0x20 into true, so that both sides
        // compare as bool.
        QCOMPARE(item.isMusic(), bool(medialocation & 0x1));
        QCOMPARE(item.isVideo(), bool(medialocation & 0x2));
        QCOMPARE(item.isSubtitles(), bool(medialocation & 0x4));
        QCOMPARE(item.isImage(), bool(medialocation & 0x8));
        QCOMPARE(item.isDownloading(), bool(medialocation & 0x10));
        QCOMPARE(item.isM3u8(), bool(medialocation & 0x20));
        QCOMPARE(item.isMPD(), bool(medialocation & 0x40));
    }

    // The link as the record gives it, however it was set: in plain text,
    // or as the library stores it (enciphered, or plain when it begins with
    // "http"), deciphered at the first read; a later setting replaces
    // whatever the record held.
    void links_data()
    {
        QTest::addColumn<QStringList>("steps"); // "plain:<link>" or "stored:<column text>"
        QTest::addColumn<QString>("link");

        // The apostrophe, the space and the accented letter must survive enciphering and
        // deciphering unchanged.
        const QString link = QStringLiteral("https://media.example/Don't Stop.mp3?sig=é");
        const QString stored = aes_encoder(link, Database::kLinkKey);
        const QString other = QStringLiteral("https://media.example/other.mp4");
        QTest::newRow("plain") << QStringList{QStringLiteral("plain:") + link} << link;
        QTest::newRow("stored enciphered") << QStringList{QStringLiteral("stored:") + stored} << link;
        QTest::newRow("stored plain") << QStringList{QStringLiteral("stored:") + other} << other;
        QTest::newRow("stored empty") << QStringList{QStringLiteral("stored:")} << QString();
        // The enciphered text is still unread when the plain link arrives; it must be discarded,
        // or the first read would decipher it over the newer link.
        QTest::newRow("stored, then set before any read")
            << QStringList{QStringLiteral("stored:") + stored, QStringLiteral("plain:") + other} << other;
        QTest::newRow("set, then stored")
            << QStringList{QStringLiteral("plain:") + other, QStringLiteral("stored:") + stored} << link;
        QTest::newRow("stored twice")
            << QStringList{QStringLiteral("stored:") + aes_encoder(other, Database::kLinkKey),
                           QStringLiteral("stored:") + stored}
            << link;
        // An empty plain link is a real setting too: it has to clear the unread stored text and
        // not let the old link reappear.
        QTest::newRow("set empty after stored") << QStringList{QStringLiteral("stored:") + stored, QStringLiteral("plain:")}
                                               << QString();
    }

    void links()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, link);
        LibraryItem item;
        for (const QString &step : steps) {
            const int colon = step.indexOf(QLatin1Char(':'));
            const QString text = step.mid(colon + 1);
            if (step.startsWith(QLatin1String("stored:")))
                item.setStoredDownloadUrl(text);
            else
                item.setDownloadUrl(text);
        }
        QCOMPARE(item.downloadUrl(), link);
        // Deciphered once; read again, the same.
        QCOMPARE(item.downloadUrl(), link);
        // Set after a read, the new link wins.
        item.setStoredDownloadUrl(aes_encoder(QStringLiteral("https://media.example/last"), Database::kLinkKey));
        QCOMPARE(item.downloadUrl(), QStringLiteral("https://media.example/last"));
    }

    // Which unfinished rows are download tasks: a song played from the
    // lyrics workspace (its own path as the source, no download link) is
    // none; page links, waiting tasks without a link and other kinds are.
    // A record read from the library is judged by its deciphered link.
    void downloadTasks_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QString>("sourceUrl");
        QTest::addColumn<bool>("task");

        // A played song needs all of these at once: a kind of exactly 0x11, an absolute local path
        // as the source, and no link. The later rows change one or more of them. Plain literals
        // are fine here because Qt Test stores them as QString.
        QTest::newRow("played song") << 0x11 << "" << "/home/u/music/a.mp3" << false;
        QTest::newRow("played song, link stored") << 0x11 << "stored:" << "/home/u/music/a.mp3" << false;
        QTest::newRow("music with a local source and a link, stored")
            << 0x11 << "stored:https://cdn.example/a" << "/home/u/a.mp3" << true;
        QTest::newRow("music from a page") << 0x11 << "https://cdn.example/a" << "https://page.example/a" << true;
        QTest::newRow("music waiting for its parse") << 0x11 << "" << "https://page.example/a" << true;
        QTest::newRow("music with a local source and a link") << 0x11 << "https://cdn.example/a"
                                                              << "/home/u/a.mp3" << true;
        QTest::newRow("video with a local source") << 0x12 << "" << "/home/u/a.mp4" << true;
        // 0x31 still includes the music and downloading bits, yet the added HLS bit makes it a
        // task, so the kind is compared as a whole.
        QTest::newRow("HLS music with a local source") << 0x31 << "" << "/home/u/a.mp3" << true;
        QTest::newRow("relative source") << 0x11 << "" << "music/a.mp3" << true;
        // Without the 0x10 bit nothing is being downloaded, so this is no task, but it is no
        // played song either.
        QTest::newRow("finished song") << 0x1 << "" << "/home/u/a.mp3" << false;
    }

    // Fills one record per row and checks two answers that must agree. The "stored:" prefix is
    // seven characters long, hence mid(7).
    void downloadTasks()
    {
        QFETCH(int, medialocation);
        QFETCH(QString, downloadUrl);
        QFETCH(QString, sourceUrl);
        QFETCH(bool, task);
        LibraryItem item;
        item.medialocation = medialocation;
        // "stored:" rows hold the link enciphered, as the library stores it.
        if (downloadUrl.startsWith(QLatin1String("stored:")))
            item.setStoredDownloadUrl(aes_encoder(downloadUrl.mid(7), Database::kLinkKey));
        else
            item.setDownloadUrl(downloadUrl);
        item.sourceUrl = sourceUrl;
        QCOMPARE(item.isDownloadTask(), task);
        // For kind 0x11 exactly one of the two answers is true; for any other kind in the table
        // the record is never a played song.
        QCOMPARE(item.isPlayedLocalSong(), medialocation == 0x11 && !task);
    }

    // The new state is assigned, not merged in: pausing must drop both merge bits, and resuming
    // must drop the conversion pause along with the ordinary one, leaving just the waiting state.
    void pauseStateReplacesEveryBit()
    {
        LibraryItem item;
        item.progressState = PROGRESS_MERGING | PROGRESS_MERGE_QUEUED;
        item.setPauseState(true);
        QCOMPARE(item.getProgressState(), int(PROGRESS_PAUSED));
        item.progressState = PROGRESS_PAUSED | PROGRESS_CONVERT_PAUSED;
        item.setPauseState(false);
        QCOMPARE(item.getProgressState(), int(PROGRESS_WAITING));
    }

    // A successful code shows the speed as its info text, while any other code in the table shows
    // its number. Codes without a text of their own, negative ones included, fall back to UNKNOWN
    // and keep the number.
    void resultTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("info");

        QTest::newRow("200") << 200 << QStringLiteral("success") << QStringLiteral("1.50KB/s");
        QTest::newRow("206") << 206 << QStringLiteral("success") << QStringLiteral("1.50KB/s");
        QTest::newRow("time-out") << 28 << QStringLiteral("Error Code(28): OPERATION TIMEDOUT")
                                  << QStringLiteral("Error: 28");
        QTest::newRow("forbidden") << 403 << QStringLiteral("Error Code(403): HTTP ACCESS FORBIDDEN")
                                   << QStringLiteral("Error: 403");
        QTest::newRow("unlisted") << 999999 << QStringLiteral("Error Code(999999): UNKNOWN")
                                  << QStringLiteral("Error: 999999");
        QTest::newRow("negative") << -7 << QStringLiteral("Error Code(-7): UNKNOWN")
                                  << QStringLiteral("Error: -7");
    }

    void resultTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, info);

        LibraryItem item;
        item.setHttpCode(code);
        // 1536 / 1024 = 1.5, hence "1.50KB/s". The speed string checked last stays the same for
        // every code; only the info text switches to the error.
        item.setDownloadSpeed(1536);
        QCOMPARE(item.getHttpCode(), code);
        QCOMPARE(item.getDownloadErrorString(), error);
        QCOMPARE(item.getDownloadingInfo(), info);
        QCOMPARE(item.getDownloadSpeedString(), QStringLiteral("1.50KB/s"));
    }

    void fileExists()
    {
        QTemporaryDir dir;
        LibraryItem item;
        // The directory exists but the file does not yet. Opening it for writing below creates it
        // empty, so an empty file counts as existing, and the earlier negative answer must not be
        // remembered.
        item.filePath = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(!item.fileExists());
        QFile file(item.filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(item.fileExists());
    }

    void markingSeenWritesTheRow()
    {
        Database *db = Database::Instance();
        // FILE_STATE_NEW near the end of the arguments is what makes the loaded record report
        // itself as new below.
        const int id = db->libraryWithSnapshotInsert(
            QString(), QString(), 0, 0, 0, QStringLiteral("Seen"), 10, QStringLiteral("mp3"),
            QString(), FILE_MUSIC, 1, QStringLiteral("Seen.mp3"), QStringLiteral("00:10"),
            QStringLiteral("https://media.example/seen"), QStringLiteral("https://page.example/seen"),
            0, FILE_STATE_NEW, QString());
        QVERIFY(db->flush(30000));

        LibraryItemPtr item = db->libraryGetByFileId(id);
        // Guards the dereferences that follow in case no record came back for the id.
        QVERIFY(item);
        QVERIFY(item->isNewFile());
        item->setNotNewFile();
        QCOMPARE(item->state, int(FILE_STATE_SEEN));
        QVERIFY(!item->isNewFile());
        // Asks the database for the id again with no flush in between, so the new state must be
        // visible to a lookup as soon as setNotNewFile returns.
        QCOMPARE(db->libraryGetByFileId(id)->state, int(FILE_STATE_SEEN));
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included here, after
// the declaration.
SONGVANE_TEST_MAIN(TestLibraryItem)
#include "tst_libraryitem.moc"
