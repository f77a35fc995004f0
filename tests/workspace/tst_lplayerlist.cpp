/*
 * Drives the playback queue without a media player: the tests fill it with numbered items, take a
 * step and read what it announces through signal spies. Direct calls such as nextMedia() act at
 * once, while mediaEnded() passes an operation to the worker thread, which hands it back after a
 * pause. The tests share the length of that pause, the saved record file and two singletons, so
 * init() resets the first two before every case. In a freshly filled queue a file id is the index
 * plus one, which is why index checks and id checks differ by one.
 */
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlaylistThread.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Items with file ids 1..n.
QVector<QSharedPointer<PlaylistItem>> items(int n)
{
    // items(3) puts ids 1, 2, 3 at indexes 0, 1, 2, and items(0) is an empty queue. The vector
    // holds shared pointers, so a copy of it refers to the same items; nothingToStepTo() relies on
    // that.
    QVector<QSharedPointer<PlaylistItem>> result;
    for (int i = 1; i <= n; ++i) {
        auto item = QSharedPointer<PlaylistItem>::create();
        item->fileId = i;
        item->title = QStringLiteral("Song %1").arg(i);
        item->path = QStringLiteral("/music/song %1.mp3").arg(i);
        result << item;
    }
    return result;
}

// Index of the item the queue started, from its currentMediaChanged spy.
int startedIndex(const QSignalSpy &spy)
{
    // The signal's first argument is the file id, so id 3 means index 2. This holds for queues
    // made by items() as long as nothing is removed from them.
    return spy.isEmpty() ? -1 : spy.last().at(0).toInt() - 1;
}

// Given both to the queue and to a generator in the test, which can then repeat the shuffle draw.
// That works while the queue makes a single bounded() draw from a freshly seeded generator.
const quint32 kSeed = 4242;

} // namespace

class TestLPlayerList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The pace is static and outlives a queue, so the 120 and 200 ms set by single tests would
        // otherwise slow down those that follow.
        PlaylistThread::setPaceIntervalMs(20);
        // A queue told to go to index -1 reads this record, so a file left by an earlier case
        // would change the result of the next one.
        QFile::remove(StoragePath::defaultCurMusicInfoPath());
    }

    // One table for every step of every mode: n items, current index c.
    void steps_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("target");  // -1: nothing starts; -2: a shuffle draw
        QTest::addColumn<bool>("backward");

        const int loop = LPlayerList::Loop, shuffle = LPlayerList::Shuffle, repeat = LPlayerList::Repeat;
        // Three items with index 2 current: the step wraps to index 0.
        QTest::newRow("loop next wraps at the end") << loop << "userNext" << 3 << 2 << 0 << false;
        QTest::newRow("loop next without current starts the first") << loop << "userNext" << 3 << -1 << 0 << false;
        QTest::newRow("loop automatic next of one item restarts it") << loop << "autoNext" << 1 << 0 << 0 << false;
        // Going back does not wrap: from index 0 the first song is started again rather than the
        // last.
        QTest::newRow("loop previous from the first stays") << loop << "userPrevious" << 3 << 0 << 0 << true;
        QTest::newRow("loop previous") << loop << "userPrevious" << 3 << 2 << 1 << true;
        // Nothing starts and the backward flag stays false, whereas an automatic next with one
        // item, as above, starts that item again.
        QTest::newRow("previous with one item does nothing") << loop << "userPrevious" << 1 << 0 << -1 << false;
        QTest::newRow("loop queued next") << loop << "queuedNext" << 3 << 1 << 2 << false;
        QTest::newRow("loop queued previous") << loop << "queuedPrevious" << 3 << 1 << 0 << true;
        QTest::newRow("queued previous of one item does nothing") << loop << "queuedPrevious" << 1 << 0 << -1 << false;
        QTest::newRow("empty queue: next") << loop << "userNext" << 0 << -1 << -1 << false;
        QTest::newRow("empty queue: queued next") << repeat << "queuedNext" << 0 << -1 << -1 << false;
        // Repeat mode holds on to the song for automatic and queued steps. A step the user asks
        // for directly moves on, as the two user rows below show.
        QTest::newRow("repeat: end of song restarts it") << repeat << "autoNext" << 3 << 1 << 1 << false;
        QTest::newRow("repeat: queued next restarts it") << repeat << "queuedNext" << 3 << 2 << 2 << false;
        QTest::newRow("repeat: queued previous restarts it") << repeat << "queuedPrevious" << 3 << 2 << 2 << true;
        QTest::newRow("repeat: user next moves on") << repeat << "userNext" << 3 << 2 << 0 << false;
        QTest::newRow("repeat: user previous moves back") << repeat << "userPrevious" << 3 << 1 << 0 << true;
        // These three rows call nextMediaByRemove() with nothing removed, to test its choice of
        // index alone: with index 1 current, 1 starts again, except for a user's step in repeat
        // mode, which goes on to 2.
        QTest::newRow("loop next by removal stays") << loop << "removeUser" << 3 << 1 << 1 << false;
        QTest::newRow("repeat user next by removal moves on") << repeat << "removeUser" << 3 << 1 << 2 << false;
        QTest::newRow("repeat automatic next by removal stays") << repeat << "removeAuto" << 3 << 1 << 1 << false;
        // The draw is over all five indexes, the current one included. A previous step in shuffle
        // is a draw as well, but it still sets the backward flag.
        QTest::newRow("shuffle next") << shuffle << "userNext" << 5 << 1 << -2 << false;
        QTest::newRow("shuffle queued previous") << shuffle << "queuedPrevious" << 5 << 1 << -2 << true;
    }

    void steps()
    {
        QFETCH(int, mode);
        QFETCH(QString, step);
        QFETCH(int, n);
        QFETCH(int, c);
        QFETCH(int, target);
        QFETCH(bool, backward);

        LPlayerList list;
        list.setItems(items(n));
        // Rows without a current song skip the call, because setCurrentIndex(-1) is the request to
        // restore the saved record.
        if (c >= 0)
            list.setCurrentIndex(c);
        list.setPlaybackMode(LPlayerList::PlaybackMode(mode));
        list.seedRandom(kSeed);
        // Created after the setup, so it counts what the step itself starts.
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);

        if (step == QLatin1String("userNext"))
            list.nextMedia(true);
        else if (step == QLatin1String("autoNext"))
            list.nextMedia();
        else if (step == QLatin1String("userPrevious"))
            list.preMedia(true);
        else if (step == QLatin1String("queuedNext"))
            list.onPlaylistOperate(PlaylistThread::Next);
        else if (step == QLatin1String("queuedPrevious"))
            list.onPlaylistOperate(PlaylistThread::Previous);
        else if (step == QLatin1String("removeUser"))
            list.nextMediaByRemove(true);
        else if (step == QLatin1String("removeAuto"))
            list.nextMediaByRemove();

        // Repeats the queue's draw with the same seed and the same upper bound to learn which
        // index must have started.
        if (target == -2)
            target = int(QRandomGenerator(kSeed).bounded(quint32(n)));
        // A step that does nothing must leave the current index alone too, which for an empty
        // queue is -1.
        if (target == -1) {
            QCOMPARE(started.count(), 0);
            QCOMPARE(list.currentIndex(), c);
        } else {
            QCOMPARE(started.count(), 1);
            QCOMPARE(startedIndex(started), target);
            QCOMPARE(list.currentIndex(), target);
            QCOMPARE(started.last().at(2).toString(), QStringLiteral("Song %1").arg(target + 1));
        }
        QCOMPARE(list.isBackward(), backward);
    }

    void startingAnItemAnnouncesItEverywhere()
    {
        LPlayerList list;
        list.setItems(items(2));
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        QSignalSpy thumbnail(&list, &LPlayerList::sUpdatePlayerThumbnail);
        QSignalSpy played(DataManage::Instance(), &DataManage::sPlayMusic);
        // Songs are named by file id here: 2 is the item at index 1. The unknown id 9 returns
        // false and adds nothing to the counts below.
        QVERIFY(list.playMusic(2));
        QVERIFY(!list.playMusic(9));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().at(1).value<QMediaContent>().request().url(),
                 QUrl::fromLocalFile(QStringLiteral("/music/song 2.mp3")));
        QCOMPARE(thumbnail.first().at(0).toInt(), 2);
        QCOMPARE(played.first().at(0).toInt(), 2);
        // Song 2 is the current one, so pausing it succeeds, while pausing song 1 is refused.
        QVERIFY(list.pauseMusic(2));
        QVERIFY(!list.pauseMusic(1));
        // An index past the end is ignored: with two items, asking for 5 leaves index 1 current.
        list.setCurrentIndex(5);
        QCOMPARE(list.currentIndex(), 1);
    }

    // A media error after a previous step, before the new song was buffered,
    // steps backwards again; once buffered the end of a song goes forward.
    void previousThenErrorGoesBackwardsAgain()
    {
        LPlayerList list;
        list.setItems(items(4));
        list.setCurrentIndex(3);
        // Moves from index 3 to 2 and leaves the backward flag set, which decides the direction of
        // the next mediaEnded().
        list.preMedia(true);
        QCOMPARE(list.currentIndex(), 2);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        // Stands for the media error. The step passes through the worker thread, so its result is
        // waited for: backwards from 2 to 1.
        list.mediaEnded();
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(list.currentIndex(), 1);
        // Stands for the song having been buffered. With the flag cleared, the next end goes
        // forward from 1 to 2.
        list.setBackward(false);
        list.mediaEnded();
        QTRY_COMPARE(started.count(), 2);
        QCOMPARE(list.currentIndex(), 2);
    }

    void endOfSongPacing()
    {
        const int pace = 120;
        // Set before the queue is created, so that its worker runs with this pace from the start.
        PlaylistThread::setPaceIntervalMs(pace);
        LPlayerList list;
        list.setItems(items(5));
        list.setCurrentIndex(0);

        QMutex mutex;
        QList<qint64> handedBack;
        QElapsedTimer clock;
        clock.start();
        // The direct connection runs the lambda in the worker's thread at the moment of the
        // signal, so delays in this thread's event loop do not blur the times. It also makes the
        // mutex necessary, since the list is read here.
        connect(list.worker(), &PlaylistThread::playlistOperate, list.worker(),
                [&](int) {
                    QMutexLocker lock(&mutex);
                    handedBack << clock.elapsed();
                },
                Qt::DirectConnection);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        // Three ends in a row must not merge into one: each is handed back after its own pause, so
        // songs 2, 3 and 4 start in turn and index 3 is current at the end.
        list.mediaEnded();
        list.mediaEnded();
        list.mediaEnded();
        QTRY_COMPARE(started.count(), 3);
        QCOMPARE(startedIndex(started), 3);
        QCOMPARE(started.at(0).at(0).toInt(), 2);
        QCOMPARE(started.at(1).at(0).toInt(), 3);
        QMutexLocker lock(&mutex);
        QCOMPARE(handedBack.size(), 3);
        // The clock started before the first end was reported, so even the first operation must
        // show a full pause. For 120 ms the times are at least about 120, 240 and 360.
        QVERIFY2(handedBack.at(0) >= pace, qPrintable(QString::number(handedBack.at(0))));
        for (int i = 1; i < handedBack.size(); ++i)
            QVERIFY2(handedBack.at(i) - handedBack.at(i - 1) >= pace,
                     qPrintable(QStringLiteral("%1 -> %2").arg(handedBack.at(i - 1)).arg(handedBack.at(i))));
    }

    void nothingToStepTo()
    {
        LPlayerList list;
        // The queue and this vector share their items, so clearing `valid` below is seen by the
        // queue without another setItems().
        const auto queue = items(2);
        list.setItems(queue);
        list.setCurrentIndex(0);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        QSignalSpy handedBack(list.worker(), &PlaylistThread::playlistOperate);
        // Every item unplayable: the end of a song no longer steps.
        for (const auto &item : queue)
            item->valid = false;
        QCOMPARE(list.validCount(), 0);
        list.mediaEnded();
        // After close() there is no worker and nothing steps either.
        list.setItems(items(2));
        // The queue has just been given new, playable items, so what stops the next step is the
        // closed worker and not the lack of something to play.
        list.close();
        QVERIFY(!list.worker());
        list.mediaEnded();
        // Nothing is expected, so there is no signal to wait for. 100 ms is five times the 20 ms
        // pace set in init(), enough for a stray step to show.
        QTest::qWait(100);
        QCOMPARE(started.count(), 0);
        QCOMPARE(handedBack.count(), 0);
    }

    // close() returns once the worker has left its loop, also when it is in
    // the pause of an operation it took; the taken operation is still handed
    // back, and the closed queue starts no song with it.
    void closeWaitsForTheWorker()
    {
        PlaylistThread::setPaceIntervalMs(200);
        LPlayerList list;
        list.setItems(items(3));
        list.setCurrentIndex(0);
        // The worker is deleted after close(), so a plain pointer would dangle. QPointer turns
        // null at that moment, and the test waits for it below.
        QPointer<PlaylistThread> worker = list.worker();
        QSignalSpy finished(worker.data(), &QThread::finished);
        QSignalSpy handedBack(worker.data(), &PlaylistThread::playlistOperate);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        list.mediaEnded();
        // 50 ms into a pause of 200 ms, the worker has taken the operation but not yet handed it
        // back when close() is called.
        QTest::qWait(50);
        list.close();
        // Signal spies connect directly and record in the thread that emits, so the count is
        // already right when close() returns, without running the event loop.
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(!worker);
        QCOMPARE(handedBack.count(), 1);
        // Delivers calls still queued for the list. Without this, no start could just mean that
        // the hand-back had not arrived yet.
        QCoreApplication::sendPostedEvents(&list, QEvent::MetaCall);
        QCOMPARE(started.count(), 0);
        QCOMPARE(list.getCurrentFileId(), 1);
    }

    // The end of a song asks the worker for a step; what the user does before
    // the worker hands it back wins, and the step is dropped. Songs 1..4, the
    // song of file id `ended` has just ended; `action` happens in the pause.
    // `expected` is the file id current once the step has come back (-1:
    // none), `starts` the songs started after the end, in order.
    void pendingStepGivesWayToTheUser_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ended");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("starts");

        const int loop = LPlayerList::Loop, repeat = LPlayerList::Repeat;
        // The step left pending from song 1 would go to song 2, the very song picked, and playing
        // on from there would wrongly add song 3. Hence a single start is expected.
        QTest::newRow("the next song picked") << loop << 1 << "pick 2" << 2 << QList<int>{2};
        QTest::newRow("a later song picked") << loop << 1 << "pick 4" << 4 << QList<int>{4};
        // In repeat mode the pending step would start song 2 a second time, which would show as
        // two starts instead of one.
        QTest::newRow("the ended song picked again") << repeat << 2 << "pick 2" << 2 << QList<int>{2};
        QTest::newRow("next") << loop << 1 << "next" << 2 << QList<int>{2};
        QTest::newRow("previous") << loop << 3 << "previous" << 2 << QList<int>{2};
        // Removing song 2 makes the song before it current and starts it, as in removeMedia(). The
        // pending step must not move on from there.
        QTest::newRow("the ended song removed") << loop << 2 << "remove 2" << 1 << QList<int>{1};
        // Removing a group that contains the current song leaves the queue without one and starts
        // nothing, unlike the single removal above.
        QTest::newRow("the ended song removed with others") << loop << 2 << "removeGroup 2 3" << -1 << QList<int>{};
        // Song 9 is queued and could be played, but the step belonged to the emptied queue and
        // must not start it.
        QTest::newRow("queue emptied, then a song queued") << loop << 1 << "clear add" << -1 << QList<int>{};
        QTest::newRow("queue replaced") << loop << 1 << "replace" << 1 << QList<int>{};
        // Not the user's word on what plays: the step still comes.
        QTest::newRow("another song removed") << loop << 1 << "remove 4" << 2 << QList<int>{2};
        QTest::newRow("another song queued") << loop << 1 << "add" << 2 << QList<int>{2};
    }

    void pendingStepGivesWayToTheUser()
    {
        QFETCH(int, mode);
        QFETCH(int, ended);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QFETCH(QList<int>, starts);

        LPlayerList list;
        list.setItems(items(4));
        list.setPlaybackMode(LPlayerList::PlaybackMode(mode));
        QVERIFY(list.playMusic(ended));
        // Makes the coming step a forward one, as after buffering. The spies are created
        // afterwards, so the start of the ended song is not among `starts`.
        list.setBackward(false);
        QSignalSpy handedBack(list.worker(), &PlaylistThread::playlistOperate);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);

        list.mediaEnded();
        // No event is handled before the action: the step cannot come back
        // before it, however short the pause.
        const QStringList words = action.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("pick")) {
            QVERIFY(list.playMusic(words.at(1).toInt()));
        } else if (words.first() == QLatin1String("next")) {
            list.nextMedia(true);
        } else if (words.first() == QLatin1String("previous")) {
            list.preMedia(true);
        } else if (words.first() == QLatin1String("remove")) {
            list.removeMusic(words.at(1).toInt());
        } else if (words.first() == QLatin1String("removeGroup")) {
            list.removeMusics({words.at(1).toInt(), words.at(2).toInt()});
        } else if (words.first() == QLatin1String("clear")) {
            list.clear();
            list.addMedia(9, QStringLiteral("Nine"), QStringLiteral("/music/nine.mp3"));
        } else if (words.first() == QLatin1String("replace")) {
            // The queue read again (Play All) keeps its index, not its song.
            list.setItems(items(3));
        } else if (words.first() == QLatin1String("add")) {
            // Id 9 is not among songs 1 to 4; an id that is already queued would not be added.
            list.addMedia(9, QStringLiteral("Nine"), QStringLiteral("/music/nine.mp3"));
        } else {
            QFAIL(qPrintable(action));
        }

        // The spy counts in the worker's thread, possibly before the list has received the queued
        // call. The next line delivers that call, so the checks after it see the step either taken
        // or dropped.
        QTRY_COMPARE(handedBack.count(), 1);
        QCoreApplication::sendPostedEvents(&list, QEvent::MetaCall);
        QCOMPARE(list.getCurrentFileId(), expected);
        QList<int> startedIds;
        for (const QList<QVariant> &start : started)
            startedIds << start.at(0).toInt();
        QCOMPARE(startedIds, starts);
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("record");  // written unless empty
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QList<int>>("expected");  // position, duration, mode, volume
        QTest::addColumn<int>("mode");

        // QDataStream writes each qint32 as four bytes, high byte first. The fields are file id,
        // position, duration, mode and volume, so a full record has 20 bytes.
        const auto bytes = [](const QList<qint32> &fields) {
            QByteArray result;
            QDataStream out(&result, QIODevice::WriteOnly);
            for (qint32 field : fields)
                out << field;
            return result;
        };
        QTest::newRow("complete") << bytes({7, 65000, 200000, 2, 30}) << true
                                  << QList<int>{65000, 200000, 2, 30} << 2;
        // Zero for mode and volume is replaced by the defaults, mode 1 and volume 50, while the
        // position and duration are kept.
        QTest::newRow("mode and volume 0") << bytes({7, 65000, 200000, 0, 0}) << true
                                           << QList<int>{65000, 200000, 1, 50} << 1;
        QTest::newRow("no record") << QByteArray() << false << QList<int>() << 1;
        // Eight bytes hold just the id and the position. The duration comes out as 0, and mode and
        // volume fall back to their defaults.
        QTest::newRow("short record") << bytes({7, 65000}) << true << QList<int>{65000, 0, 1, 50} << 1;
        // Id 99 is not among songs 1 to 8, so there is nothing to show, yet mode 3 from the record
        // still applies.
        QTest::newRow("file no longer queued keeps the mode") << bytes({99, 1, 2, 3, 40}) << false
                                                             << QList<int>() << 3;
        // A negative position becomes 0. Mode 9 and volume 400 are replaced by the defaults, not
        // cut to the nearest allowed value.
        QTest::newRow("impossible mode and volume") << bytes({7, -5, 200000, 9, 400}) << true
                                                    << QList<int>{0, 200000, 1, 50} << 1;
        QByteArray big(1024 * 1024, '\xff');
        QTest::newRow("1 MB of garbage") << big << false << QList<int>() << 1;
        // Overwrites the first 20 bytes in place, so the size stays 1 MB. A good start is enough,
        // and the rest must not disturb it.
        big.replace(0, 20, bytes({7, 1000, 2000, 3, 70}));
        QTest::newRow("1 MB after a good record") << big << true << QList<int>{1000, 2000, 3, 70} << 3;
    }

    void restore()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, shown);
        QFETCH(QList<int>, expected);
        QFETCH(int, mode);
        // The file object is local to this block: leaving it closes the file and flushes the
        // record to disk before the queue reads it.
        if (!record.isEmpty()) {
            QFile file(StoragePath::defaultCurMusicInfoPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(record);
        }
        LPlayerList list;
        auto queue = items(8);
        list.setItems(queue);
        QSignalSpy shows(&list, &LPlayerList::currentMediaShow);
        QSignalSpy modes(&list, &LPlayerList::playbackModeChanged);
        QSignalSpy thumbnail(&list, &LPlayerList::sUpdatePlayerThumbnail);
        QSignalSpy started(&list, &LPlayerList::currentMediaChanged);
        QSignalSpy marked(Playlist::Instance(), &Playlist::sMediaStateChanged);
        // The call that restores. It comes after the spies, which would otherwise miss what is
        // announced, and after setItems(), because the saved id is looked up in the queue.
        list.setCurrentIndex(-1);

        QCOMPARE(list.playbackMode(), LPlayerList::PlaybackMode(mode));
        // Restoring sets the mode without announcing a change and shows the song without starting
        // it.
        QCOMPARE(modes.count(), 0);
        QCOMPARE(started.count(), 0);
        QCOMPARE(shows.count(), shown ? 1 : 0);
        auto *timer = list.findChild<QTimer *>(QString::fromLatin1(LPlayerList::kNotifyTimerName));
        // With nothing shown there is no song to mark later, so the timer must not exist either.
        if (!shown) {
            QCOMPARE(list.currentIndex(), -1);
            QVERIFY(!timer);
            return;
        }
        QCOMPARE(list.currentIndex(), 6);
        const QList<QVariant> show = shows.first();
        QCOMPARE(show.at(1).toString(), QStringLiteral("Song 7"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{show.at(2).toInt(), show.at(3).toInt(), show.at(4).toInt(), show.at(5).toInt()}),
                 expected);
        QCOMPARE(thumbnail.first().at(0).toInt(), 7);
        // 3 s later the pop-ups mark the restored song paused.
        QVERIFY(timer);
        // The real delay is checked as a number, then start(0) replaces it so that the test need
        // not wait for it. Nothing may be marked before the timer fires.
        QCOMPARE(timer->interval(), LPlayerList::kNotifyPlayStateDelayMs);
        QCOMPARE(marked.count(), 0);
        timer->start(0);
        QTRY_COMPARE(marked.count(), 1);
        QCOMPARE(marked.first().at(0).toInt(), 7);
        QCOMPARE(marked.first().at(1).value<Playlist::PlaylistState>(), Playlist::PausedState);
    }

    void recordIsTwentyBigEndianBytes()
    {
        LPlayerList list;
        list.setItems(items(8));
        // Without a current song there is no id to save, so no file may appear; init() has removed
        // any earlier one.
        list.recordCurrentMediaInfo(1, 2, 3);
        QVERIFY(!QFile::exists(StoragePath::defaultCurMusicInfoPath()));
        list.setCurrentIndex(6);
        list.setPlaybackMode(LPlayerList::Shuffle);
        list.recordCurrentMediaInfo(65000, 200000, 30);
        QFile file(StoragePath::defaultCurMusicInfoPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Five fields of four bytes: id 7, position 65000 (fde8), duration 200000 (30d40), mode 2
        // and volume 30 (1e). The mode is taken from the queue and stands before the volume, the
        // last argument of the call.
        QCOMPARE(file.readAll().toHex(), QByteArray("00000007" "0000fde8" "00030d40" "00000002" "0000001e"));
        file.close();
        // A second write replaces the first.
        list.recordCurrentMediaInfo(1, 2, 3);
        // Still 20 bytes; an appended record would make 40.
        QCOMPARE(QFileInfo(file.fileName()).size(), 20);
    }

    void removeMedia_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("started");  // file id started, 0 for none, -2 a shuffle draw
        QTest::addColumn<int>("currentFileId");

        const int loop = LPlayerList::Loop, shuffle = LPlayerList::Shuffle, repeat = LPlayerList::Repeat;
        // Index 2 of three is removed, ids 1 and 2 remain and id 2 starts: the song before the
        // removed one takes over. When the first song goes, as in the next row, the one after it
        // does.
        QTest::newRow("current, not the first, in loop") << loop << 3 << 2 << 2 << 2 << 2;
        QTest::newRow("current first in repeat") << repeat << 3 << 0 << 0 << 2 << 2;
        QTest::newRow("current in shuffle") << shuffle << 4 << 2 << 2 << -2 << -2;
        QTest::newRow("the only item") << loop << 1 << 0 << 0 << 0 << -1;
        // Song 3 stays current without being started again, although its index drops from 2 to 1.
        QTest::newRow("before the current, loop") << loop << 3 << 2 << 0 << 0 << 3;
        QTest::newRow("before the current, shuffle") << shuffle << 3 << 2 << 1 << 0 << 3;
        QTest::newRow("before the current, repeat") << repeat << 4 << 3 << 0 << 0 << 4;
        QTest::newRow("after the current") << loop << 3 << 0 << 2 << 0 << 1;
        // An index equal to the count is already outside: the removal is ignored and song 2 stays
        // current.
        QTest::newRow("out of range") << loop << 3 << 1 << 3 << 0 << 2;
        QTest::newRow("negative") << loop << 3 << 1 << -1 << 0 << 2;
    }

    void removeMedia()
    {
        QFETCH(int, mode);
        QFETCH(int, n);
        QFETCH(int, c);
        QFETCH(int, removed);
        QFETCH(int, started);
        QFETCH(int, currentFileId);

        LPlayerList list;
        const auto queue = items(n);
        list.setItems(queue);
        list.setCurrentIndex(c);
        list.setPlaybackMode(LPlayerList::PlaybackMode(mode));
        list.seedRandom(kSeed);
        QSignalSpy starts(&list, &LPlayerList::currentMediaChanged);
        list.removeMedia(removed);

        if (started == -2) {
            // A draw among the n - 1 items left.
            const int index = int(QRandomGenerator(kSeed).bounded(quint32(n - 1)));
            QVector<QSharedPointer<PlaylistItem>> left = queue;
            left.removeAt(removed);
            started = currentFileId = left.at(index)->fileId;
        }
        // File ids start at 1, which leaves 0 free to mean that nothing starts.
        QCOMPARE(starts.count(), started ? 1 : 0);
        if (started)
            QCOMPARE(starts.first().at(0).toInt(), started);
        QCOMPARE(list.getCurrentFileId(), currentFileId);
        const bool inRange = removed >= 0 && removed < n;
        QCOMPARE(list.mediaCount(), inRange ? n - 1 : n);
    }

    // Many songs leaving at once: none of those left becomes current on the
    // way; the current one keeps its place among them, or the queue is left
    // without one when it left too.
    void removeMusics_data()
    {
        QTest::addColumn<int>("c");
        QTest::addColumn<QVector<int>>("leaving");
        QTest::addColumn<int>("currentFileId");
        QTest::addColumn<int>("left");
        // Index 3 is song 4. Songs 3, 4 and 5 are left, and song 4 stays current although its
        // index changes.
        QTest::newRow("before and after the current") << 3 << QVector<int>{1, 2, 6} << 4 << 3;
        QTest::newRow("the current among them") << 2 << QVector<int>{2, 3, 4, 5} << -1 << 2;
        // The ids are given in reverse, so the result must not depend on their order.
        QTest::newRow("every song") << 0 << QVector<int>{6, 5, 4, 3, 2, 1} << -1 << 0;
        QTest::newRow("none queued") << 1 << QVector<int>{42} << 2 << 6;
        QTest::newRow("no current") << -1 << QVector<int>{1} << -1 << 5;
    }

    void removeMusics()
    {
        QFETCH(int, c);
        QFETCH(QVector<int>, leaving);
        QFETCH(int, currentFileId);
        QFETCH(int, left);
        LPlayerList list;
        list.setItems(items(6));
        if (c >= 0)
            list.setCurrentIndex(c);
        QSignalSpy starts(&list, &LPlayerList::currentMediaChanged);
        // The return value says whether the current song was among those removed. It is false when
        // there was no current song, even though the queue has none afterwards either.
        QCOMPARE(list.removeMusics(leaving), c >= 0 && currentFileId == -1);
        QCOMPARE(starts.count(), 0);
        QCOMPARE(list.mediaCount(), left);
        QCOMPARE(list.getCurrentFileId(), currentFileId);
        // The next song after the current one (or the first without one).
        if (left > 1) {
            // Checks that the queue can still step after the removal: the next song must be one
            // that stayed, for instance not 2, 3, 4 or 5 in the second row.
            list.nextMedia(true);
            QCOMPARE(starts.count(), 1);
            QVERIFY(!leaving.contains(starts.first().at(0).toInt()));
        }
    }

    void removeMusicAndAddingByFileId()
    {
        LPlayerList list;
        list.setItems(items(3));
        list.setCurrentIndex(2);
        // Id 2 is already queued, so the call adds nothing, although title and path differ: the
        // file id alone decides what counts as a duplicate.
        list.addMedia(2, QStringLiteral("Again"), QStringLiteral("/elsewhere.mp3"));
        QCOMPARE(list.mediaCount(), 3);
        list.addMedia(9, QStringLiteral("Nine"), QStringLiteral("/nine.mp3"));
        QCOMPARE(list.mediaCount(), 4);
        QCOMPARE(list.currentMedia()->fileId, 3);
        // Song 1 stands before the current one, so the index has to shift for song 3 to stay
        // current. Id 42 is not queued, and removing it changes nothing.
        list.removeMusic(1);
        list.removeMusic(42);
        QCOMPARE(list.mediaCount(), 3);
        QCOMPARE(list.getCurrentFileId(), 3);
        list.clear();
        // An emptied queue reports -1 for the index and the file id, and a null item.
        QCOMPARE(list.currentIndex(), -1);
        QVERIFY(!list.currentMedia());
        QCOMPARE(list.getCurrentFileId(), -1);
    }
};

SONGVANE_TEST_MAIN(TestLPlayerList)
#include "tst_lplayerlist.moc"
