/*
 * Drives PlayerWidget, the bar that plays the song queue, against a fake player backend and a song
 * library of fixtures, and checks what the user, the queue model and the player see of each other.
 * A test typically queues songs, builds the bar, and then fetches the fake through
 * FakePlayerBackend::last(). Input goes in as button clicks, as calls and signals of the Playlist
 * singleton, or as reports from the fake. Results are read from the bar's child widgets, its
 * LPlayerList and the calls the fake has recorded. The record file, the songs and the durations
 * outlive a single test, so init() resets them before each one.
 */
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "core/OutsidePicture.h"
#include "core/StoragePath.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/LargePng.h"
#include "tests/support/LiveObjects.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/LSlider.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistThread.h"

#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Length in seconds that the library callback reports for a song, read anew at each call, so a
// test can change it midway. It has to agree with FakePlayerBackend::setSongDuration(), which
// takes milliseconds: 200 here goes with 200000 there. Being atomic, a read from a thread other
// than the test's is no data race.
std::atomic<int> g_durationSeconds{200};

// Finds a button by its object name, so the names used in the tests are a contract with the bar:
// renaming a child makes this return null, and the callers dereference the result without a check.
QPushButton *button(QWidget *bar, const char *name)
{
    return bar->findChild<QPushButton *>(QString::fromLatin1(name));
}

LSlider *slider(QWidget *bar)
{
    // The object name is spelled "progessbar" in the bar as well; correcting it on one side alone
    // makes the lookup return null.
    return bar->findChild<LSlider *>(QStringLiteral("playwd_progessbar"));
}

QLabel *label(QWidget *bar, const char *name)
{
    return bar->findChild<QLabel *>(QString::fromLatin1(name));
}

// Returns the raw bytes of the last-song record, or an empty array when the file cannot be opened.
// QVERIFY cannot be used here because it expands to a plain return, which a function returning a
// value does not accept.
QByteArray record()
{
    QFile file(StoragePath::defaultCurMusicInfoPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the fields one after the other as the bar stores them. QDataStream puts each qint32 in
// four big-endian bytes, so field n starts at byte 4 * n; the explicit qint32 type matters, since
// another width would shift all fields after it.
void writeRecord(const QList<qint32> &fields)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint32 field : fields)
        out << field;
    QFile file(StoragePath::defaultCurMusicInfoPath());
    // A failure here returns from this helper alone: the test is marked as failed, but its body
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test, and one with a partner named "..._data" once per row
// of that table. init() runs before each such row too, so rows do not inherit songs, durations or
// a record from one another.
class TestPlayerWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Counting starts before the skin, the backend and the library are set up. The leak tests
        // compare two later counts with each other, so what is made here cancels out.
        LiveObjects::start();
        QVERIFY(InitSkin());
        // Has to come before any PlayerWidget is built, as the tests expect the bar to talk to the
        // fake and fetch it through last().
        FakePlayerBackend::install();
        // The lambda reads the variable at each call instead of capturing its value, which is what
        // lets seeking() turn the length to 0 halfway through.
        m_library = PlayerFixtures::libraryWithDurations([] { return g_durationSeconds.load(); });
        m_folder = PlayerFixtures::songFolder(QDir::home().filePath(QStringLiteral("Songs")));
        QVERIFY(m_folder > 0);
    }

    void cleanupTestCase()
    {
        m_library.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Shortens the worker's pause between a request for a step and its return to 20 ms, so
        // that tests waiting for the step after a song's end finish quickly.
        PlaylistThread::setPaceIntervalMs(20);
        g_durationSeconds = 200;
        FakePlayerBackend::setSongDuration(200000);
        PlayerFixtures::clearSongs();
        // Without a record the bar starts with no song and at its default volume. Tests of the
        // restore write their own record after this point and before they build the bar.
        QFile::remove(StoragePath::defaultCurMusicInfoPath());
    }

    // Pins the conversions between milliseconds and slider steps, whose full range is 13000. For
    // 65000 ms of 200000 ms the value is 65000 * 13000 / 200000 = 4225.
    void arithmetic()
    {
        QCOMPARE(PlayerWidget::sliderValueFor(65000, 200000), 4225);
        // A length of zero or less gives 0 instead of a division by zero; positions beyond either
        // end are clamped to 0 and 13000.
        QCOMPARE(PlayerWidget::sliderValueFor(65000, 0), 0);
        QCOMPARE(PlayerWidget::sliderValueFor(65000, -3), 0);
        QCOMPARE(PlayerWidget::sliderValueFor(300000, 200000), 13000);
        QCOMPARE(PlayerWidget::sliderValueFor(-10, 200000), 0);
        // A seek stops 500 ms short of the end: the full 13000 of a 200000 ms song gives 199500,
        // not 200000. Half way, 6500, gives an exact 100000 because the cap does not reach it.
        QCOMPARE(PlayerWidget::seekTargetFor(13000, 200000), qint64(199500));
        QCOMPARE(PlayerWidget::seekTargetFor(6500, 200000), qint64(100000));
        // -1 means there is nothing to seek to, and differs from 0, a valid target. A 300 ms song
        // is shorter than the 500 ms margin, so its target of -200 is raised to 0.
        QCOMPARE(PlayerWidget::seekTargetFor(6500, 0), qint64(-1));
        QCOMPARE(PlayerWidget::seekTargetFor(13000, 300), qint64(0));
        QCOMPARE(PlayerWidget::timeText(65000, 200000), QStringLiteral("01:05/03:20 "));
        // Hours appear once a time reaches one hour: 3723000 ms is 1 h, 2 min and 3 s. The
        // trailing space is part of the text, so it has to stay in the expected strings.
        QCOMPARE(PlayerWidget::timeText(3723000, 7200000), QStringLiteral("01:02:03/02:00:00 "));
        QCOMPARE(PlayerWidget::timeText(0, 0), QStringLiteral("00:00/00:00 "));
        // A total of 24 hours is left blank, while the position before the slash is still written.
        QCOMPARE(PlayerWidget::timeText(5000, qint64(24) * 3600 * 1000), QStringLiteral("00:05/ "));
    }

    void emptyQueue()
    {
        PlayerWidget bar;
        show(bar);
        QCOMPARE(bar.objectName(), QStringLiteral("PlayerWidget"));
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("No music"));
        QVERIFY(label(&bar, "playwd_musictitle")->toolTip().isEmpty());
        QVERIFY(!button(&bar, "playwd_prebtn")->isEnabled());
        QVERIFY(!button(&bar, "playwd_nextbtn")->isEnabled());
        QVERIFY(!slider(&bar)->isEnabled());
        // Play on an empty queue must neither pick a song nor crash. The volume of 50 checked
        // below is the one the bar gives its player when no record exists.
        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        QVERIFY(!bar.playList()->currentMedia());
        QCOMPARE(FakePlayerBackend::last()->volume(), 50);
    }

    // Changes between playing and paused keep nothing: the play button
    // shows the picture of each state, the same each time, and 300 changes
    // leave no object behind. (Each one once set the button's style sheet
    // anew, whose new icons left a scaled picture in the pixmap cache.)
    void playPauseKeepsNothing()
    {
        queue(3);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        // Clicked without the mouse, which would bring up its tool tip.
        QPushButton *play = button(&bar, "playwd_playbtn");
        play->click();
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        // Taken after the click that started the song, so it shows the pause symbol; the next
        // grab, in the paused state, shows the play symbol.
        const QImage pausePicture = play->grab().toImage();
        play->click();
        QCOMPARE(player->state(), QMediaPlayer::PausedState);
        const QImage playPicture = play->grab().toImage();
        QVERIFY(pausePicture != playPicture);
        // What the first song's start leaves to the event loop and the
        // picture reader ends meanwhile.
        for (int i = 0; i < 50; ++i) {
            // An even number of clicks, here and in the loop of 300, ends in the state it began
            // with. Both therefore finish paused, and the counts are taken in equal states.
            play->click();
            QCoreApplication::processEvents();
        }
        // The count to compare with, taken after the 50 warm-up clicks so that objects made once,
        // on first use, are already in it. The set beside it serves the failure message, which
        // names the classes made since.
        const int objects = LiveObjects::count();
        const auto before = LiveObjects::alive();

        for (int i = 0; i < 300; ++i) {
            play->click();
            QCoreApplication::processEvents();
        }

        QCOMPARE(player->state(), QMediaPlayer::PausedState);
        // Retried because deferred deletions need turns of the event loop, and "at most" because
        // leftovers of the start may still go away during the loop.
        QTRY_VERIFY2(LiveObjects::count() <= objects,
                     qPrintable(LiveObjects::classesMadeSince(before).join(QLatin1Char(' '))));
        QCOMPARE(play->grab().toImage(), playPicture);
        play->click();
        QCOMPARE(play->grab().toImage(), pausePicture);
        // The click before left the song playing, so this is the disabled form of the pause
        // symbol. It has to differ from both enabled pictures for the user to see that the button
        // is dead.
        play->setEnabled(false);
        const QImage disabledPicture = play->grab().toImage();
        QVERIFY(disabledPicture != pausePicture);
        QVERIFY(disabledPicture != playPicture);
    }

    // Play All of a long library: the bar reads the queue in parts, the
    // first at once (Play All's first song in it), the rest a part per turn
    // of the event loop. Whatever acts on the queue meanwhile finds the rest
    // read first, so the bar ends with the queue as stored, in its order.
    void queueReadInParts_data()
    {
        QTest::addColumn<QString>("meanwhile");
        // The second column is the keyword that queueReadInParts() branches on; "nothing" matches
        // no branch and leaves the reading undisturbed.
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a song added") << "added";
        QTest::newRow("a song not read yet removed") << "removed";
        QTest::newRow("the queue cleared") << "cleared";
        QTest::newRow("next song") << "next";
        QTest::newRow("a song not read yet played") << "played";
    }

    void queueReadInParts()
    {
        QFETCH(QString, meanwhile);
        // Sized so that after the first part two full parts and a short one of 5 songs remain. The
        // rest thus takes several turns of the event loop, and the last part is not a full one.
        const int songs = PlayerWidget::kFirstQueuePart + 2 * PlayerWidget::kQueuePart + 5;
        const int first = 5000;
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, songs, first));
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        QList<int> expected;
        // The queue runs from the highest id down: 5000 + songs comes first and 5001 last. Ids
        // near 5001 are therefore the ones read last.
        for (int id = first + songs; id > first; --id)
            expected << id;

        Playlist::Instance()->playAllLibraryMusic(1);

        const LPlayerList *list = bar.playList();
        // No turn of the event loop lies between Play All and this line, so exactly the first part
        // is there, and the song already plays.
        QCOMPARE(list->mediaCount(), PlayerWidget::kFirstQueuePart);
        QCOMPARE(list->getCurrentFileId(), first + songs);
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        int current = first + songs;
        if (meanwhile == QLatin1String("added")) {
            QVERIFY(PlayerFixtures::librarySong(m_folder, 90001, QStringLiteral("Extra"), QStringLiteral("extra.mp3")));
            // The new song belongs at the very end. Were it appended before the remaining parts
            // were read, it would stand right after the first part and the final comparison would
            // fail.
            QVERIFY(Playlist::Instance()->addMusic(90001, 1));
            expected << 90001;
        } else if (meanwhile == QLatin1String("removed")) {
            // Id 5001 is the last of the queue and not read yet, so the removal has to reach a
            // song the bar has not listed; a part read later must not bring it back.
            Playlist::Instance()->removeMusic(first + 1);
            expected.removeAll(first + 1);
        } else if (meanwhile == QLatin1String("cleared")) {
            // Clearing must also end the reading, or later parts would refill the emptied queue.
            // With no song left the current id is -1.
            Playlist::Instance()->clearAllMusics(1);
            expected.clear();
            current = -1;
        } else if (meanwhile == QLatin1String("next")) {
            bar.onPlayNext();
            current = first + songs - 1;
        } else if (meanwhile == QLatin1String("played")) {
            // The last song but one, which lies in the final part of 5: it can be made current
            // only once the rest has been read.
            Playlist::Instance()->playMusic(first + 2, 1);
            current = first + 2;
        }

        auto *timer = bar.findChild<QTimer *>(QString::fromLatin1(PlayerWidget::kQueueReadTimerName));
        QVERIFY(timer);
        // The timer stops itself when nothing is left to read, so its rest marks the point from
        // which the list can be compared.
        QTRY_VERIFY(!timer->isActive());
        QList<int> held;
        for (const PlaylistItemPtr &item : list->items())
            held << item->fileId;
        QCOMPARE(held, expected);
        QCOMPARE(list->getCurrentFileId(), current);
    }

    void playPauseAndTheModel()
    {
        queue(3);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        // Collects what the pop-ups would hear. Argument 0 of each entry is the song's id and
        // argument 1 the playlist state.
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        QVERIFY(button(&bar, "playwd_prebtn")->isEnabled());

        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        QCOMPARE(player->mediaPath(), songPath(1));
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        QCOMPARE(bar.total(), qint64(200000));
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("Song 1"));
        QCOMPARE(states.last().at(0).toInt(), 101);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        // The property tells which action the button offers next: true while playing, when a click
        // pauses, and false once paused.
        QCOMPARE(button(&bar, "playwd_playbtn")->property(PlayerWidget::kPlayButtonPausesProperty), QVariant(true));
        QVERIFY(button(&bar, "playwd_playbtn")->toolTip().contains(QLatin1String("Pause")));
        // Called directly, so the check of the slider does not depend on waiting for a timer.
        bar.onTimeout();
        QVERIFY(slider(&bar)->isEnabled());

        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        QCOMPARE(player->state(), QMediaPlayer::PausedState);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PausedState);
        QCOMPARE(button(&bar, "playwd_playbtn")->property(PlayerWidget::kPlayButtonPausesProperty), QVariant(false));

        // A row's play command starts its song from the beginning, also the
        // paused current one; a pause command pauses only the current song.
        player->m_calls.clear();
        Playlist::Instance()->operateMusicState(101, true);
        QCOMPARE(player->m_calls, (QStringList{QStringLiteral("setMedia"), QStringLiteral("play")}));
        // Song 102 is not the current one, so its pause command must leave 101 playing; the same
        // command for 101 then does pause.
        Playlist::Instance()->operateMusicState(102, false);
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        Playlist::Instance()->operateMusicState(101, false);
        QCOMPARE(player->state(), QMediaPlayer::PausedState);

        // The model's play command queues a song that is not there yet.
        PlayerFixtures::queueSong(m_folder, 110, QStringLiteral("Extra"), QStringLiteral("extra.mp3"));
        // Emitted by hand in place of the model. The count goes from 3 to 4 and the new song
        // becomes current through this one signal, without a separate signal that it was added.
        emit Playlist::Instance()->sCurrentMediaChanged(110, QStringLiteral("Extra"), songPath(10));
        QCOMPARE(bar.playList()->mediaCount(), 4);
        QCOMPARE(bar.playList()->getCurrentFileId(), 110);
    }

    // The state timer runs only while a song plays; the slider follows each
    // change of state at once. Steps: play, pause, stop (the player's
    // reports) and close (the bar's end at quit).
    void stateTimerRunsOnlyWhilePlaying_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("ticking");
        // The slider is usable while a song plays or is paused and not when stopped. The two
        // columns differ in the paused rows and after a close, which stops the timer but leaves
        // the slider's state alone.
        QTest::addColumn<bool>("sliderEnabled");
        QTest::newRow("built") << "" << false << false;
        QTest::newRow("playing") << "play" << true << true;
        QTest::newRow("paused") << "play pause" << false << true;
        QTest::newRow("stopped") << "play stop" << false << false;
        QTest::newRow("resumed") << "play pause play" << true << true;
        QTest::newRow("paused from stopped") << "pause" << false << true;
        QTest::newRow("closed while playing") << "play close" << false << true;
        // A report that arrives after the close must not start the timer again, though the slider
        // still follows the state.
        QTest::newRow("playing after close") << "close play" << false << true;
    }

    void stateTimerRunsOnlyWhilePlaying()
    {
        QFETCH(QString, steps);
        QFETCH(bool, ticking);
        QFETCH(bool, sliderEnabled);
        queue(2);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        auto *timer = bar.findChild<QTimer *>(QString::fromLatin1(PlayerWidget::kStateTimerName));
        QVERIFY(timer);
        // Empty parts are skipped so that the "built" row, whose text is empty, runs no step.
        // Otherwise the split would give one empty word, which ends in QFAIL.
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("play"))
                player->moveTo(QMediaPlayer::PlayingState);
            else if (step == QLatin1String("pause"))
                player->moveTo(QMediaPlayer::PausedState);
            else if (step == QLatin1String("stop"))
                player->moveTo(QMediaPlayer::StoppedState);
            else if (step == QLatin1String("close"))
                bar.deleteLaters();
            else
                QFAIL(qPrintable(step));
        }
        QCOMPARE(timer->isActive(), ticking);
        QCOMPARE(slider(&bar)->isEnabled(), sliderEnabled);
        if (ticking)
            QCOMPARE(timer->interval(), 200);
    }

    // Walks through stepping: a queue of one song, a queue read again, the direction flag, and the
    // automatic step at a song's end.
    void previousAndNext()
    {
        queue(1);
        PlayerWidget bar;
        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        // With a single song neither direction has anywhere to go, so nothing may be started
        // again; the spy was created after the first start and has to stay at 0.
        bar.onPlayNext();
        bar.onPlayPre();
        QCOMPARE(started.count(), 0);

        // Adds songs 102 and 103 beside 101. The refresh signal then makes the bar read the queue
        // again, which also drops the current song, hence the index of -1.
        queue(2, 1);
        emit Playlist::Instance()->sRefreshMusics(1);
        QCOMPARE(bar.playList()->mediaCount(), 3);
        QCOMPARE(bar.playList()->currentIndex(), -1);
        // With no current song, next begins at the first one, 101. The two clicks after it go to
        // 102 and back to 101.
        QTest::mouseClick(button(&bar, "playwd_nextbtn"), Qt::LeftButton);
        QCOMPARE(bar.playList()->getCurrentFileId(), 101);
        QTest::mouseClick(button(&bar, "playwd_nextbtn"), Qt::LeftButton);
        QTest::mouseClick(button(&bar, "playwd_prebtn"), Qt::LeftButton);
        QCOMPARE(bar.playList()->getCurrentFileId(), 101);
        // The backward flag holds from the step back until the player reports the song as
        // buffered. Left set, it would still describe a step that is already finished.
        QVERIFY(bar.playList()->isBackward());
        FakePlayerBackend::last()->report(QMediaPlayer::BufferedMedia);
        QVERIFY(!bar.playList()->isBackward());
        // The end of a song steps on after the pause.
        FakePlayerBackend::last()->report(QMediaPlayer::EndOfMedia);
        // Retried because the step passes through the worker and its pause; 102 follows 101 in the
        // queue.
        QTRY_COMPARE(bar.playList()->getCurrentFileId(), 102);
    }

    // The end of a song asks for a step to the next one, which comes back a
    // pause later; what the user does with the bar or the play-queue pop-up
    // in that pause wins, and the pop-ups hear of the song that then plays.
    // Songs 101..103 in Loop; song `ended` has just played to its end.
    void pendingStepGivesWayToTheUser_data()
    {
        QTest::addColumn<int>("ended");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("holds");  // the bar's song afterwards, -1 for none
        QTest::addColumn<int>("state");  // the player's state afterwards
        const int playing = QMediaPlayer::PlayingState, paused = QMediaPlayer::PausedState,
                  stopped = QMediaPlayer::StoppedState;
        // Each action is a verb with an optional song id, split at the space by the test. The
        // expected song shows who won: for "next" it is 102, since obeying the pending step as
        // well would lead on to 103.
        QTest::newRow("a row's play command") << 101 << "pick 102" << 102 << playing;
        QTest::newRow("a row's play command, a later song") << 101 << "pick 103" << 103 << playing;
        QTest::newRow("the play button") << 101 << "play" << 101 << playing;
        QTest::newRow("a row's pause command") << 101 << "pause 101" << 101 << paused;
        QTest::newRow("next") << 101 << "next" << 102 << playing;
        QTest::newRow("previous") << 102 << "previous" << 101 << playing;
        // Deleting the ended song moves on to 102 by itself, so the pending step must not move the
        // bar a second time, to 103.
        QTest::newRow("the song deleted") << 101 << "remove 101" << 102 << playing;
        QTest::newRow("Empty the List") << 101 << "clear" << -1 << stopped;
        QTest::newRow("Delete All") << 101 << "removeAll" << -1 << stopped;
    }

    void pendingStepGivesWayToTheUser()
    {
        QFETCH(int, ended);
        QFETCH(QString, action);
        QFETCH(int, holds);
        QFETCH(int, state);
        queue(3);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        QVERIFY(bar.playList()->playMusic(ended));
        player->report(QMediaPlayer::BufferedMedia);
        // Watches the worker's reply. Created before the end is reported, so that the reply to
        // this very request is counted.
        QSignalSpy handedBack(bar.playList()->worker(), &PlaylistThread::playlistOperate);
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);

        // The player stops first and then reports the end of the media. From here the step is
        // pending, and the action below runs inside the pause.
        player->moveTo(QMediaPlayer::StoppedState);
        player->report(QMediaPlayer::EndOfMedia);
        const QStringList words = action.split(QLatin1Char(' '));
        // Verbs without a number leave -1, which their branches do not use.
        const int fileId = words.size() > 1 ? words.at(1).toInt() : -1;
        if (words.first() == QLatin1String("pick"))
            Playlist::Instance()->operateMusicState(fileId, true);
        else if (words.first() == QLatin1String("pause"))
            Playlist::Instance()->operateMusicState(fileId, false);
        else if (words.first() == QLatin1String("play"))
            QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        else if (words.first() == QLatin1String("next"))
            QTest::mouseClick(button(&bar, "playwd_nextbtn"), Qt::LeftButton);
        else if (words.first() == QLatin1String("previous"))
            QTest::mouseClick(button(&bar, "playwd_prebtn"), Qt::LeftButton);
        else if (words.first() == QLatin1String("remove"))
            Playlist::Instance()->removeMusic(fileId);
        else if (words.first() == QLatin1String("clear"))
            Playlist::Instance()->clearAllMusics(1);
        else if (words.first() == QLatin1String("removeAll"))
            Playlist::Instance()->removeMusics({101, 102, 103});
        else
            QFAIL(qPrintable(action));

        QTRY_COMPARE(handedBack.count(), 1);
        // The worker's signal can reach the list as a queued call, which this delivers at once.
        // Without it the checks could run before the late step arrived and would pass even if that
        // step overrode the user.
        QCoreApplication::sendPostedEvents(bar.playList(), QEvent::MetaCall);
        QCOMPARE(bar.playList()->getCurrentFileId(), holds);
        QCOMPARE(int(player->state()), state);
        if (holds > 0) {
            // Song ids are 100 above the numbers used in titles and file names, so 102 has to show
            // "Song 2" and play song2.mp3.
            QCOMPARE(player->mediaPath(), songPath(holds - 100));
            QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("Song %1").arg(holds - 100));
        }
        // Guards the last() below, which must not be called on an empty list.
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.last().at(0).toInt(), holds);
    }

    // The pop-ups hear of every song the bar moves to, also from a player
    // that goes from one song into the next without a change of state.
    void popupsHearOfTheSongThatPlays()
    {
        queue(3);
        PlayerWidget bar;
        FakePlayerBackend *player = FakePlayerBackend::last();
        // The fake now stays in the playing state when its media changes. A bar that told the
        // pop-ups about a new song only upon a change of state would stay silent here.
        player->m_playsOnAcrossMedia = true;
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        // Gives the last song and state as a pair, or (0, -1) when nothing was heard; song ids
        // start at 101, so that pair cannot equal an expected one.
        const auto lastHeard = [&states] {
            return states.isEmpty() ? QPair<int, int>(0, -1)
                                    : QPair<int, int>(states.last().at(0).toInt(), states.last().at(1).toInt());
        };
        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        QCOMPARE(lastHeard(), qMakePair(101, int(Playlist::PlayingState)));
        QTest::mouseClick(button(&bar, "playwd_nextbtn"), Qt::LeftButton);
        QCOMPARE(player->mediaPath(), songPath(2));
        QCOMPARE(lastHeard(), qMakePair(102, int(Playlist::PlayingState)));
        Playlist::Instance()->operateMusicState(103, true);
        QCOMPARE(lastHeard(), qMakePair(103, int(Playlist::PlayingState)));
        // Pause and play still reach them, once each.
        const int heard = states.count();
        player->moveTo(QMediaPlayer::PausedState);
        player->moveTo(QMediaPlayer::PlayingState);
        // Exactly two more: one for the pause and one for the play, with no repeat from the code
        // that announces a change of song.
        QCOMPARE(states.count(), heard + 2);
        QCOMPARE(lastHeard(), qMakePair(103, int(Playlist::PlayingState)));
    }

    void modeButtonCycles()
    {
        queue(2);
        PlayerWidget bar;
        QPushButton *mode = button(&bar, "playwd_recyclebtn");
        QVERIFY(mode->styleSheet().contains(QLatin1String("player_recycle.png")));
        QVERIFY(mode->toolTip().contains(QLatin1String("Loop")));
        // The order in which the clicks go through the modes. It ends with Loop, the mode the bar
        // began with, so the loop below covers one full round.
        const QList<QPair<LPlayerList::PlaybackMode, QString>> cycle{
            {LPlayerList::Shuffle, QStringLiteral("player_random_h_songvane.png")},
            {LPlayerList::Repeat, QStringLiteral("player_recycle-1-disable.png")},
            {LPlayerList::Loop, QStringLiteral("player_recycle_h_songvane.png")},
        };
        for (const auto &step : cycle) {
            QTest::mouseClick(mode, Qt::LeftButton);
            QCOMPARE(bar.playList()->playbackMode(), step.first);
            QVERIFY2(mode->styleSheet().contains(step.second), qPrintable(mode->styleSheet()));
        }
    }

    void seeking()
    {
        queue(2);
        PlayerWidget bar;
        // Wide enough for the time label and the slider to be laid out as in use, though the bar
        // is not shown here.
        bar.resize(1200, 66);
        FakePlayerBackend *player = FakePlayerBackend::last();
        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        LSlider *seek = slider(&bar);
        QLabel *time = label(&bar, "playwd_musictime");

        player->reportPosition(65000);
        QCOMPARE(seek->value(), 4225);
        QCOMPARE(time->text(), QStringLiteral("01:05/03:20 "));
        // Bytes 4 to 7 are the record's second field, the position in milliseconds, in big-endian
        // order: 65000 is 0x0000fde8. The later 80000 is 0x00013880.
        QCOMPARE(record().mid(4, 4).toHex(), QByteArray("0000fde8"));

        // Held: the time follows, the slider and the record do not.
        seek->setSliderDown(true);
        player->reportPosition(80000);
        QCOMPARE(time->text(), QStringLiteral("01:20/03:20 "));
        QCOMPARE(seek->value(), 4225);
        QCOMPARE(record().mid(4, 4).toHex(), QByteArray("0000fde8"));
        // Dragged to the very end while held; the seek follows on release and stops 500 ms before
        // the end, at 199500.
        seek->setValue(13000);
        seek->setSliderDown(false);
        QCOMPARE(player->m_positions.last(), qint64(199500));

        // A click on the slider's groove seeks at once, without a press and release: 6500 is half
        // of 13000 and so half of 200000 ms.
        emit seek->clickvValueChanged(6500);
        QCOMPARE(seek->value(), 6500);
        QCOMPARE(player->m_positions.last(), qint64(100000));
        bar.changePlayerValue(13000);
        QCOMPARE(player->m_positions.last(), qint64(199500));
        // The same position as during the drag, now with the slider released, so this time it does
        // reach the record.
        player->reportPosition(80000);
        QCOMPARE(record().mid(4, 4).toHex(), QByteArray("00013880"));

        // A song whose length is unknown never seeks.
        g_durationSeconds = 0;
        FakePlayerBackend::setSongDuration(0);
        QTest::mouseClick(button(&bar, "playwd_nextbtn"), Qt::LeftButton);
        QCOMPARE(bar.total(), qint64(0));
        // Counted after the new song has started, so that only the drag and the click below could
        // add a seek.
        const int seeks = player->m_positions.size();
        seek->setSliderDown(true);
        seek->setValue(6500);
        seek->setSliderDown(false);
        emit seek->clickvValueChanged(9000);
        QCOMPARE(player->m_positions.size(), seeks);
        player->reportPosition(30000);
        // With no length the slider stays at 0 while the label goes on counting, against a total
        // of 00:00.
        QCOMPARE(seek->value(), 0);
        QCOMPARE(time->text(), QStringLiteral("00:30/00:00 "));
    }

    void restoresTheLastSong_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("sliderValue");
        QTest::newRow("known length") << 200000 << 4225;
        // The position is restored in both rows; only the slider depends on the length, and
        // without one it stays at 0.
        QTest::newRow("length 0") << 0 << 0;
    }

    void restoresTheLastSong()
    {
        QFETCH(int, duration);
        QFETCH(int, sliderValue);
        queue(3);
        // The fields in order are the song's id, its position and length in milliseconds, the
        // playback mode and the volume. The file has to exist before the bar is built, as the bar
        // restores from it without being told to.
        writeRecord({102, 65000, duration, LPlayerList::Shuffle, 30});
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        QCOMPARE(player->mediaPath(), songPath(2));
        QCOMPARE(player->state(), QMediaPlayer::StoppedState);
        // A single seek to the stored position, with the player left stopped: the restore prepares
        // the song but does not play it. That is also why the slider shows 4225 yet is disabled.
        QCOMPARE(player->m_positions, QList<qint64>{65000});
        QCOMPARE(player->volume(), 30);
        QCOMPARE(slider(&bar)->value(), sliderValue);
        QVERIFY(!slider(&bar)->isEnabled());
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("Song 2"));
        QCOMPARE(bar.playList()->playbackMode(), LPlayerList::Shuffle);
        QVERIFY(button(&bar, "playwd_recyclebtn")->styleSheet().contains(QLatin1String("player_random.png")));
        // The time stays blank until the history timer fires; that timer also hands out the
        // restored volume, as the checks below show.
        QVERIFY(label(&bar, "playwd_musictime")->text().isEmpty());

        QSignalSpy volume(&bar, &PlayerWidget::notifyHistoryVolume);
        auto *timer = bar.findChild<QTimer *>(QString::fromLatin1(PlayerWidget::kHistoryVolumeTimerName));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 5000);
        // The real interval of 5 s has just been checked, so the timer is restarted with 0 to fire
        // at the next turn of the event loop.
        timer->start(0);
        QTRY_COMPARE(volume.count(), 1);
        QCOMPARE(volume.first().at(0).toInt(), 30);
        QCOMPARE(label(&bar, "playwd_musictime")->text(),
                 PlayerWidget::timeText(65000, duration));
        // The player learns the length once the song is loaded: the label
        // stays where the slider stands.
        player->reportDuration(duration);
        QCOMPARE(label(&bar, "playwd_musictime")->text(),
                 PlayerWidget::timeText(65000, duration));

        // Play resumes where the song stopped, and the pop-ups, which the
        // restore would have told 3 s on that it is paused, hear that it plays.
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        // Held through a QPointer because the timer is deleted once it has done its work; the
        // pointer then turns null, and that is what the test waits for.
        QPointer<QTimer> mark = bar.playList()->findChild<QTimer *>(QString::fromLatin1(LPlayerList::kNotifyTimerName));
        QVERIFY(mark);
        player->m_calls.clear();
        QTest::mouseClick(button(&bar, "playwd_playbtn"), Qt::LeftButton);
        // A lone "play" with no "setMedia" before it: loading the song again would lose the
        // restored position of 65000 ms.
        QCOMPARE(player->m_calls, QStringList{QStringLiteral("play")});
        // The click may already have got rid of the timer. If not, it is made to fire now, to show
        // that it does not announce a pause after the song has started.
        if (mark)
            mark->start(0);
        QTRY_VERIFY(!mark);
        QCOMPARE(states.last().at(0).toInt(), 102);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
    }

    void removingAndClearing()
    {
        queue(3);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *player = FakePlayerBackend::last();
        // Starts with the last song of the queue, so that its removal below has no song after it
        // and the bar has to go to the remaining 102.
        bar.playList()->playMusic(103);
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        Playlist::Instance()->removeMusic(101);
        QCOMPARE(bar.playList()->getCurrentFileId(), 103);
        Playlist::Instance()->removeMusic(103);
        QCOMPARE(bar.playList()->getCurrentFileId(), 102);
        QCOMPARE(player->mediaPath(), songPath(2));
        // Removing the last song left has to undo all traces of it: the player's state and media,
        // the title, the time and the buttons. The pop-ups are told -1 for no song.
        Playlist::Instance()->removeMusic(102);
        QCOMPARE(bar.playList()->mediaCount(), 0);
        QCOMPARE(player->state(), QMediaPlayer::StoppedState);
        QVERIFY(player->m_media.request().url().isEmpty());
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("No music"));
        QCOMPARE(label(&bar, "playwd_musictime")->text(), QStringLiteral("00:00/00:00 "));
        QCOMPARE(states.last().at(0).toInt(), -1);
        QVERIFY(!button(&bar, "playwd_nextbtn")->isEnabled());

        // An entry added to the model joins the queue; emptying the model
        // empties it.
        const int entry = PlayerFixtures::queueSong(m_folder, 104, QStringLiteral("Song 4"), QStringLiteral("song4.mp3"));
        // The signal carries the song's id and the id of its queue entry, and is sent by hand
        // after the fixture has stored the row.
        emit Playlist::Instance()->sAddMusic(104, entry);
        QCOMPARE(bar.playList()->mediaCount(), 1);
        bar.playList()->playMusic(104);
        Playlist::Instance()->clearAllMusics(1);
        QCOMPARE(bar.playList()->mediaCount(), 0);
        QCOMPARE(bar.total(), qint64(0));
        QCOMPARE(player->state(), QMediaPlayer::StoppedState);
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("No music"));
    }

    // Only the bar built last follows the model and the thumbnail loader.
    void secondBarTakesOverTheModel()
    {
        queue(2);
        PlayerWidget first;
        PlayerWidget second;
        // Goes to whichever bars are connected to the model. The first bar keeps its index of -1,
        // which shows that building the second one cut it off.
        emit Playlist::Instance()->sCurrentMediaChanged(102, QStringLiteral("Song 2"), songPath(2));
        QCOMPARE(second.playList()->getCurrentFileId(), 102);
        QCOMPARE(first.playList()->currentIndex(), -1);
        Playlist::Instance()->removeMusic(101);
        QCOMPARE(first.playList()->mediaCount(), 2);
        QCOMPARE(second.playList()->mediaCount(), 1);
        // Had the first bar still listened, the refresh would have left it with one song and the
        // clear with none; it keeps both songs it read when it was built.
        emit Playlist::Instance()->sRefreshMusics(1);
        emit Playlist::Instance()->sClearMusics(1);
        QCOMPARE(first.playList()->mediaCount(), 2);
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The clear just above left the second bar without a song, and the picture is sent for id
        // -1. The empty image sent for id 3 afterwards must not wipe it.
        emit Search::Instance()->sUpdateImage(-1, picture);
        QVERIFY(!label(&second, "thumbnailLab")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(label(&first, "thumbnailLab")->pixmap(Qt::ReturnByValue).isNull());
        emit Search::Instance()->sUpdateImage(3, QImage());
        QVERIFY(!label(&second, "thumbnailLab")->pixmap(Qt::ReturnByValue).isNull());
    }

    void thumbnails()
    {
        // 300 x 200: red bands left and right of a green middle square.
        QPixmap picture(300, 200);
        picture.fill(Qt::red);
        {
            // The painter lives in its own block so that it has finished before the pixmap is
            // read.
            QPainter painter(&picture);
            painter.fillRect(50, 0, 200, 200, Qt::green);
        }
        // The middle 200 x 200 square is cut out and scaled to 48 x 48. Squeezing the whole width
        // instead would leave red at the corners, which the points below sample along with the
        // centre.
        const QImage shown = PlayerWidget::thumbnailOf(picture).toImage();
        QCOMPARE(shown.size(), QSize(48, 48));
        for (const QPoint &point : {QPoint(0, 0), QPoint(47, 24), QPoint(0, 47), QPoint(24, 24)})
            QCOMPARE(QColor(shown.pixel(point)), QColor(Qt::green));

        // The library row's snapshot file: a picture of the cache shows, other
        // files clear.
        const QString png = StoragePath::urlSnapshotPath(QStringLiteral("https://example.com/cover"));
        QVERIFY(picture.save(png, "PNG"));
        const QString text = StoragePath::urlSnapshotPath(QStringLiteral("https://example.com/not-a-picture"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no picture here");
        file.close();
        queue(2);
        // The fixtures' song id is the library's insert_time, so 101 selects the first queued
        // song.
        Database::Instance()->exec(QStringLiteral("UPDATE library SET snapshot = ? WHERE insert_time = 101"), {png});
        Database::Instance()->exec(QStringLiteral("UPDATE library SET snapshot = ? WHERE insert_time = 102"), {text});
        PlayerWidget bar;
        QLabel *thumbnail = label(&bar, "thumbnailLab");
        bar.playList()->playMusic(101);
        // Decoded on the shared picture thread.
        QTRY_COMPARE(thumbnail->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
        bar.playList()->playMusic(102);
        // No retry: the old picture has to be gone as soon as the song changes, and not only once
        // the new file has been looked at.
        QVERIFY(thumbnail->pixmap(Qt::ReturnByValue).isNull());
        // Sets a picture first, so that the empty pixmap after it has something to clear.
        bar.setSnapshot(picture);
        bar.setSnapshot(QPixmap());
        QVERIFY(thumbnail->pixmap(Qt::ReturnByValue).isNull());
    }

    // A cover of half a megabyte stating 12000 x 12000 pixels (a site's
    // thumbnail, or a song's own cover) is refused unread: the peak memory
    // stays where it was and the bar shows no picture.
    void largeSnapshotIsRefusedUnread()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QString large = StoragePath::urlSnapshotPath(QStringLiteral("https://example.com/large-cover"));
        QVERIFY(LargePng::writeTo(large));
        const QString small = StoragePath::urlSnapshotPath(QStringLiteral("https://example.com/small-cover"));
        QPixmap picture(64, 64);
        picture.fill(Qt::green);
        QVERIFY(picture.save(small, "PNG"));
        queue(2);
        Database::Instance()->exec(QStringLiteral("UPDATE library SET snapshot = ? WHERE insert_time = 101"), {small});
        Database::Instance()->exec(QStringLiteral("UPDATE library SET snapshot = ? WHERE insert_time = 102"), {large});
        PlayerWidget bar;
        QLabel *thumbnail = label(&bar, "thumbnailLab");
        // Shows a small cover first, so that whatever the decoder and its thread allocate once is
        // already in the peak before measuring starts.
        bar.playList()->playMusic(101);
        QTRY_COMPARE(thumbnail->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));

        PeakMemory peak;
        peak.start();
        bar.playList()->playMusic(102);
        QTRY_VERIFY(thumbnail->pixmap(Qt::ReturnByValue).isNull());
        // The label is empty as soon as the song changes, so that alone proves little. Waiting for
        // the picture thread and then delivering its result makes sure the large file has been
        // dealt with.
        OutsidePicture::pool()->waitForDone();
        QCoreApplication::processEvents();
        // Decoded at 4 bytes a pixel, 12000 x 12000 would need 576 million bytes, far above the 64
        // MiB allowed here. The message gives the growth in MiB.
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QVERIFY(thumbnail->pixmap(Qt::ReturnByValue).isNull());
    }

    // A download's snapshot is the "thumbnail" text of its request, which a
    // site supplies: a path outside the application's caches is never
    // opened, be it a picture or a pipe, and shows nothing.
    void snapshotsOutsideTheCache_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a picture in the home folder") << "home";
        QTest::newRow("a pipe in the home folder") << "pipe";
        // This path lies inside the cache, so its place alone does not rule it out; it has to be
        // refused for being a pipe.
        QTest::newRow("a pipe in the cache") << "cached pipe";
    }

    void snapshotsOutsideTheCache()
    {
        QFETCH(QString, where);
        QPixmap picture(64, 64);
        picture.fill(Qt::green);
        const QString elsewhere = QDir::home().filePath(QStringLiteral("private.png"));
        QVERIFY(picture.save(elsewhere, "PNG"));
        const QString cached = StoragePath::urlSnapshotPath(QStringLiteral("https://example.com/") + where);
        // Frees the name, since a pipe cannot be created where a file already exists.
        QFile::remove(cached);
        // Stays null in the row with the plain picture, and otherwise keeps the pipe in place
        // until the test ends.
        std::unique_ptr<TestSupport::FifoProbe> pipe;
        QString snapshot = elsewhere;
        if (where == QLatin1String("pipe") || where == QLatin1String("cached pipe")) {
            const QString folder = where == QLatin1String("pipe") ? QDir::homePath() : QFileInfo(cached).path();
            pipe = std::make_unique<TestSupport::FifoProbe>(folder, QFileInfo(cached).fileName());
            QVERIFY(pipe->made());
            snapshot = pipe->path();
        }
        queue(1);
        Database::Instance()->exec(QStringLiteral("UPDATE library SET snapshot = ? WHERE insert_time = 101"),
                                   {snapshot});
        PlayerWidget bar;
        bar.playList()->playMusic(101);
        QVERIFY(label(&bar, "thumbnailLab")->pixmap(Qt::ReturnByValue).isNull());
        if (pipe)
            QVERIFY(!pipe->opened());
    }

    // A song that cannot be loaded says so, once however the player reports
    // it, and the bar stays on it: no other song (here one of the same
    // title) is handed to the player in its place. The note says why where
    // the player knows: the M4A text only for an M4A whose audio it does not
    // play, never for one whose file is gone or cannot be read.
    void failingSongs_data()
    {
        using Failure = PlayerBackend::LoadFailure;
        QTest::addColumn<QString>("fileName");
        // Two letters such as "ei" stand for one failure that the player reports twice, which must
        // still give one note.
        QTest::addColumn<QString>("reports"); // e: error, i: invalid-media status, in that order
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("note");
        const QString cannot = QStringLiteral("This song cannot be played.");
        const QString m4a = QStringLiteral("M4A audio is not supported on %1").arg(AppInfo::Instance()->appName());
        const QString missing = QStringLiteral("The song's file is missing.");
        const QString unreadable = QStringLiteral("The song's file cannot be read.");
        // The capital letters show that the file type is recognised whatever the case of its
        // suffix.
        QTest::newRow("m4a audio not supported") << QStringLiteral("Song.M4A") << "e" << Failure::AudioNotSupported << m4a;
        QTest::newRow("m4a missing") << QStringLiteral("Song.M4A") << "ei" << Failure::FileMissing << missing;
        QTest::newRow("m4a unreadable") << QStringLiteral("song.m4a") << "e" << Failure::FileUnreadable << unreadable;
        QTest::newRow("m4a, no reason") << QStringLiteral("song.m4a") << "e" << Failure::Unknown << cannot;
        // The same reason as in the M4A rows but on an mp3, so the general text is expected: the
        // M4A text needs both the reason and the file type.
        QTest::newRow("mp3 audio not supported") << QStringLiteral("song.mp3") << "e" << Failure::AudioNotSupported
                                                 << cannot;
        QTest::newRow("mp3 missing") << QStringLiteral("song.mp3") << "e" << Failure::FileMissing << missing;
        QTest::newRow("wma without its demuxer") << QStringLiteral("song.wma") << "e" << Failure::Unknown << cannot;
        QTest::newRow("mp3") << QStringLiteral("song.mp3") << "e" << Failure::Unknown << cannot;
        QTest::newRow("invalid media only") << QStringLiteral("song.wma") << "i" << Failure::Unknown << cannot;
        QTest::newRow("error and invalid media") << QStringLiteral("song.wma") << "ei" << Failure::Unknown << cannot;
    }

    void failingSongs()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, reports);
        QFETCH(PlayerBackend::LoadFailure, failure);
        QFETCH(QString, note);
        PlayerFixtures::queueSong(m_folder, 201, QStringLiteral("Same Title"), fileName);
        // Next in the queue and of the same title, so the label could not tell the two apart; the
        // checks below therefore compare ids and the player's media path.
        PlayerFixtures::queueSong(m_folder, 202, QStringLiteral("Same Title"), QStringLiteral("next.mp3"));
        PlayerWidget bar;
        bar.move(100, 500);
        show(bar);
        bar.playList()->playMusic(201);
        FakePlayerBackend *backend = FakePlayerBackend::last();
        const QString failing = backend->mediaPath();
        QVERIFY(failing.endsWith(fileName));

        NoteReader reader(&bar);
        const QStringList &notes = reader.notes;
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        // Set before the reports because an invalid-media status, unlike an error, carries no
        // reason with it.
        backend->m_failure = failure;
        for (const QChar report : reports) {
            if (report == QLatin1Char('e'))
                backend->fail(QMediaPlayer::ResourceError, failure);
            else
                backend->report(QMediaPlayer::InvalidMedia);
        }
        QTRY_COMPARE(notes, QStringList{note});
        // Of the two queued songs one now counts as unplayable.
        QCOMPARE(bar.playList()->validCount(), 1);

        // Steps are handed back in the order asked for: one asked now comes
        // after any the failure may have asked for.
        bar.playList()->worker()->pushOperate(PlaylistThread::Previous);
        // Waits for the step back to be handled. If the failure had asked for a step of its own,
        // that one would have come first and the count would be above 1, or the song would not be
        // 201.
        QTRY_VERIFY(started.count() >= 1);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), 201);
        QCOMPARE(bar.playList()->getCurrentFileId(), 201);
        QCOMPARE(backend->mediaPath(), failing);
        QCOMPARE(label(&bar, "playwd_musictitle")->text(), QStringLiteral("Same Title"));
        // Checked again at the end, as a second note might have come up while the step was
        // awaited.
        QCOMPARE(notes.size(), 1);
    }

    // Every song that fails says so in a note of its own; a note that
    // closed is freed: 300 of them leave neither a note nor an object.
    void closedNotesLeaveNothing()
    {
        queue(2);
        PlayerWidget bar;
        show(bar);
        FakePlayerBackend *backend = FakePlayerBackend::last();
        NoteReader reader(&bar);
        // Alternates between songs 101 and 102, so that each failure belongs to a newly started
        // song. Call 0 and call 300 both use 101, which leaves the bar on the same song at both
        // counts.
        const auto failOne = [&](int i) {
            bar.playList()->playMusic(101 + i % 2);
            backend->fail(QMediaPlayer::FormatError);
        };
        failOne(0);
        QTRY_COMPARE(reader.notes.size(), 1);
        // The first note has to be gone before the objects are counted, or it would be part of the
        // count and hide one that stays behind.
        QTRY_VERIFY(bar.findChildren<AutoCloseFailedBox *>().isEmpty());
        const int objects = LiveObjects::count();
        const auto before = LiveObjects::alive();

        for (int i = 1; i <= 300; ++i)
            failOne(i);

        // The first note and the 300 of the loop: none is dropped or merged with another, though
        // they follow each other closely.
        QCOMPARE(reader.notes.size(), 301);
        QTRY_VERIFY(bar.findChildren<AutoCloseFailedBox *>().isEmpty());
        QTRY_VERIFY2(LiveObjects::count() <= objects,
                     qPrintable(LiveObjects::classesMadeSince(before).join(QLatin1Char(' '))));
    }

    // With no song loaded (the queue emptied), what the player reports of
    // the empty media is no failed song.
    void noNoteWithoutASong()
    {
        queue(1);
        PlayerWidget bar;
        bar.playList()->playMusic(101);
        NoteReader reader(&bar);
        emit Playlist::Instance()->sClearMusics(1);
        FakePlayerBackend::last()->report(QMediaPlayer::InvalidMedia);
        FakePlayerBackend::last()->fail(QMediaPlayer::ResourceError);
        // Gives a note that might have been put off to the event loop the chance to show up before
        // its absence is checked.
        QCoreApplication::processEvents();
        QCOMPARE(reader.notes, QStringList());
        QCOMPARE(bar.playList()->mediaCount(), 0);
    }

    void longTitlesAreElided()
    {
        // 18 characters repeated 20 times make 360, far more than fits into a bar 1200 pixels
        // wide.
        const QString title = QStringLiteral("A very long title ").repeated(20);
        PlayerFixtures::queueSong(m_folder, 301, title, QStringLiteral("long.mp3"));
        PlayerWidget bar;
        bar.resize(1200, 66);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.playList()->playMusic(301);
        QLabel *shown = label(&bar, "playwd_musictitle");
        // 0x2026 is the ellipsis that marks a shortened text. The full title stays available in
        // the tool tip; trimmed() drops the space the repetition leaves at its end.
        QVERIFY(shown->text().endsWith(QChar(0x2026)));
        QVERIFY(shown->toolTip().contains(title.trimmed()));
    }

    void voiceButtonPosition()
    {
        PlayerWidget bar;
        bar.resize(1200, 66);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QPushButton *voice = button(&bar, "playwd_voicebtn");
        // The position is a point 12 pixels in from the button's left edge, on its top edge, in
        // screen coordinates. The window has to be shown first for the mapping to mean anything.
        QCOMPARE(bar.getVoiceGlobalPos(), voice->mapToGlobal(QPoint(12, 0)));
        QSignalSpy clicked(&bar, &PlayerWidget::sVoiceCtrlClicked);
        QTest::mouseClick(voice, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // A volume chosen elsewhere reaches the player through this call.
        bar.onChangeCurrentVolume(77);
        QCOMPARE(FakePlayerBackend::last()->volume(), 77);
    }

private:
    // Shown at full width: the title is fitted to the laid-out bar.
    static void show(PlayerWidget &bar)
    {
        bar.resize(1200, 66);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
    }

    // Has to build the same file names as queue() does, since the tests compare the result with
    // the media path the player was given.
    QString songPath(int n) const
    {
        return QDir(Database::Instance()->getLocation(m_folder)).filePath(QStringLiteral("song%1.mp3").arg(n));
    }

    // Songs 101.. with titles "Song 1".. in the model's queue.
    void queue(int count, int already = 0)
    {
        // Numbers continue after those already queued: queue(2, 1) adds songs 2 and 3 with the ids
        // 102 and 103.
        for (int i = already + 1; i <= already + count; ++i)
            QVERIFY(PlayerFixtures::queueSong(m_folder, 100 + i, QStringLiteral("Song %1").arg(i),
                                              QStringLiteral("song%1.mp3").arg(i))
                    > 0);
    }

    std::unique_ptr<Quarrioutil> m_library;
    // -1 until initTestCase() has stored the id of the song folder, which is above 0.
    int m_folder = -1;
};

SONGVANE_TEST_MAIN(TestPlayerWidget)
#include "tst_playerwidget.moc"
