// The downloaded library's container: how the library is spread over the
// four tabs, the tab texts with their counts, switching tabs, the tab order
// per brand, the "seen" relays between the All tab and the kind tabs, and
// removals (Delete All with whatever the window does between its steps)
// leaving the tabs, the database, the files and the play queue in
// agreement.
#include "core/InitSkin.h"
#include "data/LibraryAtStart.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/ImageWd.h"
#include "downloads/MusicWd.h"
#include "downloads/VideoWd.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/ImageButton.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSet>
#include <QSqlQuery>
#include <QStackedWidget>

namespace {

QString tabText(const DownloadedMainWd &container, const char *button)
{
    auto *tab = container.findChild<ImageButton *>(QLatin1String(button));
    return tab->findChild<QLabel *>(QStringLiteral("text"))->text();
}

const char *const kMainLists[] = {"downloaded_tab", "music_tab", "video_tab", "image_tab"};

QListWidget *mainList(const DownloadedMainWd &container, int view)
{
    return container.findChild<QListWidget *>(QLatin1String(kMainLists[view]));
}

// What the four views hold and show: the records of each, the rows of its
// main list (id and number) and the four tab texts.
QStringList shown(const DownloadedMainWd &container)
{
    QStringList state;
    const auto ids = [](const QList<LibraryItemPtr> &records) {
        QStringList out;
        for (const LibraryItemPtr &record : records)
            out << QString::number(record->fileId);
        return out.join(QLatin1Char(','));
    };
    state << ids(container.allPage()->getDownloadedItems()) << ids(container.musicPage()->libraryItems())
          << ids(container.videoPage()->libraryItems());
    for (int view = 0; view < 4; ++view) {
        QListWidget *list = mainList(container, view);
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            rows << QStringLiteral("%1:%2").arg(DownloadedRows::fileIdOfRow(list, row)).arg(numberOf(list, row));
        state << rows.join(QLatin1Char(' '));
    }
    for (const char *button : {"allButton", "musicBtn", "videoBtn", "imageBtn"})
        state << tabText(container, button);
    return state;
}

const char *const kSearchLists[] = {"downloaded_search_tab", "music_search_tab", "video_search_tab", "image_search_tab"};
const char *const kSearchEdits[] = {"downloaded_searchEdit", "music_searchEdit", "video_searchEdit", "image_searchEdit"};

// The records of each of the four views, newest first.
QList<QList<LibraryItemPtr>> viewRecords(const DownloadedMainWd &container)
{
    return {container.allPage()->getDownloadedItems(), container.musicPage()->libraryItems(),
            container.videoPage()->libraryItems(), container.imagePage()->libraryItems()};
}

// Empty when the rows of `list` show a run of `records` in order, each
// with its title and its place in them (numbered from 1); else what
// differs.
QString runDifference(const QListWidget *list, const QList<LibraryItemPtr> &records)
{
    int first = 0;
    if (list->count() > 0) {
        const int id = DownloadedRows::fileIdOfRow(list, 0);
        while (first < records.size() && records.at(first)->fileId != id)
            ++first;
    }
    for (int row = 0; row < list->count(); ++row) {
        const int place = first + row;
        QWidget *widget = list->itemWidget(list->item(row));
        auto *title = widget ? widget->findChild<QLabel *>(QStringLiteral("downloadedTitle")) : nullptr;
        if (place >= records.size() || DownloadedRows::fileIdOfRow(list, row) != records.at(place)->fileId)
            return QStringLiteral("%1 row %2 shows record %3").arg(list->objectName()).arg(row).arg(DownloadedRows::fileIdOfRow(list, row));
        const QString number = place + 1 < 10 ? QStringLiteral("0%1").arg(place + 1) : QString::number(place + 1);
        if (numberOf(list, row) != number || !title || title->text() != records.at(place)->title)
            return QStringLiteral("%1 row %2 shows %3 %4").arg(list->objectName()).arg(row).arg(numberOf(list, row), title ? title->text() : QString());
    }
    return QString();
}

QVector<LibraryItemPtr> libraryVector()
{
    const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
    return QVector<LibraryItemPtr>(library.begin(), library.end());
}

QList<int> idsOf(const QList<LibraryItemPtr> &records)
{
    QList<int> ids;
    for (const LibraryItemPtr &record : records)
        ids << record->fileId;
    return ids;
}

// The stored state of a row, removed ones included; 0 without a row.
int rowState(int fileId)
{
    QSqlQuery query(Database::Instance()->getConnection());
    query.prepare(QStringLiteral("SELECT state FROM library WHERE insert_time = ?"));
    query.addBindValue(fileId);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// Answers the delete question with its delete button.
void confirmDeletes(QWidget *box)
{
    box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))->click();
}

} // namespace

class TestDownloadedMainWd : public QObject
{
    Q_OBJECT

private:
    DownloadedLibraryFixture f;

    // A download of a clip finishing: its task, its temporary file, and
    // its filing into the library; the filed record.
    LibraryItemPtr fileDownload(const QString &title)
    {
        const LibraryItemPtr task = f.model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, title, 1000, QStringLiteral("03:00"),
            QStringLiteral("https://media.example/x"), QStringLiteral("https://page.example/new"),
            QStringLiteral("mp4"), f.save, FILE_DOWNLOADING_VIDEO, 0, QString(), false, QString());
        QFile file(task->filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write("downloaded") != 10)
            return LibraryItemPtr();
        file.close();
        f.model->downloadItem(task);
        return f.model->archivesLibrary(task->fileId);
    }

private slots:
    void initTestCase()
    {
        f.start();
        FakePlayerBackend::install();
    }
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    void distributesTheLibrary()
    {
        const int music = f.add(QStringLiteral("music"), FILE_MUSIC);
        const int video = f.add(QStringLiteral("video"), FILE_VIDEO);
        const int both = f.add(QStringLiteral("both"), FILE_MUSIC | FILE_VIDEO);
        const int image = f.add(QStringLiteral("image"), FILE_PHOTO);
        const int subtitle = f.add(QStringLiteral("subtitle"), FILE_SUBTITLES);
        f.add(QStringLiteral("downloading"), FILE_DOWNLOADING_VIDEO);
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        QCOMPARE(library.size(), 6);

        DownloadedMainWd container;
        QSignalSpy musicCounts(container.musicPage(), &MusicWd::sUpdateTableWidgetCount);
        QSignalSpy videoCounts(container.videoPage(), &VideoWd::sUpdateTableWidgetCount);
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));

        QList<int> all;
        for (const LibraryItemPtr &record : container.allPage()->getDownloadedItems())
            all << record->fileId;
        QCOMPARE(all, (QList<int>{subtitle, image, both, video, music}));
        QCOMPARE(musicCounts.last(), (QVariantList{1, 2}));
        QCOMPARE(videoCounts.last(), (QVariantList{2, 1}));
        QCOMPARE(tabText(container, "allButton"), QStringLiteral("All (5)"));
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (2)"));
        QCOMPARE(tabText(container, "videoBtn"), QStringLiteral("Video (1)"));
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (1)"));
    }

    void emptyLibraryReachesEveryTab()
    {
        DownloadedMainWd container;
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image"));
        container.onAllLibraryData({});
        QCOMPARE(tabText(container, "allButton"), QStringLiteral("All (0)"));
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (0)"));
        QCOMPARE(tabText(container, "videoBtn"), QStringLiteral("Video (0)"));
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (0)"));
    }

    void countReports()
    {
        DownloadedMainWd container;
        container.onUpdateTableWidgetCount(1, 2);
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (2)"));
        container.onUpdateTableWidgetCount(8, 12);
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (12)"));
        const QStringList before{tabText(container, "allButton"), tabText(container, "musicBtn"),
                                 tabText(container, "videoBtn"), tabText(container, "imageBtn")};
        container.onUpdateTableWidgetCount(4, 7);
        QCOMPARE((QStringList{tabText(container, "allButton"), tabText(container, "musicBtn"),
                              tabText(container, "videoBtn"), tabText(container, "imageBtn")}),
                 before);
    }

    void tabClicks()
    {
        DownloadedMainWd container;
        auto *stack = container.findChild<QStackedWidget *>(QStringLiteral("stack_widget"));
        const QStringList names{"allButton", "musicBtn", "videoBtn", "imageBtn"};
        const QList<QWidget *> pages{container.allPage(), container.musicPage(), container.videoPage(),
                                     container.imagePage()};
        QCOMPARE(stack->currentWidget(), pages.at(0));
        QVERIFY(container.findChild<ImageButton *>(QStringLiteral("allButton"))->isChecked());
        for (int clicked : {2, 3, 1, 0}) {
            emit container.findChild<ImageButton *>(names.at(clicked))->sClicked();
            QCOMPARE(stack->currentWidget(), pages.at(clicked));
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(container.findChild<ImageButton *>(names.at(i))->isChecked(), i == clicked);
        }
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("this build") << QString() << QStringList{"allButton", "musicBtn", "videoBtn", "imageBtn"};
        QTest::newRow("Nuvotta") << "Nuvotta" << QStringList{"allButton", "videoBtn", "musicBtn", "imageBtn"};
    }

    void tabOrder()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, order);
        const QJsonObject saved = jsInfo;
        if (!brand.isEmpty())
            jsInfo.insert(QStringLiteral("appName"), brand);
        DownloadedMainWd container;
        jsInfo = saved;
        auto *layout = qobject_cast<QHBoxLayout *>(
            container.findChild<QWidget *>(QStringLiteral("topbar_wgt"))->layout());
        QVERIFY(layout);
        QStringList shown;
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget *widget = layout->itemAt(i)->widget())
                shown << widget->objectName();
        }
        QCOMPARE(shown, order);
    }

    // A long library of every kind, handed over at once and in steps:
    // the records and counts come at once, the rows over later turns of the
    // event loop, and the views end alike.
    void steppedLoadEndsAsALoadInOneGo_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden until later") << false;
    }

    void steppedLoadEndsAsALoadInOneGo()
    {
        f.addMany(23, FILE_MUSIC, QStringLiteral("Song"));
        f.addMany(17, FILE_VIDEO, QStringLiteral("Clip"));
        f.addMany(12, FILE_PHOTO, QStringLiteral("Picture"));
        f.add(QStringLiteral("Lyrics"), FILE_SUBTITLES);
        f.add(QStringLiteral("Loading"), FILE_DOWNLOADING_VIDEO);
        f.addMany(6, FILE_MUSIC, QStringLiteral("Late song"));
        DownloadedMainWd once;
        once.onAllLibraryData(libraryVector());

        // Records of its own, as the library's reader hands them over. A
        // container nobody sees takes the records and counts, and makes its
        // rows once it is first shown.
        QFETCH(bool, shownFirst);
        DownloadedMainWd stepped;
        if (shownFirst)
            stepped.show();
        const LibraryAtStart checked = LibraryAtStart::split(libraryVector());
        QCOMPARE(checked.all.size(), 59);
        stepped.loadLibraryInSteps(checked);
        QVERIFY(stepped.isLoadingInSteps());
        QCOMPARE(mainList(stepped, 0)->count(), 0);
        QCOMPARE(shown(stepped).mid(0, 3), shown(once).mid(0, 3));
        QCOMPARE(shown(stepped).mid(7), shown(once).mid(7));

        if (!shownFirst) {
            QTest::qWait(300);
            QVERIFY(stepped.isLoadingInSteps());
            for (int view = 0; view < 4; ++view)
                QCOMPARE(mainList(stepped, view)->count(), 0);
            stepped.show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!stepped.isLoadingInSteps(), 20000);
        QCOMPARE(shown(stepped), shown(once));
        QCOMPARE(mainList(stepped, 0)->count(), 20);
        QCOMPARE(mainList(stepped, 3)->count(), 10);
    }

    // A record removed while the rows are being made: the views end as a
    // load in one go followed by the same removal leaves them.
    void removalDuringASteppedLoad()
    {
        const QList<int> songs = f.addMany(30, FILE_MUSIC, QStringLiteral("Song"));
        f.addMany(3, FILE_VIDEO, QStringLiteral("Clip"));
        DownloadedMainWd once;
        once.onAllLibraryData(libraryVector());
        DownloadedMainWd stepped;
        stepped.show();
        stepped.loadLibraryInSteps(LibraryAtStart::split(libraryVector()));
        QTRY_VERIFY_WITH_TIMEOUT(mainList(stepped, 0)->count() > 0, 20000);

        // The third newest song, in the first rows of All and Music.
        f.model->removeLibrary(songs.at(songs.size() - 3));
        QTRY_VERIFY_WITH_TIMEOUT(!stepped.isLoadingInSteps(), 20000);
        QCOMPARE(shown(stepped), shown(once));
        QVERIFY(!rowIds(mainList(stepped, 1)).contains(songs.at(songs.size() - 3)));
        QCOMPARE(mainList(stepped, 1)->count(), 15);
    }

    // A load in one go stops a stepped one under way; a container that goes
    // during a stepped load takes it along.
    void steppedLoadStops()
    {
        f.addMany(25, FILE_MUSIC, QStringLiteral("Song"));
        DownloadedMainWd once;
        once.onAllLibraryData(libraryVector());
        {
            DownloadedMainWd replaced;
            replaced.loadLibraryInSteps(LibraryAtStart::split(libraryVector()));
            replaced.onAllLibraryData(libraryVector());
            QVERIFY(!replaced.isLoadingInSteps());
            QCoreApplication::processEvents();
            QCOMPARE(shown(replaced), shown(once));
        }

        auto *gone = new DownloadedMainWd;
        gone->loadLibraryInSteps(LibraryAtStart::split(libraryVector()));
        QVERIFY(gone->isLoadingInSteps());
        QCoreApplication::processEvents();
        delete gone;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Removals while every tab shows a search: one record from a search row,
    // several at once (shown in rows, beyond them, matching and not), Delete
    // All. Afterwards every tab holds the records of a library page made
    // afresh over the database, its main rows show a run of them with their
    // titles and places, its search rows a run of the records the search
    // found (numbered as found, those that left taken out), and the tab
    // texts are those of a fresh page with the same searches typed.
    void removalsLeaveWhatAFreshPageShows_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::newRow("one from a search row") << QStringLiteral("row");
        QTest::newRow("several at once") << QStringLiteral("several");
        QTest::newRow("Delete All of the All tab") << QStringLiteral("all");
        QTest::newRow("Delete All of the Music tab") << QStringLiteral("music");
        QTest::newRow("Delete All of the Image tab") << QStringLiteral("image");
    }

    void removalsLeaveWhatAFreshPageShows()
    {
        QFETCH(QString, removal);
        const QList<int> songs = f.addMany(40, FILE_MUSIC, QStringLiteral("Song"));
        const QList<int> clips = f.addMany(30, FILE_VIDEO, QStringLiteral("Clip song"));
        const QList<int> pictures = f.addMany(25, FILE_PHOTO, QStringLiteral("Picture"));
        DownloadedMainWd page;
        page.onAllLibraryData(libraryVector());
        page.show();
        const QStringList texts{QStringLiteral("song 1"), QStringLiteral("song"), QStringLiteral("clip song 2"),
                                QStringLiteral("pic")};
        QList<FoundRecords> found;
        for (int view = 0; view < 4; ++view) {
            page.findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->setText(texts.at(view));
            found.append(FoundRecords());
            found.last().search(viewRecords(page).at(view), texts.at(view));
        }
        // The Music tab's search list scrolled on.
        auto *musicSearch = page.findChild<DownloadBaseListWidget *>(QLatin1String(kSearchLists[1]));
        for (int step = 0; step < 10; ++step)
            emit musicSearch->sScrollBarMax();

        // Every record the tabs hold, to see those that go freed.
        QHash<int, QWeakPointer<LibraryItem>> held;
        for (const QList<LibraryItemPtr> &records : viewRecords(page)) {
            for (const LibraryItemPtr &record : records)
                held.insert(record->fileId, record);
        }

        QVector<int> gone;
        if (removal == QLatin1String("row")) {
            auto *search = page.findChild<QListWidget *>(QLatin1String(kSearchLists[0]));
            auto *row = qobject_cast<DownloadedOperateWd *>(search->itemWidget(search->item(1)));
            gone << row->fileId();
            QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, row->fileId())));
        } else if (removal == QLatin1String("several")) {
            // Newest first as the tabs list them: rows at the top, in the
            // middle of the windows, beyond them, and the oldest.
            gone << songs.at(39) << songs.at(30) << songs.at(2) << songs.at(0) << clips.at(29) << clips.at(20)
                 << clips.at(1) << pictures.at(24) << pictures.at(12) << pictures.at(0) << songs.at(11);
            f.model->removeLibraryItems(gone, false);
        } else {
            TestSupport::ModalAnswerer answer([](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))->click();
            });
            // Delete All is hidden while searching: the tab's search is
            // left first.
            const int view = removal == QLatin1String("all") ? 0 : removal == QLatin1String("music") ? 1 : 3;
            page.findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->clear();
            // Held in a local: a range-for keeps only its outermost temporary alive.
            const QList<LibraryItemPtr> records = viewRecords(page).at(view);
            for (const LibraryItemPtr &record : records)
                gone << record->fileId;
            if (view == 0)
                page.allPage()->onEmptyallClicked();
            else if (view == 1)
                page.musicPage()->onEmptyallClicked();
            else
                page.imagePage()->onEmptyallClicked();
            QCOMPARE(answer.seen.size(), 1);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int fileId : qAsConst(gone))
            QVERIFY(!DownloadedLibraryFixture::present(fileId));

        DownloadedMainWd fresh;
        fresh.onAllLibraryData(libraryVector());
        const QList<QList<LibraryItemPtr>> now = viewRecords(page);
        const QList<QList<LibraryItemPtr>> expected = viewRecords(fresh);
        for (int view = 0; view < 4; ++view) {
            QList<int> ids;
            QList<int> freshIds;
            for (const LibraryItemPtr &record : now.at(view))
                ids << record->fileId;
            for (const LibraryItemPtr &record : expected.at(view))
                freshIds << record->fileId;
            QCOMPARE(ids, freshIds);
            const QString difference = runDifference(mainList(page, view), expected.at(view));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            // The search still shown, numbered as found.
            const QString text = page.findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->text();
            if (text.isEmpty())
                continue;
            for (int fileId : qAsConst(gone))
                found[view].remove(fileId);
            const QString searchDifference =
                found.at(view).differenceFrom(page.findChild<QListWidget *>(QLatin1String(kSearchLists[view])));
            QVERIFY2(searchDifference.isEmpty(), qPrintable(searchDifference));
            fresh.findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->setText(text);
        }
        QCOMPARE(shown(page).mid(7), shown(fresh).mid(7));
        // The records that went are freed once the event loop has run.
        for (int fileId : qAsConst(gone))
            QTRY_VERIFY(held.value(fileId).isNull());
    }

    // Songs in the play queue when Delete All runs in groups: every row goes
    // with its file and stays removed, the queue and the player let them go
    // without loading any of them, and a later Play All finds none.
    void deleteAllTakesQueuedSongsAlong_data()
    {
        QTest::addColumn<bool>("playAll");
        QTest::newRow("two songs played") << false;
        QTest::newRow("Play All") << true;
    }

    void deleteAllTakesQueuedSongsAlong()
    {
        QFETCH(bool, playAll);
        f.model->setItemRemovalSteps(2, 0);
        const QList<int> songs = f.addMany(9, FILE_MUSIC, QStringLiteral("Song"));
        const QList<int> clips = f.addMany(2, FILE_VIDEO, QStringLiteral("Clip"));
        DownloadedMainWd page;
        page.onAllLibraryData(libraryVector());
        PlayerWidget bar;
        FakePlayerBackend *player = FakePlayerBackend::last();
        if (playAll) {
            page.musicPage()->findChild<QPushButton *>(QStringLiteral("music_playallBtn"))->click();
        } else {
            Playlist::Instance()->playMusic(songs.at(3), 1);
            Playlist::Instance()->playMusic(songs.at(8), 1);
        }
        QCOMPARE(bar.playList()->mediaCount(), playAll ? songs.size() : 2);
        QVERIFY(bar.playList()->currentMedia());
        QSignalSpy handed(bar.playList(), &LPlayerList::currentMediaChanged);

        TestSupport::ModalAnswerer answer(confirmDeletes);
        page.allPage()->onEmptyallClicked();
        QTRY_COMPARE_WITH_TIMEOUT(f.model->libraryItemsWaiting(), 0, 20000);

        for (int fileId : songs + clips) {
            QCOMPARE(rowState(fileId), int(FILE_STATE_REMOVED));
            QVERIFY(Database::Instance()->playlistGetIdsByFileId(fileId).isEmpty());
        }
        QVERIFY(QDir(f.save + QStringLiteral("files")).entryList(QDir::Files).isEmpty());
        QCOMPARE(handed.count(), 0);
        QCOMPARE(bar.playList()->mediaCount(), 0);
        QCOMPARE(player->state(), QMediaPlayer::StoppedState);
        QVERIFY(player->mediaPath().isEmpty());
        Playlist::Instance()->playAllLibraryMusic(1);
        QCOMPARE(bar.playList()->mediaCount(), 0);
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
    }

    // The click on Delete All costs one group's work whatever the library
    // holds: the tab clicked lets its records go at once without freeing
    // them there, the other tabs and the database follow a group at a time,
    // and in the end every record went and was freed.
    void deleteAllClickTakesOneGroup()
    {
        f.model->setItemRemovalSteps(4, 0);
        f.addMany(30, FILE_MUSIC, QStringLiteral("Song"));
        f.addMany(20, FILE_VIDEO, QStringLiteral("Clip"));
        DownloadedMainWd page;
        page.onAllLibraryData(libraryVector());
        page.show();
        const QList<int> all = idsOf(page.allPage()->getDownloadedItems());
        QCOMPARE(all.size(), 50);
        QHash<int, QWeakPointer<LibraryItem>> held;
        for (const LibraryItemPtr &record : page.allPage()->getDownloadedItems())
            held.insert(record->fileId, record);
        QSignalSpy handed(f.model, &DataManage::sRemoveLibraryItems);

        TestSupport::ModalAnswerer answer(confirmDeletes);
        page.allPage()->onEmptyallClicked();
        QCOMPARE(page.allPage()->getDownloadedItems().size(), 0);
        QCOMPARE(mainList(page, 0)->count(), 0);
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().first().value<QVector<int>>(), QVector<int>::fromList(all.mid(0, 4)));
        QCOMPARE(page.musicPage()->libraryItems().size() + page.videoPage()->libraryItems().size(), 46);
        // Not freed in the click.
        QVERIFY(!held.value(all.last()).isNull());

        QTRY_COMPARE_WITH_TIMEOUT(f.model->libraryItemsWaiting(), 0, 20000);
        QList<int> inSteps;
        for (const QList<QVariant> &signal : qAsConst(handed)) {
            const QVector<int> group = signal.first().value<QVector<int>>();
            QVERIFY(group.size() <= 4);
            inSteps += group.toList();
        }
        QCOMPARE(inSteps, all);
        QCOMPARE(page.musicPage()->libraryItems().size() + page.videoPage()->libraryItems().size(), 0);
        QVERIFY(DownloadedLibraryFixture::library().isEmpty());
        for (int fileId : all)
            QTRY_VERIFY(held.value(fileId).isNull());
    }

    // Delete All of a few groups, and between each two of its steps one
    // thing the window offers. Afterwards the database, the files, the four
    // tabs' records and rows and the play queue agree with each other and
    // with a page made afresh: what the user confirmed went (and stays
    // gone), the rest stays, files and all.
    void deleteAllAgreesWithWhatHappensBetweenItsSteps_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("action");
        const QStringList actions{QStringLiteral("search key"), QStringLiteral("tab switch"),
                                  QStringLiteral("delete by hand"), QStringLiteral("download filed"),
                                  QStringLiteral("play"), QStringLiteral("play all"), QStringLiteral("next"),
                                  QStringLiteral("delete all again"), QStringLiteral("delete all in another tab"),
                                  QStringLiteral("quit")};
        for (int tab : {0, 1}) {
            for (const QString &action : actions)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tab == 0 ? "All" : "Music", action))) << tab << action;
        }
    }

    void deleteAllAgreesWithWhatHappensBetweenItsSteps()
    {
        QFETCH(int, tab);
        QFETCH(QString, action);
        f.model->setItemRemovalSteps(3, 0);
        // The oldest clip's file vanished; its name is what a new download
        // of that clip is filed under.
        const int vanished = f.add(QStringLiteral("Clip 0"), FILE_VIDEO, QStringLiteral("video/Clip 0.mp4"), false);
        const QList<int> songs = f.addMany(12, FILE_MUSIC, QStringLiteral("Song"));
        const QList<int> clips = f.addMany(8, FILE_VIDEO, QStringLiteral("Clip"));
        const QList<int> pictures = f.addMany(5, FILE_PHOTO, QStringLiteral("Picture"));
        QHash<int, QString> files;
        for (const LibraryItemPtr &record : DownloadedLibraryFixture::library())
            files.insert(record->fileId, record->filePath);
        QCOMPARE(files.size(), 26);

        auto page = std::make_unique<DownloadedMainWd>();
        page->onAllLibraryData(libraryVector());
        page->show();
        auto bar = std::make_unique<PlayerWidget>();
        Playlist::Instance()->playMusic(songs.at(1), 1);
        Playlist::Instance()->playMusic(songs.at(11), 1);

        TestSupport::ModalAnswerer answer(confirmDeletes);
        QSet<int> confirmed;
        const auto deleteAll = [&](int view) {
            QList<int> ids = view == 0 ? idsOf(page->allPage()->getDownloadedItems())
                                       : view == 1 ? idsOf(page->musicPage()->libraryItems())
                                                   : idsOf(page->videoPage()->libraryItems());
            if (view == 0)
                page->allPage()->onEmptyallClicked();
            else if (view == 1)
                page->musicPage()->onEmptyallClicked();
            else
                page->videoPage()->onEmptyallClicked();
            for (int id : ids)
                confirmed.insert(id);
        };
        deleteAll(tab);
        QVERIFY(f.model->libraryItemsWaiting() > 0);

        LibraryItemPtr download;
        int step = 0;
        bool quit = false;
        while (f.model->libraryItemsWaiting() > 0 && !quit) {
            QVERIFY(step < 100);
            if (action == QLatin1String("search key")) {
                const char *const keys[] = {"s", "so", "son", "song 1", ""};
                page->findChild<QLineEdit *>(QLatin1String(kSearchEdits[(step + 1) % 4]))->setText(QLatin1String(keys[step % 5]));
            } else if (action == QLatin1String("tab switch")) {
                const char *const buttons[] = {"allButton", "musicBtn", "videoBtn", "imageBtn"};
                emit page->findChild<ImageButton *>(QLatin1String(buttons[step % 4]))->sClicked();
            } else if (action == QLatin1String("delete by hand")) {
                // The top row of the Video tab, else of the Image tab.
                for (int view : {2, 3}) {
                    emit page->findChild<ImageButton *>(QLatin1String(view == 2 ? "videoBtn" : "imageBtn"))->sClicked();
                    QListWidget *list = mainList(*page, view);
                    if (list->count() == 0)
                        continue;
                    auto *row = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(0)));
                    confirmed.insert(row->fileId());
                    QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, row->fileId())));
                    break;
                }
            } else if (action == QLatin1String("download filed") && !download) {
                download = fileDownload(QStringLiteral("Clip 0"));
                QVERIFY(download);
                QCOMPARE(download->relativepath, QStringLiteral("video/Clip 0.mp4"));
            } else if (action == QLatin1String("play")) {
                const QList<int> left = idsOf(DownloadedLibraryFixture::library());
                for (int i = songs.size() - 1; i >= 0; --i) {
                    if (left.contains(songs.at(i))) {
                        Playlist::Instance()->playMusic(songs.at(i), 1);
                        break;
                    }
                }
            } else if (action == QLatin1String("play all")) {
                Playlist::Instance()->playAllLibraryMusic(1);
            } else if (action == QLatin1String("next")) {
                bar->findChild<QPushButton *>(QStringLiteral("playwd_nextbtn"))->click();
            } else if (action == QLatin1String("delete all again")) {
                deleteAll(tab);
            } else if (action == QLatin1String("delete all in another tab") && step == 1) {
                deleteAll(tab == 0 ? 1 : 2);
            } else if (action == QLatin1String("quit") && step == 2) {
                quit = true;
                break;
            }
            QCoreApplication::processEvents();
            ++step;
        }
        QVERIFY(step >= (quit ? 2 : 3));
        if (quit) {
            // The application ends in the middle and starts again.
            bar.reset();
            page.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            f.world.stopModel();
            f.model = f.world.startModel();
            page = std::make_unique<DownloadedMainWd>();
            page->onAllLibraryData(libraryVector());
            bar = std::make_unique<PlayerWidget>();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.model->libraryItemsWaiting(), 0, 20000);

        // The database and the files: what was confirmed went, the rest is
        // there; the file filed under a vanished record's name stays.
        for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
            const int id = file.key();
            const bool gone = confirmed.contains(id);
            QCOMPARE(rowState(id) == int(FILE_STATE_REMOVED), gone);
            if (id != vanished)
                QVERIFY2(QFile::exists(file.value()) != gone, qPrintable(file.value()));
            if (gone)
                QVERIFY(Database::Instance()->playlistGetIdsByFileId(id).isEmpty());
        }
        if (download) {
            QVERIFY(DownloadedLibraryFixture::present(download->fileId));
            QVERIFY(QFile::exists(download->filePath));
        }

        // The tabs: the records and rows of a page made afresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DownloadedMainWd fresh;
        fresh.onAllLibraryData(libraryVector());
        for (int view = 0; view < 4; ++view) {
            const QString text = page->findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->text();
            fresh.findChild<QLineEdit *>(QLatin1String(kSearchEdits[view]))->setText(text);
        }
        const QList<QList<LibraryItemPtr>> now = viewRecords(*page);
        const QList<QList<LibraryItemPtr>> expected = viewRecords(fresh);
        for (int view = 0; view < 4; ++view) {
            QCOMPARE(idsOf(now.at(view)), idsOf(expected.at(view)));
            const QString difference = runDifference(mainList(*page, view), expected.at(view));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            auto *search = page->findChild<QListWidget *>(QLatin1String(kSearchLists[view]));
            auto *freshSearch = fresh.findChild<QListWidget *>(QLatin1String(kSearchLists[view]));
            QCOMPARE(rowIds(search), rowIds(freshSearch));
        }
        QCOMPARE(shown(*page).mid(7), shown(fresh).mid(7));

        // The play queue: entries of present rows only, as many in the
        // player as stored, the player on none of the rest.
        QSet<int> present;
        QSet<QString> presentFiles;
        for (const LibraryItemPtr &record : DownloadedLibraryFixture::library()) {
            present.insert(record->fileId);
            presentFiles.insert(record->filePath);
        }
        const QVector<PlaylistItemPtr> stored = Playlist::Instance()->getCategoryItems(1);
        for (const PlaylistItemPtr &entry : stored)
            QVERIFY(present.contains(entry->fileId));
        QSqlQuery entries(Database::Instance()->getConnection());
        QVERIFY(entries.exec(QStringLiteral("SELECT count(*) FROM playlist")) && entries.next());
        QCOMPARE(entries.value(0).toInt(), stored.size());
        QCOMPARE(bar->playList()->mediaCount(), stored.size());
        if (const QSharedPointer<PlaylistItem> current = bar->playList()->currentMedia())
            QVERIFY(present.contains(current->fileId));
        const QString loaded = FakePlayerBackend::last()->mediaPath();
        QVERIFY2(loaded.isEmpty() || presentFiles.contains(loaded), qPrintable(loaded));
    }

    void seenRelays()
    {
        const int song = f.add(QStringLiteral("Song"), FILE_MUSIC);
        const int picture = f.add(QStringLiteral("Picture"), FILE_PHOTO);
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        DownloadedMainWd container;
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));
        const auto indexStyle = [](QWidget *view, const char *list, int row) {
            auto *widget = view->findChild<QListWidget *>(QLatin1String(list));
            return widget->itemWidget(widget->item(row))
                ->findChild<QLabel *>(QStringLiteral("downloadedIndex"))
                ->styleSheet();
        };
        QVERIFY(!indexStyle(container.imagePage(), "image_tab", 0).isEmpty());
        QVERIFY(!indexStyle(container.allPage(), "downloaded_tab", 1).isEmpty());

        // Seen in All: the Image tab's row loses its mark.
        container.allPage()->onClickedItem(picture);
        QVERIFY(indexStyle(container.imagePage(), "image_tab", 0).isEmpty());

        // Seen in a kind tab: the All tab's row loses its mark.
        const LibraryItemPtr record = f.model->getLibraryItemPtr(song, false);
        emit container.musicPage()->sNotNewFile(record.data());
        QVERIFY(indexStyle(container.allPage(), "downloaded_tab", 1).isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestDownloadedMainWd)
#include "tst_downloadedmainwd.moc"
