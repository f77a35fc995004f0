// The music and video rows of the downloaded library and their more pop-ups,
// in a real list widget over the real download model, settings and database
// (a temporary one) and the play queue: the play state each row follows, the
// requests its buttons send, the pop-up's placement and lifetime, the index
// and the column layout.
#include "core/Formatting.h"
#include "downloads/MusicMoreWd.h"
#include "downloads/MusicOperateWd.h"
#include "downloads/RowPopups.h"
#include "downloads/VideoMoreWd.h"
#include "downloads/VideoOperateWd.h"
#include "engine/Playlist.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The style sheets are compared as whole strings, so these constants have to match what the rows
// set to the character, spaces and semicolon included; a rule of the same effect written otherwise
// fails the checks.
const QString kBlue = QStringLiteral("QLabel { color:rgba(28, 141, 252, 1); }");
const QString kGrey = QStringLiteral("QLabel { color:#b4b4b4; }");
// The title has a grey of its own when idle, while duration, size and date share kGrey; in blue
// all four are alike, which is why blueTexts() can loop over them and idle() cannot.
const QString kTitleGrey = QStringLiteral("QLabel { color:#4F4F4F; }");

// T defaults to QWidget because isHidden(), styleSheet() and width() need no more; reading a text
// or clicking a button asks for QLabel or QPushButton. The callers use the result unchecked, so
// the object names are part of what a row has to keep.
template <typename T = QWidget>
T *child(QWidget *row, const char *name)
{
    return row->findChild<T *>(QString::fromLatin1(name));
}

// A list widget with rows of the given record ids.
template <typename Row>
struct Rows
{
    // The list owns the items and, through setItemWidget(), the row widgets. The pointers in rows
    // are plain ones: they end with the list, or earlier when a row is deleted, as
    // popupThroughTheRow() does.
    QListWidget list;
    QList<Row *> rows;

    // The width matters even though the list is not shown here: the rows lay out their columns by
    // their parent's width, so rowWithoutRecord() can expect a title of 1200 - 554 pixels.
    explicit Rows(const QList<int> &ids, int width = 1200)
    {
        list.resize(width, 400);
        for (int id : ids) {
            // An item made with the list as its parent is appended at once, so it has its place
            // before the row widget is given it, and rows[i] belongs to list row i as long as
            // nothing is taken out.
            auto *item = new QListWidgetItem(&list);
            auto *row = new Row(id, item, &list);
            list.setItemWidget(item, row);
            rows << row;
        }
    }
};

// A paused row shows the number and the play picture too, so those two alone would not tell idle
// from paused; the grey texts do. That is why the whole look is checked together.
bool idle(MusicOperateWd *row)
{
    // isHidden() asks for the child's own state. In a list that is not shown isVisible() would be
    // false for every child, and the check could not tell the icon from the number.
    return !row->isPlaying() && !child(row, "music_idx")->isHidden() && child(row, "music_icon")->isHidden()
           && child(row, "music_play_btn")->styleSheet().contains(QLatin1String("mid_operate_music.png"))
           && child(row, "music_downloading_title")->styleSheet() == kTitleGrey
           && child(row, "music_duration")->styleSheet() == kGrey
           && child(row, "music_size")->styleSheet() == kGrey
           && child(row, "music_datelab")->styleSheet() == kGrey;
}

bool blueTexts(MusicOperateWd *row)
{
    for (const char *name : {"music_downloading_title", "music_duration", "music_size", "music_datelab"})
        if (child(row, name)->styleSheet() != kBlue)
            return false;
    return true;
}

// Takes one argument out of each recorded emission, in the order sent. With argument 1 on
// sChangeFileState it lists the states as numbers instead of the file ids.
QList<int> ids(const QSignalSpy &spy, int argument = 0)
{
    QList<int> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(argument).toInt();
    return list;
}

} // namespace

class TestLibraryMediaRows : public QObject
{
    Q_OBJECT

private:
    DownloadedLibraryFixture f;

    // The notice goes through the one Playlist instance, which the rows listen to by themselves;
    // the tests hand no row a state directly, so the connection is tested along with the look.
    static void notify(int fileId, Playlist::PlaylistState state)
    {
        Playlist::Instance()->notifyMusicPlayState(fileId, state);
    }

private slots:
    void initTestCase()
    {
        f.start();
        // QSignalSpy keeps the arguments as QVariants and needs their types registered for that.
        // Both enums travel as the second argument of signals spied on below.
        qRegisterMetaType<FILE_STATE>("FILE_STATE");
        qRegisterMetaType<Playlist::PlaylistState>("Playlist::PlaylistState");
    }
    // Qt Test runs this before each test function and each data row; if begin() fails, the
    // function itself is skipped instead of running on a half-made library.
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        // No event loop runs between the tests, so objects handed to deleteLater() would wait on.
        // They are freed here while the fixture is still up, and f.end() has to come after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    // Every row hears every notice: only the notice's own row is current,
    // id -1 with state 0 turns every row idle, and a notice marks its own
    // entry seen (and only it).
    void musicRowsFollowThePlayQueue()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        const int b = f.add(QStringLiteral("Song B"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a, b});
        QVERIFY(!r.rows[0]->isPlaying());
        QVERIFY(child(r.rows[0], "music_icon")->isHidden());
        QVERIFY(!child(r.rows[0], "music_idx")->isHidden());
        QVERIFY(!child(r.rows[0], "music_new")->isHidden());
        // Both rows hear the notice that follows. The single id expected from this spy shows that
        // the row of the other song sends no state change.
        QSignalSpy seen(f.model, &DataManage::sChangeFileState);

        notify(a, Playlist::PlayingState);
        MusicOperateWd *rowA = r.rows[0];
        QVERIFY(rowA->isPlaying());
        QVERIFY(!child(rowA, "music_icon")->isHidden());
        QVERIFY(child(rowA, "music_idx")->isHidden());
        QVERIFY(child(rowA, "music_play_btn")->styleSheet().contains(QLatin1String("mid_operate_pause.png")));
        QVERIFY(blueTexts(rowA));
        QVERIFY(idle(r.rows[1]));
        QCOMPARE(ids(seen), QList<int>{a});
        QCOMPARE(ids(seen, 1), QList<int>{FILE_STATE_SEEN});
        // The signal alone would not be enough: the model's own record has to carry the state as
        // well, since later readers go by that.
        QCOMPARE(f.model->getLibraryItemPtr(a, false)->state, int(FILE_STATE_SEEN));
        QVERIFY(child(rowA, "music_new")->isHidden());
        QVERIFY(!child(r.rows[1], "music_new")->isHidden());

        // Another file becomes current: the first row turns idle.
        notify(b, Playlist::PlayingState);
        QVERIFY(idle(rowA));
        QVERIFY(r.rows[1]->isPlaying());

        notify(-1, Playlist::StoppedState);
        QVERIFY(idle(rowA) && idle(r.rows[1]));
    }

    // Paused, the current row keeps its blue texts with the play picture
    // and play asks for the file to be played; on the playing row play asks
    // only for a pause. The row itself changes only with the next notice.
    void playAndPauseRequests()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a});
        MusicOperateWd *row = r.rows[0];
        // The two signals are the two possible requests: sCurrentMediaChanged asks for a file to
        // be played, sCurrentMediaStateChanged for another state of the current one. Both are
        // watched so that a click is seen to send one and not the other.
        QSignalSpy played(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        QSignalSpy operated(Playlist::Instance(), &Playlist::sCurrentMediaStateChanged);

        notify(a, Playlist::PausedState);
        QVERIFY(blueTexts(row));
        QVERIFY(!row->isPlaying());
        QVERIFY(child(row, "music_play_btn")->styleSheet().contains(QLatin1String("mid_operate_music.png")));
        // While paused the number is back in place, so the playing icon belongs to the playing
        // state and not to the row merely being current.
        QVERIFY(!child(row, "music_idx")->isHidden());
        QTest::mouseClick(child<QPushButton>(row, "music_play_btn"), Qt::LeftButton);
        QCOMPARE(ids(played), QList<int>{a});
        QCOMPARE(operated.count(), 0);

        played.clear();
        notify(a, Playlist::PlayingState);
        QTest::mouseClick(child<QPushButton>(row, "music_play_btn"), Qt::LeftButton);
        QCOMPARE(played.count(), 0);
        QCOMPARE(operated.count(), 1);
        QCOMPARE(operated.at(0).at(0).toInt(), a);
        // The second argument is the state asked for, not the present one: the row is playing and
        // requests PausedState.
        QCOMPARE(operated.at(0).at(1).value<Playlist::PlaylistState>(), Playlist::PausedState);
        QVERIFY(row->isPlaying());

        // A double click is a play request too.
        operated.clear();
        // The row is still playing, so the request is a pause and lands in the same spy. A
        // simulated double click also brings ordinary presses and releases; the count of 1 shows
        // that these ask for nothing.
        QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        QCOMPARE(operated.count(), 1);
    }

    void addToPlaylistOnce()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a});
        // The signal reports a song newly added. Two calls with the same song give one emission,
        // so a listener may treat each one as an addition.
        QSignalSpy added(r.rows[0], &MusicOperateWd::sAddPlaylist);
        r.rows[0]->onAddToPlaylist();
        r.rows[0]->onAddToPlaylist();
        QCOMPARE(ids(added), QList<int>{a});
    }

    void videoPlayMarksSeenFirst()
    {
        const int v = f.add(QStringLiteral("Clip"), FILE_VIDEO);
        Rows<VideoOperateWd> r({v});
        // Both lambdas write into this one list as the signals are sent, which keeps their order;
        // two separate spies would give the counts but not which came first.
        QStringList order;
        connect(f.model, &DataManage::sChangeFileState, &r.list,
                [&order](int id, FILE_STATE state) { order << QStringLiteral("seen %1 %2").arg(id).arg(state); });
        connect(r.rows[0], &VideoOperateWd::playVideo, &r.list,
                [&order](int id) { order << QStringLiteral("play %1").arg(id); });
        QTest::mouseClick(child<QPushButton>(r.rows[0], "video_play_btn"), Qt::LeftButton);
        // The 1 is the state's number as arg() writes the enum. Marking the video seen comes
        // before the play request, so whoever handles the request already finds it seen.
        QCOMPARE(order, (QStringList{QStringLiteral("seen %1 1").arg(v), QStringLiteral("play %1").arg(v)}));
        QVERIFY(child(r.rows[0], "video_new")->isHidden());
    }

    // The index is the item's row + 1, painted each time; a row whose item
    // is in no list shows none and asks for its removal with row -1.
    void indexAndRemoval()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        const int b = f.add(QStringLiteral("Song B"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a, b});
        // grab() renders the row without showing it and so runs its painting, in which the number
        // is set. The second row has list row 1 and therefore shows 2.
        r.rows[1]->grab();
        QCOMPARE(child<QLabel>(r.rows[1], "music_idx")->text(), QStringLiteral("2"));

        // Queues the song first, so that the removal below has an entry to take out of the queue.
        // The 1 is the category that the song is put under.
        QVERIFY(Playlist::Instance()->addMusic(b, 1));
        QSignalSpy removed(r.rows[1], &LibraryMediaRow::sRemoveItem);
        QSignalSpy dequeued(Playlist::Instance(), &Playlist::sRemoveMusic);
        r.rows[1]->onRemove();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), b);
        // The signal carries the list row counted from 0, one less than the number painted.
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(ids(dequeued), QList<int>{b});
        QVERIFY(Playlist::Instance()->addMusic(b, 1)); // no longer queued

        // Its item taken out of the list, the row still paints and removes.
        QListWidgetItem *item = r.list.takeItem(0);
        // Made without a parent, so the unique_ptr is the sole owner and the row is in no list,
        // although it has an item.
        auto loose = std::make_unique<VideoOperateWd>(a, item, nullptr);
        loose->grab();
        QCOMPARE(child<QLabel>(loose.get(), "video_idx")->text(), QString());
        QSignalSpy looseRemoved(loose.get(), &LibraryMediaRow::sRemoveItem);
        loose->onRemove();
        QCOMPARE(looseRemoved.at(0).at(1).toInt(), -1);
        loose->show(false); // nothing to hide
        // One step further: no item at all. Painting, hiding and removing have to get by with a
        // null item as well as with one outside a list.
        auto noItem = std::make_unique<MusicOperateWd>(a, nullptr, nullptr);
        noItem->grab();
        noItem->show(false);
        noItem->onRemove();
        delete item;

        // With the first item taken out, this row has moved from list row 1 to 0. It has to look
        // its place up anew when hiding, not use the one it was made with.
        r.rows[1]->show(false);
        QVERIFY(r.list.isRowHidden(0));
        r.rows[1]->show(true);
        QVERIFY(!r.list.isRowHidden(0));
    }

    void columnLayout_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<int>("width");
        QTest::newRow("music 1200") << true << 1200;
        QTest::newRow("music 900") << true << 900;
        QTest::newRow("video 1200") << false << 1200;
        QTest::newRow("video 1000") << false << 1000;
    }

    void columnLayout()
    {
        QFETCH(bool, music);
        QFETCH(int, width);
        // Long enough to be cut at the widest title column used here, 646 pixels, so that every
        // data row goes through the shortening.
        const QString title = QStringLiteral("A rather long title that certainly does not fit in a small column "
                                             "of the list at all, not even near it");
        const int id = f.add(title, music ? FILE_MUSIC : FILE_VIDEO);
        QListWidget list;
        list.resize(width, 400);
        list.show();
        auto *item = new QListWidgetItem(&list);
        // The cast gives both branches of the conditional one type; the two classes are related
        // only through their base, so the compiler would not find it by itself.
        LibraryMediaRow *row = music ? static_cast<LibraryMediaRow *>(new MusicOperateWd(id, item, &list))
                                     : new VideoOperateWd(id, item, &list);
        row->setTitle(QStringLiteral("Given title"));
        row->setVisible(true);
        row->resize(700, 35); // the parent's width decides
        const QString prefix = music ? QStringLiteral("music") : QStringLiteral("video");
        auto *titleLabel = row->findChild<QLabel *>(music ? QStringLiteral("music_downloading_title")
                                                          : QStringLiteral("video_title"));
        // The title takes what the fixed columns leave: 646 pixels at width 1200, 346 at 900. Each
        // following column starts 10 pixels after the end of the one before.
        const int titleWidth = width - 554;
        QCOMPARE(titleLabel->geometry(), QRect(60, 0, titleWidth, 35));
        int x = 60 + titleWidth + 10;
        QCOMPARE(row->findChild<QLabel *>(prefix + QStringLiteral("_duration"))->geometry(), QRect(x, 0, 85, 35));
        x += 95;
        QCOMPARE(row->findChild<QLabel *>(prefix + QStringLiteral("_size"))->geometry(), QRect(x, 0, 150, 35));
        x += 160;
        QCOMPARE(row->findChild<QLabel *>(prefix + QStringLiteral("_datelab"))->geometry(), QRect(x, 0, 130, 35));
        x += 140;
        auto *play = row->findChild<QPushButton *>(prefix + QStringLiteral("_play_btn"));
        auto *more = row->findChild<QPushButton *>(prefix + QStringLiteral("_more_btn"));
        // The video buttons hang on the right edge, the music ones on the date column. At width
        // 1200 x is 1111 by now, so play is at 1126 for music and at 1100 for video.
        QCOMPARE(play->geometry(), QRect(music ? x + 15 : width - 100, 6, 22, 22));
        QCOMPARE(more->geometry(), QRect(play->x() + 37, 6, 22, 22));
        // The label shows the record's title, shortened to 10 pixels less than the column, and not
        // the one given by setTitle(); the given one ends up in the tool tip.
        QCOMPARE(titleLabel->text(), format_elide_text(title, titleLabel->font(), titleWidth - 10));
        // Guards the comparison above, which would also hold if nothing had been cut.
        QVERIFY(titleLabel->text() != title);
        QCOMPARE(titleLabel->toolTip(), format_tooltip_text(QStringLiteral("Given title")));
    }

    // Without a library record: the dot stays, the given title stays and
    // Open file Location does nothing.
    void rowWithoutRecord()
    {
        // No record is added, so the model knows nothing of this id.
        Rows<MusicOperateWd> r({987654});
        r.list.show();
        MusicOperateWd *row = r.rows[0];
        row->setTitle(QStringLiteral("Given title"));
        row->resize(900, 35);
        // The row was resized to 900, yet the list's 1200 counts here as well.
        QCOMPARE(child(row, "music_downloading_title")->width(), 1200 - 554);
        QCOMPARE(child<QLabel>(row, "music_downloading_title")->text(), QStringLiteral("Given title"));
        QVERIFY(!child(row, "music_new")->isHidden());
        row->onPlayBtnClicked();
        QVERIFY(!child(row, "music_new")->isHidden());
        row->onOpenFolder();
        QCOMPARE(f.opened.urls.size(), 0);
        QSignalSpy removed(row, &LibraryMediaRow::sRemoveItem);
        row->onRemove();
        // The removal is still announced with the id, so the owner can drop a row whose record is
        // gone.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 987654);
    }

    void openFolderOfARecord()
    {
        const int v = f.add(QStringLiteral("Clip"), FILE_VIDEO, QStringLiteral("clips/clip.mp4"));
        Rows<VideoOperateWd> r({v});
        r.rows[0]->onOpenFolder();
        QCOMPARE(f.opened.urls.size(), 1);
        // f.save ends in a separator, so the parts are simply joined. The check covers the start
        // of the path, which lies inside the record's own folder.
        QVERIFY(f.opened.urls.first().toLocalFile().startsWith(f.save + QStringLiteral("clips")));
    }

    void popupPlacement_data()
    {
        // The normal case puts the pop-up's right edge at the cursor and its top one pixel below:
        // for a width of 238 and the cursor at (800, 500) that is (562, 501). The other rows each
        // break one limit of the area.
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("placed");
        const QRect area(0, 0, 1920, 1040); // right 1919, bottom 1039
        Q_UNUSED(area)
        QTest::newRow("middle") << QPoint(800, 500) << QPoint(800 - 238, 501);
        // 100 - 238 is -138, left of the area; the pop-up is set 10 pixels in from the edge
        // instead of flush with it.
        QTest::newRow("near the left edge") << QPoint(100, 500) << QPoint(10, 501);
        QTest::newRow("above the screen") << QPoint(800, -50) << QPoint(562, 0);
        // Opened at 1001 a height of 170 would reach 1171, past the bottom at 1039, so the top
        // moves up to 869.
        QTest::newRow("near the bottom") << QPoint(800, 1000) << QPoint(562, 1039 - 170);
        // 2300 - 238 is 2062, beyond the right edge at 1919, so x becomes 1919 - 238 = 1681.
        QTest::newRow("beyond the right edge") << QPoint(2300, 500) << QPoint(1919 - 238, 501);
    }

    void popupPlacement()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, placed);
        QCOMPARE(LibraryMoreWd::placeAtCursor(cursor, QSize(238, 170), QRect(0, 0, 1920, 1040)), placed);
    }

    // A right-button release opens the pop-up at the cursor, a left one
    // does not; each opening makes a pop-up that frees itself on closing.
    void popupOpensAndGoes()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a});
        MusicOperateWd *row = r.rows[0];
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        QCOMPARE(row->findChildren<MusicMoreWd *>().size(), 0);
        QTest::mouseRelease(row, Qt::RightButton, Qt::NoModifier, QPoint(300, 10));
        QList<MusicMoreWd *> popups = row->findChildren<MusicMoreWd *>();
        QCOMPARE(popups.size(), 1);
        QVERIFY(popups.first()->isVisible());
        // The simulated release does not move the real cursor, so the expected place is worked out
        // from QCursor::pos() and not from the point passed above.
        QCOMPARE(popups.first()->pos(), LibraryMoreWd::placeAtCursor(QCursor::pos(), popups.first()->size(),
                                                                     RowPopups::availableArea()));
        QVERIFY(child(row, "music_new")->isHidden()); // opening marked it seen
        popups.first()->close();

        // Deletions are not carried out inside this loop, so pop-ups closed in earlier rounds can
        // still be found and are closed again. The flush afterwards has to leave none of them.
        for (int i = 0; i < 30; ++i) {
            row->onMoreBtnClicked();
            for (MusicMoreWd *popup : row->findChildren<MusicMoreWd *>())
                popup->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(row->findChildren<MusicMoreWd *>().size(), 0);
    }

    void popupEntries_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        // The signals are given as SIGNAL() texts because the two pop-up classes are tested by one
        // table, and QSignalSpy looks such a text up on the object it gets.
        QTest::newRow("music play") << true << "playBtn" << QByteArray(SIGNAL(sMorePlay()));
        QTest::newRow("music playlist") << true << "playlistBtn" << QByteArray(SIGNAL(sMorePlaylist()));
        QTest::newRow("music folder") << true << "folderBtn" << QByteArray(SIGNAL(sMoreFolder()));
        QTest::newRow("music link") << true << "linkBtn" << QByteArray(SIGNAL(sMoreLink()));
        QTest::newRow("music delete") << true << "deleteBtn" << QByteArray(SIGNAL(sMoreDelete()));
        QTest::newRow("video play") << false << "playBtn" << QByteArray(SIGNAL(sMorePlay()));
        QTest::newRow("video folder") << false << "folderBtn" << QByteArray(SIGNAL(sMoreFolder()));
        QTest::newRow("video link") << false << "linkBtn" << QByteArray(SIGNAL(sMoreLink()));
        QTest::newRow("video delete") << false << "deleteBtn" << QByteArray(SIGNAL(sMoreDelete()));
    }

    void popupEntries()
    {
        QFETCH(bool, music);
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        QWidget owner;
        // The pop-up deletes itself after a click, so a plain pointer could not be asked
        // afterwards; the QPointer turns null.
        QPointer<LibraryMoreWd> popup = music ? static_cast<LibraryMoreWd *>(new MusicMoreWd(&owner))
                                              : new VideoMoreWd(&owner);
        popup->show();
        QSignalSpy emitted(popup.data(), signal.constData());
        auto *entry = popup->findChild<QPushButton *>(button);
        QVERIFY(entry);
        // A button that took the focus would take it from the pop-up, and a pop-up that loses the
        // focus closes, as popupForms() shows.
        QCOMPARE(entry->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(emitted.count(), 1);
        // Hidden at once, freed later: the object has to last until the click has been handled.
        QVERIFY(!popup->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(popup.isNull());
    }

    void popupForms()
    {
        MusicMoreWd music;
        QCOMPARE(music.size(), QSize(238, 170));
        auto *play = music.findChild<QPushButton *>(QStringLiteral("playBtn"));
        QCOMPARE(play->text(), QStringLiteral("Play Music"));
        music.setPlaying(true);
        QCOMPARE(play->text(), QStringLiteral("Pause"));
        music.setPlaying(false);
        QCOMPARE(play->text(), QStringLiteral("Play Music"));
        // The last of five entries of 34 pixels: 4 * 34 = 136, and 136 + 34 gives the height of
        // 170. The icon of 16 pixels sits 9 below the entry's top, in its middle.
        QCOMPARE(music.findChild<QPushButton *>(QStringLiteral("deleteBtn"))->geometry(), QRect(0, 136, 240, 34));
        QCOMPARE(music.findChild<QLabel *>(QStringLiteral("deleteIcon"))->geometry(), QRect(16, 145, 16, 16));
        // The icons lie over the buttons; without this attribute a click on an icon would not
        // reach the entry beneath.
        for (QLabel *icon : music.findChildren<QLabel *>())
            QVERIFY(icon->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Losing the focus closes it.
        QPointer<MusicMoreWd> open = new MusicMoreWd;
        open->show();
        // Sent straight to the pop-up, so the test does not depend on the window system really
        // moving the focus.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(open, &focusOut);
        QVERIFY(!open->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open.isNull());

        VideoMoreWd video;
        QCOMPARE(video.size(), QSize(246, 137));
        // Without a playlist entry there are four, the last at 3 * 34 = 102.
        QCOMPARE(video.findChild<QPushButton *>(QStringLiteral("deleteBtn"))->geometry(), QRect(0, 102, 500, 34));
        QVERIFY(!video.findChild<QPushButton *>(QStringLiteral("playlistBtn")));
    }

    // The pop-up's entries reach the row; a Delete whose owner frees the
    // row (and with it the pop-up) at once does not crash.
    void popupThroughTheRow()
    {
        const int a = f.add(QStringLiteral("Song A"), FILE_MUSIC);
        Rows<MusicOperateWd> r({a});
        QPointer<MusicOperateWd> row = r.rows[0];
        QSignalSpy added(row.data(), &MusicOperateWd::sAddPlaylist);
        row->onMoreBtnClicked();
        QTest::mouseClick(row->findChildren<MusicMoreWd *>().last()->findChild<QPushButton *>(
                              QStringLiteral("playlistBtn")),
                          Qt::LeftButton);
        QCOMPARE(ids(added), QList<int>{a});

        // Plays an owner that deletes at once instead of with deleteLater(): when the signal
        // returns, both the row and the pop-up that started it are gone, so neither may touch its
        // members after that.
        connect(row.data(), &LibraryMediaRow::sRemoveItem, &r.list, [&r](int, int index) {
            // The widget is looked up through its item, so it has to go before the item is taken
            // out.
            delete r.list.itemWidget(r.list.item(index));
            delete r.list.takeItem(index);
        });
        row->onMoreBtnClicked();
        // last() picks the newest pop-up, as the one closed above may still be waiting for its
        // deletion.
        row->findChildren<MusicMoreWd *>().last()->findChild<QPushButton *>(QStringLiteral("deleteBtn"))->click();
        // No deferred deletions are run before this: the row went during the click.
        QVERIFY(row.isNull());
        QCOMPARE(r.list.count(), 0);
    }
};

SONGVANE_TEST_MAIN(TestLibraryMediaRows)
#include "tst_librarymediarows.moc"
