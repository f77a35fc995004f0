/*
 * Exercises the player's two pop-ups, volume and play queue, on their own and wired to the player
 * bar, by sending real clicks, wheel turns and focus changes and then reading the widgets back.
 * Queue tests fill the shared Playlist::Instance() through the fixtures, change it through the
 * model or the rows, and compare what the pop-up shows with the queue. Sound output is replaced by
 * FakePlayerBackend, whose last() gives the tests the player to steer and question. Skin, backend
 * and song folder are set up once, and the songs are cleared before each test, so ids can be used
 * again. The helpers look at rows in view only, so a pop-up has to be shown before its rows are
 * examined.
 */
#include "core/InitSkin.h"
#include "engine/Playlist.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/FocusButton.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistItemWd.h"
#include "workspace/player/PlaylistThread.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// Text colours expected in the rows. The accent marks the current song; on the other rows the
// title takes the darker grey, the number and the time the lighter one.
const QColor kAccent(28, 141, 252);
const QColor kTitleGrey(0x4f, 0x4f, 0x4f);
const QColor kGrey(0xb4, 0xb4, 0xb4);

// The row widget over list row `index`; null when that row is not in view.
PlaylistItemWd *row(PlaylistWd &popup, int index)
{
    QListView *view = popup.list();
    // Viewport coordinates, the same ones a row widget's geometry is compared in below. An index
    // past the last row yields a rect that is not valid, so asking for row 2 of a two-row list
    // gives null.
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    if (!rect.isValid() || !rect.intersects(view->viewport()->rect()))
        return nullptr;
    for (PlaylistItemWd *widget : popup.findChildren<PlaylistItemWd *>()) {
        // Asks isHidden() and an exact rect: a widget put aside may still have its old geometry
        // and must not pass for the row, and one that is a pixel off counts as missing.
        if (!widget->isHidden() && widget->geometry() == rect)
            return widget;
    }
    return nullptr;
}

// The row must not be null and must own a label of this object name, since the callers use the
// result at once.
QLabel *rowLabel(PlaylistItemWd *row, const char *name)
{
    return row->findChild<QLabel *>(QString::fromLatin1(name));
}

// The colour a row's label draws its text in.
QColor colour(PlaylistItemWd *row, const char *name)
{
    QLabel *label = rowLabel(row, name);
    // Style sheet colours enter a widget's palette when it is polished, which Qt may put off until
    // the widget is first shown. Without this call the palette could still hold the default
    // colours.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

int rowCount(PlaylistWd &popup)
{
    return popup.list()->model()->rowCount();
}

// Returns void because QVERIFY leaves the function with a bare return. On a timeout it leaves this
// helper alone: the test is marked as failed, but its caller runs on.
void showPopup(PlaylistWd &popup)
{
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
}

QString header(PlaylistWd &popup)
{
    return popup.findChild<QLabel *>(QStringLiteral("playlist_musiclabel"))->text();
}

QPushButton *clearButton(PlaylistWd &popup)
{
    return popup.findChild<QPushButton *>(QStringLiteral("playlist_clearButton"));
}

// What the shown rows disagree with in the model's queue (each row in view
// covered by a widget showing that row's song, number and title, marked
// exactly when it is `currentFileId`); empty when nothing.
QString shownRowsDisagree(PlaylistWd &popup, int currentFileId)
{
    const QVector<PlaylistItemPtr> queue = Playlist::Instance()->getCategoryItems(1);
    // The row count and the header cover the whole queue, so they are checked first. The loop
    // after them can judge only the rows in view.
    if (rowCount(popup) != queue.size())
        return QStringLiteral("%1 rows for %2 songs").arg(rowCount(popup)).arg(queue.size());
    if (header(popup) != QStringLiteral("%1 songs in the playlist").arg(queue.size()))
        return QStringLiteral("header: ") + header(popup);
    QListView *view = popup.list();
    const QRect area = view->viewport()->rect();
    int shown = 0;
    for (int i = 0; i < queue.size(); ++i) {
        // Goes by where the view places each row, not by a computed range, so the check works at
        // any scroll position.
        if (!view->visualRect(view->model()->index(i, 0)).intersects(area))
            continue;
        ++shown;
        PlaylistItemWd *widget = row(popup, i);
        if (!widget)
            return QStringLiteral("row %1 in view has no widget").arg(i);
        const QString title = rowLabel(widget, "playlistitem_title")->text();
        const QString number = rowLabel(widget, "playlistitem_idx")->text();
        // The title's colour decides, not isPlaying(): a paused song is still the current one and
        // keeps its mark.
        const bool marked = colour(widget, "playlistitem_title") == kAccent;
        // Rows count from 0 and their numbers from 1, so row 0 must read "1". Titles are compared
        // in full, so songs checked here need titles short enough not to be elided. A
        // currentFileId of -1 matches no queued song, and then no row may be marked.
        if (widget->fileId() != queue.at(i)->fileId || title != queue.at(i)->title
            || number != QString::number(i + 1) || marked != (queue.at(i)->fileId == currentFileId))
            return QStringLiteral("row %1 shows %2 \"%3\" numbered %4%5; the queue holds %6 \"%7\"")
                .arg(i)
                .arg(widget->fileId())
                .arg(title, number, marked ? QStringLiteral(", marked") : QString())
                .arg(queue.at(i)->fileId)
                .arg(queue.at(i)->title);
    }
    // Without this a list that scrolled its rows out of sight would pass, as the loop would have
    // skipped them all. An empty queue rightly shows none.
    if (shown == 0 && !queue.isEmpty())
        return QStringLiteral("no row in view");
    return QString();
}

// The row widgets that receive any event while it counts.
class RowEvents : public QObject
{
public:
    // A filter on the application sees events before their receivers do. It works from
    // construction to destruction, so the block that holds the object sets what is counted.
    RowEvents() { qApp->installEventFilter(this); }
    ~RowEvents() override { qApp->removeEventFilter(this); }
    // Plain pointers that own nothing; read them while the row widgets still exist.
    QSet<PlaylistItemWd *> rows;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        // Climbs from the receiver to the nearest row widget, so an event for a label or button
        // inside a row counts for that row. Events for the viewport or the pop-up find no row
        // above them and are ignored.
        for (QObject *object = watched; object; object = object->parent()) {
            if (auto *row = qobject_cast<PlaylistItemWd *>(object)) {
                rows.insert(row);
                break;
            }
        }
        // Lets the event go on to its receiver, so that watching doesn't change what happens.
        return false;
    }
};

// Sends one wheel turn and returns when it has been handled, so results can be checked at once. A
// deltaY of 120 goes in as a pixel delta of 120 and an angle delta of 960; both have the same
// sign, and 0 stays 0 in both.
void wheel(QWidget *widget, int deltaY)
{
    QWheelEvent event(QPointF(40, 40), widget->mapToGlobal(QPoint(40, 40)), QPoint(0, deltaY),
                      QPoint(0, deltaY * 8), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() once at the start, init() before each
// test and each data row, and a slot ending in _data to fill the table of the test it is named
// after.
class TestPlayerPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the run, as Qt Test skips the tests when initTestCase() fails.
        QVERIFY(InitSkin());
        FakePlayerBackend::install();
        m_folder = PlayerFixtures::songFolder(QDir::home().filePath(QStringLiteral("Songs")));
    }

    // Several tests queue the same ids from 1001 up, and queueHeaderRowsAndDeletion() expects to
    // start from 0 songs, so nothing may be left over from the test before.
    void init() { PlayerFixtures::clearSongs(); }

    void volumeLayout()
    {
        VolumeWd volume;
        QCOMPARE(volume.size(), QSize(94, 242));
        QCOMPARE(volume.slider()->geometry(), QRect(37, 29, 20, 148));
        QCOMPARE(volume.label()->geometry(), QRect(15, 187, 64, 16));
        QCOMPARE(volume.slider()->maximum(), 99);
        QCOMPARE(volume.slider()->value(), 50);
        QCOMPARE(volume.label()->text(), QStringLiteral("50%"));
        QVERIFY(volume.windowFlags() & Qt::FramelessWindowHint);
        // The white bubble and its arrow, on a transparent border.
        volume.setGraphicsEffect(nullptr);
        // The effect is off by now, so the pixels are those the widget paints itself. At a pixel
        // ratio of 1 they match widget coordinates: (47, 230) is on the centre line below the
        // label, (25, 100) is left of the slider, and (47, 150) is on the slider below its middle,
        // in the filled part at value 50. The two transparent points are a corner and the space
        // beside the arrow.
        const QImage image = volume.grab().toImage();
        QCOMPARE(QColor(image.pixel(47, 230)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(25, 100)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(47, 150)), QColor(28, 141, 252));
        QCOMPARE(qAlpha(image.pixel(3, 3)), 0);
        QCOMPARE(qAlpha(image.pixel(20, 232)), 0);
    }

    void volumeSlider_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("volume");
        // The slider ends at 99 yet full volume has to be reachable, so its two top positions both
        // give 100. 97 is the highest value passed on unchanged.
        QTest::newRow("top") << 99 << 100;
        QTest::newRow("98") << 98 << 100;
        QTest::newRow("97") << 97 << 97;
        QTest::newRow("bottom") << 0 << 0;
    }

    void volumeSlider()
    {
        QFETCH(int, value);
        QFETCH(int, volume);
        VolumeWd popup;
        QSignalSpy chosen(&popup, &VolumeWd::changeCurrentVolume);
        popup.slider()->setValue(value);
        // Exactly one signal, because each value in the table differs from the slider's initial
        // 50. A row with 50 would change nothing and emit nothing.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toInt(), volume);
        QCOMPARE(popup.label()->text(), QStringLiteral("%1%").arg(volume));
    }

    void volumeWheel_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("to");
        // A turn of 120 moves the volume by 5, held within 0 to 100: 96 + 5 = 101 becomes 100, 4 -
        // 5 = -1 becomes 0, while 6 - 5 = 1 stands.
        QTest::newRow("up from 95") << 95 << 120 << 100;
        QTest::newRow("up from 96") << 96 << 120 << 100;
        QTest::newRow("up from 40") << 40 << 120 << 45;
        QTest::newRow("down from 5") << 5 << -120 << 0;
        QTest::newRow("down from 4") << 4 << -120 << 0;
        QTest::newRow("down from 6") << 6 << -120 << 1;
        QTest::newRow("no vertical turn") << 30 << 0 << 30;
    }

    void volumeWheel()
    {
        QFETCH(int, from);
        QFETCH(int, delta);
        QFETCH(int, to);
        // The arithmetic is checked by itself first, then again through a real event on the
        // widget, so a failure tells which of the two is wrong.
        QCOMPARE(VolumeWd::wheelTarget(from, delta), to);
        VolumeWd popup;
        popup.slider()->setValue(from);
        // Made after the starting value is set, so that only signals caused by the wheel are
        // recorded.
        QSignalSpy chosen(&popup, &VolumeWd::changeCurrentVolume);
        wheel(&popup, delta);
        QCOMPARE(popup.label()->text(), QStringLiteral("%1%").arg(to));
        // The slider stops at 99, which counts as 100.
        QCOMPARE(popup.slider()->value(), qMin(to, 99));
        // With no change there may be no signal, and last() on an empty list is not allowed.
        if (to != from)
            QCOMPARE(chosen.last().at(0).toInt(), to);
    }

    // A restored volume from the bar sets the slider, and the slider's change
    // goes back to the bar.
    void volumeAndBar()
    {
        PlayerWidget bar;
        VolumeWd popup;
        connect(&popup, &VolumeWd::changeCurrentVolume, &bar, &PlayerWidget::onChangeCurrentVolume);
        connect(&bar, &PlayerWidget::notifyHistoryVolume, &popup, &VolumeWd::onNotifyHistoryVolume);
        // The value makes the whole round within this call: the pop-up's slot moves the slider,
        // the slider's change emits changeCurrentVolume, and the bar hands 30 to the player. It
        // has to differ from the initial 50, or the slider would not change and nothing would go
        // back.
        emit bar.notifyHistoryVolume(30);
        QCOMPARE(popup.slider()->value(), 30);
        QCOMPARE(popup.label()->text(), QStringLiteral("30%"));
        QCOMPARE(FakePlayerBackend::last()->volume(), 30);
    }

    void volumeHidesWhenFocusLeaves()
    {
        QWidget host;
        host.setGeometry(100, 100, 600, 400);
        auto *other = new QPushButton(QStringLiteral("elsewhere"), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        VolumeWd popup(&host);
        popup.move(200, 150);

        // Gives the pop-up the focus, then moves it to the other button as a mouse click would.
        // The wait in between matters: a pop-up that never had the focus gets no focus-out, and
        // the test would prove nothing.
        const auto focusElsewhere = [&] {
            popup.show();
            popup.activateWindow();
            QApplication::setActiveWindow(&popup);
            popup.setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(popup.hasFocus());
            QApplication::setActiveWindow(&host);
            other->setFocus(Qt::MouseFocusReason);
        };
        // The mouse pointer's place is the only difference between the two runs. Over the pop-up,
        // losing the focus leaves it open.
        QCursor::setPos(popup.mapToGlobal(QPoint(40, 100)));
        focusElsewhere();
        QVERIFY(popup.isVisible());

        // Now the pointer is well outside the 94 by 242 pop-up, so the same loss of focus has to
        // close it.
        QCursor::setPos(host.mapToGlobal(QPoint(550, 350)));
        focusElsewhere();
        QTRY_VERIFY(!popup.isVisible());
    }

    void queueHeaderRowsAndDeletion()
    {
        PlaylistWd popup;
        showPopup(popup);
        QCOMPARE(popup.objectName(), QStringLiteral("PlayerlistWd"));
        QCOMPARE(popup.size(), QSize(480, 500));
        QCOMPARE(header(popup), QStringLiteral("0 songs in the playlist"));
        QVERIFY(!clearButton(popup)->isEnabled());

        QVERIFY(PlayerFixtures::librarySong(m_folder, 11, QStringLiteral("First"), QStringLiteral("a.mp3"), QStringLiteral("01:40")));
        // The pop-up is already open and gets no refresh from the test: the header, the button and
        // the new row have to follow from adding the song to the model.
        QVERIFY(Playlist::Instance()->addMusic(11, 1));
        QCOMPARE(header(popup), QStringLiteral("1 songs in the playlist"));
        QVERIFY(clearButton(popup)->isEnabled());
        PlaylistItemWd *first = row(popup, 0);
        QCOMPARE(first->fileId(), 11);
        QCOMPARE(rowLabel(first, "playlistitem_title")->text(), QStringLiteral("First"));
        QCOMPARE(rowLabel(first, "playlistitem_time")->text(), QStringLiteral("01:40"));
        QCOMPARE(rowLabel(first, "playlistitem_idx")->text(), QStringLiteral("1"));

        // The delete button asks the model; the last row gone hides the player.
        QSignalSpy shown(Playlist::Instance(), &Playlist::sShowPlayer);
        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("playlistitem_erase_btn")), Qt::LeftButton);
        QCOMPARE(rowCount(popup), 0);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(0).toBool(), false);
        QCOMPARE(header(popup), QStringLiteral("0 songs in the playlist"));
        // Asks the model as well, since an empty view alone would not show that the song left the
        // queue.
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
    }

    void rowsFollowRemovals()
    {
        for (int i = 1; i <= 3; ++i)
            PlayerFixtures::queueSong(m_folder, 20 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        PlaylistWd popup;
        showPopup(popup);
        QCOMPARE(rowCount(popup), 3);
        // Ids 21, 22 and 23 are queued. With 22 gone, song 23 moves from row 2 to row 1 and its
        // number drops from 3 to 2.
        Playlist::Instance()->removeMusic(22);
        QCOMPARE(rowCount(popup), 2);
        PlaylistItemWd *third = row(popup, 1);
        QCOMPARE(third->fileId(), 23);
        QCOMPARE(rowLabel(third, "playlistitem_idx")->text(), QStringLiteral("2"));
        QVERIFY(!row(popup, 2));
        // A refresh of an unchanged queue must rebuild the same two rows, not append them again.
        emit Playlist::Instance()->sRefreshMusics(1);
        QCOMPARE(rowCount(popup), 2);
    }

    void playStateMarksRows()
    {
        for (int i = 1; i <= 3; ++i)
            PlayerFixtures::queueSong(m_folder, 30 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        PlaylistWd popup;
        showPopup(popup);
        const auto playButton = [](PlaylistItemWd *row) {
            return row->findChild<QPushButton *>(QStringLiteral("playlistitem_play_btn"));
        };
        // Taken before anything plays, as the reference for the play picture: the button must
        // differ from it while playing and equal it again once paused.
        const QImage playPicture = playButton(row(popup, 1))->grab().toImage();
        Playlist::Instance()->notifyMusicPlayState(32, Playlist::PlayingState);
        PlaylistItemWd *playing = row(popup, 1);
        QVERIFY(playing->isPlaying());
        // The icon takes the number's place while the song plays. That is why the colour check
        // below leaves out the number, and the one after pausing includes it.
        QVERIFY(playing->findChild<QWidget *>(QStringLiteral("playlistitem_icon"))->isVisible());
        QVERIFY(!rowLabel(playing, "playlistitem_idx")->isVisible());
        // The play button shows the pause picture.
        const QImage pausePicture = playButton(playing)->grab().toImage();
        QVERIFY(pausePicture != playPicture);
        for (const char *name : {"playlistitem_title", "playlistitem_time"})
            QCOMPARE(colour(playing, name), kAccent);

        Playlist::Instance()->notifyMusicPlayState(32, Playlist::PausedState);
        // Paused means not playing but still current: the number and the play picture come back,
        // the accent stays.
        QVERIFY(!playing->isPlaying());
        QVERIFY(rowLabel(playing, "playlistitem_idx")->isVisible());
        QVERIFY(!playing->findChild<QWidget *>(QStringLiteral("playlistitem_icon"))->isVisible());
        QCOMPARE(playButton(playing)->grab().toImage(), playPicture);
        // Also after a repaint.
        playing->grab();
        for (const char *name : {"playlistitem_idx", "playlistitem_title", "playlistitem_time"})
            QCOMPARE(colour(playing, name), kAccent);
        PlaylistItemWd *other = row(popup, 0);
        QCOMPARE(colour(other, "playlistitem_idx"), kGrey);
        QCOMPARE(colour(other, "playlistitem_title"), kTitleGrey);
        QCOMPARE(colour(other, "playlistitem_time"), kGrey);

        // Stopped with no song: every row grey again.
        Playlist::Instance()->notifyMusicPlayState(-1, Playlist::StoppedState);
        // The mark had outlived the pause; it goes only when no song is current any more.
        QCOMPARE(colour(playing, "playlistitem_title"), kTitleGrey);
        QCOMPARE(colour(playing, "playlistitem_idx"), kGrey);
    }

    void rowCommands()
    {
        PlayerFixtures::queueSong(m_folder, 41, QStringLiteral("Song"), QStringLiteral("s.mp3"));
        PlaylistWd popup;
        showPopup(popup);
        QSignalSpy asked(Playlist::Instance(), &Playlist::sCurrentMediaStateChanged);
        PlaylistItemWd *first = row(popup, 0);
        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("playlistitem_play_btn")), Qt::LeftButton);
        QCOMPARE(asked.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        // The test reports the new state itself, as no player is attached here. The row then
        // counts as playing, so the double click has to ask for a pause instead of another start.
        Playlist::Instance()->notifyMusicPlayState(41, Playlist::PlayingState);
        // Sent to the row widget itself, so none of its buttons takes the click.
        QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(200, 15));
        QCOMPARE(asked.last().at(0).toInt(), 41);
        QCOMPARE(asked.last().at(1).value<Playlist::PlaylistState>(), Playlist::PausedState);
    }

    void longTitleIsElided()
    {
        const QString title = QStringLiteral("An extremely long song title that goes on and on and on");
        PlayerFixtures::queueSong(m_folder, 51, title, QStringLiteral("long.mp3"));
        PlaylistWd popup;
        showPopup(popup);
        QLabel *shown = rowLabel(row(popup, 0), "playlistitem_title");
        // U+2026 is the single ellipsis character. The text is measured with the label's own font,
        // and the full title must survive in the tool tip.
        QVERIFY(shown->text().endsWith(QChar(0x2026)));
        QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= PlaylistItemWd::kTitleWidth);
        QVERIFY(shown->toolTip().contains(title));
    }

    // The pop-up pays for the rows in view: none before it is shown (as at
    // start-up with a stored queue), then one widget per row in view,
    // wherever the list is scrolled.
    void rowsOnlyForTheSongsInView()
    {
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 2000, 1000));
        PlaylistWd popup;
        QCOMPARE(popup.findChildren<PlaylistItemWd *>().size(), 0);
        showPopup(popup);
        QCOMPARE(header(popup), QStringLiteral("2000 songs in the playlist"));
        QVERIFY(clearButton(popup)->isEnabled());
        QScrollBar *scroll = popup.list()->verticalScrollBar();
        // Counts rows at 35 pixels each, plus two for rows cut off at the top and bottom edges. A
        // viewport of 400 pixels gives 400 / 35 = 11, so at most 13 widgets.
        const int inView = popup.list()->viewport()->height() / 35 + 2;
        // Long jumps to the middle and the end and back near the top, with stops just short of an
        // edge, so that widgets left over from an earlier position would show up.
        for (int value : {0, scroll->maximum() / 2, scroll->maximum() - 1, scroll->maximum(), 3}) {
            scroll->setValue(value);
            // findChildren() also finds hidden widgets, so rows put aside but kept alive count
            // against the limit.
            QVERIFY2(popup.findChildren<PlaylistItemWd *>().size() <= inView,
                     qPrintable(QString::number(popup.findChildren<PlaylistItemWd *>().size())));
            const QString wrong = shownRowsDisagree(popup, -1);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at %1: ").arg(value) + wrong));
        }
        scroll->setValue(scroll->maximum());
        QVERIFY(row(popup, 1999));
        QCOMPARE(rowLabel(row(popup, 1999), "playlistitem_title")->text(), QStringLiteral("Song 2000"));
        QCOMPARE(rowLabel(row(popup, 1999), "playlistitem_idx")->text(), QStringLiteral("2000"));
    }

    // A change of the player's state reaches the rows of the song that was
    // current and of the one that is now, not the others.
    void stateChangeReachesOnlyItsRows()
    {
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 2000, 1000));
        PlaylistWd popup;
        showPopup(popup);
        const struct
        {
            int fileId;
            Playlist::PlaylistState state;
            // Ids whose rows may get events: the song current before the step and the one current
            // after it, as far as they are in view. The last step allows none, because the song it
            // replaces, 1900, is out of view.
            QSet<int> concerned;
        } steps[] = {
            {1003, Playlist::PlayingState, {1003}},
            {1004, Playlist::PlayingState, {1003, 1004}},
            {1004, Playlist::PausedState, {1004}},
            {1900, Playlist::PlayingState, {1004}}, // 1900 is out of view
            {-1, Playlist::StoppedState, {}},
        };
        for (const auto &step : steps) {
            QSet<int> reached;
            {
                // Lives only for the state change. The comparison further down polishes and reads
                // the labels, and events from that must not be counted.
                RowEvents events;
                Playlist::Instance()->notifyMusicPlayState(step.fileId, step.state);
                for (PlaylistItemWd *widget : events.rows)
                    reached.insert(widget->fileId());
            }
            // An upper limit only: a row may change without receiving an event. A row that should
            // have changed but did not is caught by the comparison with the queue.
            QVERIFY2(reached.size() <= step.concerned.size() && (reached - step.concerned).isEmpty(),
                     qPrintable(QStringLiteral("%1 rows reached for song %2").arg(reached.size()).arg(step.fileId)));
            const QString wrong = shownRowsDisagree(popup, step.fileId);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QVERIFY(!row(popup, 3)->isPlaying());
    }

    // Songs leave the list by their ids, alone, in blocks and scattered;
    // the rows in view show the queue as it stands.
    void removalsById()
    {
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 2000, 1000));
        PlaylistWd popup;
        showPopup(popup);
        // Song 1008 is in none of the lists below, so its mark has to stay with it while its row
        // moves up.
        Playlist::Instance()->notifyMusicPlayState(1008, Playlist::PlayingState);
        QVector<int> scattered;
        // Gives 1001, 1038, 1075 and so on up to 2999.
        for (int i = 1; i <= 2000; i += 37)
            scattered << 1000 + i;
        QVector<int> block;
        for (int i = 1100; i < 1400; ++i)
            block << i;
        // Some ids are no longer queued when their turn comes: the scattered list has already
        // taken 1112 out of the block, and 2000 out of the last pair. 4242 was never queued. Such
        // ids must be passed over while the rest of their list is still removed.
        const QVector<QVector<int>> removals{{1002}, {1005, 1006, 1007}, scattered, block, {4242}, {1999, 2000}};
        for (const QVector<int> &ids : removals) {
            Playlist::Instance()->removeMusics(ids);
            const QString wrong = shownRowsDisagree(popup, 1008);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QScrollBar *scroll = popup.list()->verticalScrollBar();
        // The checks in the loop saw only the top of the list; the end shows whether the numbers
        // still match after all removals.
        scroll->setValue(scroll->maximum());
        const QString wrong = shownRowsDisagree(popup, 1008);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A pop-up not yet shown reads the queue when it needs it: to know
    // whether a removal left anything (the player hides when not), and when
    // it is shown, with whatever the queue became meanwhile.
    void hiddenPopupReadsTheQueueWhenNeeded()
    {
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 2, 1000));
        PlaylistWd popup;
        QSignalSpy shown(Playlist::Instance(), &Playlist::sShowPlayer);
        Playlist::Instance()->removeMusic(1001);
        // One song is left, so the player stays. Only the second removal, which empties the queue,
        // may ask to hide it.
        QCOMPARE(shown.count(), 0);
        Playlist::Instance()->removeMusic(1002);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(0).toBool(), false);

        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 3, 2000));
        // From here to the showing, the pop-up is told of a refresh, an added song and a paused
        // song while still hidden. Once shown it must have all four songs, with 2002 marked.
        emit Playlist::Instance()->sRefreshMusics(1);
        const int entry = PlayerFixtures::queueSong(m_folder, 3001, QStringLiteral("Added"), QStringLiteral("added.mp3"));
        emit Playlist::Instance()->sAddMusic(3001, entry);
        Playlist::Instance()->notifyMusicPlayState(2002, Playlist::PausedState);
        showPopup(popup);
        QString wrong = shownRowsDisagree(popup, 2002);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // Emptied elsewhere while hidden: shown empty.
        popup.hide();
        Playlist::Instance()->clearAllMusics(1);
        showPopup(popup);
        // 2002 is still passed as the current song, but with no rows left only the count and the
        // header are compared.
        wrong = shownRowsDisagree(popup, 2002);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!clearButton(popup)->isEnabled());
    }

    // The pop-up marks the song the bar plays, also with a player that goes
    // from one song into the next without stopping; after play, next, a
    // pick, the end of a song, a removal and Delete All its rows agree with
    // the queue and with the bar.
    void highlightFollowsTheSongThatPlays()
    {
        PlaylistThread::setPaceIntervalMs(20);
        QVERIFY(PlayerFixtures::queueManySongs(m_folder, 30, 1000));
        QWidget window;
        window.resize(1200, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new PlayerWidget(&window);
        layout->addStretch();
        layout->addWidget(bar);
        auto *popup = new PlaylistWd(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        popup->show();
        FakePlayerBackend *player = FakePlayerBackend::last();
        player->m_playsOnAcrossMedia = true;

        // Checks the bar and the pop-up against one song id. Titles follow from the ids, 1005
        // being "Song 5"; with -1 there is no such title to expect, so it is not compared.
        const auto agree = [&](int fileId) {
            QCOMPARE(bar->playList()->getCurrentFileId(), fileId);
            if (fileId > 0)
                QCOMPARE(bar->title(), QStringLiteral("Song %1").arg(fileId - 1000));
            const QString wrong = shownRowsDisagree(*popup, fileId);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        };
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("playwd_playbtn")), Qt::LeftButton);
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        // Nothing was picked before the click, so play starts with the first song of the queue.
        agree(1001);
        QVERIFY(row(*popup, 0)->isPlaying());
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("playwd_nextbtn")), Qt::LeftButton);
        agree(1002);
        QVERIFY(row(*popup, 1)->isPlaying());
        QVERIFY(!row(*popup, 0)->isPlaying());
        Playlist::Instance()->operateMusicState(1005, true);
        agree(1005);
        // The end of the song: the player stops, the queue steps on.
        player->moveTo(QMediaPlayer::StoppedState);
        // The player reports the stop before the end of the song, and the queue must still step
        // on. The step may come later, hence the waiting comparison.
        player->report(QMediaPlayer::EndOfMedia);
        QTRY_COMPARE(bar->playList()->getCurrentFileId(), 1006);
        agree(1006);
        // The song deleted: the one before it plays.
        Playlist::Instance()->removeMusic(1006);
        agree(1005);
        QVector<int> all;
        // The ids are copied out first, so the queue is not being walked while its songs are
        // removed.
        for (const PlaylistItemPtr &item : Playlist::Instance()->getCategoryItems(1))
            all << item->fileId;
        Playlist::Instance()->removeMusics(all);
        agree(-1);
        QCOMPARE(rowCount(*popup), 0);
        QVERIFY(!clearButton(*popup)->isEnabled());
    }

    // Destroyed while shown on its own with the focus on the play-queue
    // button: the button's focus-out on the way out reaches no bar that is
    // already gone (undefined behaviour under the sanitizers).
    void destroyedWhileTheQueueButtonHasFocus()
    {
        auto bar = std::make_unique<PlayerWidget>();
        bar->resize(1200, 80);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QApplication::setActiveWindow(bar.get());
        auto *queueButton = bar->findChild<FocusButton *>(QStringLiteral("playwd_playlistbtn"));
        QVERIFY(queueButton);
        queueButton->setFocus(Qt::MouseFocusReason);
        // The focus must really be on the button: without it the destruction below would send no
        // focus-out.
        QTRY_VERIFY(queueButton->hasFocus());
        // This is the test itself: nothing is compared afterwards, it passes if the bar is
        // destroyed without a crash or a sanitizer report.
        bar.reset();
    }

    // "Empty the List" empties the rows, the model and the bar; clicks in the
    // pop-up leave the focus on the bar's play-queue button.
    void emptyTheListAndFocus()
    {
        for (int i = 1; i <= 2; ++i)
            PlayerFixtures::queueSong(m_folder, 60 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        QWidget window;
        window.resize(1200, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new PlayerWidget(&window);
        layout->addStretch();
        layout->addWidget(bar);
        auto *popup = new PlaylistWd(&window);
        connect(bar, &PlayerWidget::playlistShow, popup, &QWidget::show);
        connect(bar, &PlayerWidget::playlistHide, popup, &QWidget::hide);
        // Hidden explicitly, or showing the window would show its child too, and the wait for the
        // pop-up below would pass without the button's doing.
        popup->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A song has to be playing, so that emptying the list is also shown to stop the player.
        bar->playList()->playMusic(61);
        QCOMPARE(FakePlayerBackend::last()->state(), QMediaPlayer::PlayingState);

        auto *queueButton = bar->findChild<FocusButton *>(QStringLiteral("playwd_playlistbtn"));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // The focus alone opens the pop-up: the bar emits playlistShow, which is connected to
        // show() above.
        queueButton->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mouseClick(clearButton(*popup), Qt::LeftButton);
        // Neither the click on a row nor the one on the clear button may take the focus, and the
        // pop-up must still be open.
        QVERIFY(queueButton->hasFocus());
        QVERIFY(popup->isVisible());
        QCOMPARE(rowCount(*popup), 0);
        QVERIFY(!row(*popup, 0));
        QVERIFY(!clearButton(*popup)->isEnabled());
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
        // The bar keeps its own media list beside the model's queue, so it is checked separately.
        QCOMPARE(bar->playList()->mediaCount(), 0);
        QCOMPARE(FakePlayerBackend::last()->state(), QMediaPlayer::StoppedState);

        // The close button hides the pop-up and takes the focus away.
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("playlist_closebtn")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QVERIFY(!queueButton->hasFocus());
    }

private:
    // Set once in initTestCase() and only read after that, as the folder the fixtures put their
    // songs in.
    int m_folder = -1;
};

// The include below is needed because a class with Q_OBJECT is declared in this source file, so
// its moc output has to be compiled along with it.
SONGVANE_TEST_MAIN(TestPlayerPopups)
#include "tst_playerpopups.moc"
