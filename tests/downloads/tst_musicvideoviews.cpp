// The music and video tabs of the downloaded library over the real download
// model and database: their sliding windows of 15 rows, finished downloads
// and removals as the model announces them, the search with its no-match
// line, the row and tool-bar actions, the empty-state panel, and the
// invariants of both lists under a long random mix of all of these. Most
// cases run for both tabs.
#include "browser/WebBridge.h"
#include "data/LibraryAtStart.h"
#include "core/Formatting.h"
#include "core/LinkTranslatorManage.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/ImageWd.h"
#include "downloads/MusicWd.h"
#include "downloads/NoFilesYet.h"
#include "downloads/VideoWd.h"
#include "engine/Playlist.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/BallWd.h"
#include "widgets/ImageButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>
#include <QWheelEvent>

#include <memory>

// Lets the enum be stored in a QVariant and read back with value<FILE_STATE>(), as playingASong()
// does with a spied argument.
Q_DECLARE_METATYPE(FILE_STATE)

namespace {

// What the test templates need to know of a tab. The names and numbers that differ between the
// tabs are kept here, so that a case is written once and made for either tab by its template
// argument.
struct MusicTab {
    using View = MusicWd;
    // The kind is what a record carries as its media location; fileType below is the other number,
    // the one the tab sends along with its count.
    static constexpr int kind = FILE_MUSIC;
    static constexpr int otherKind = FILE_VIDEO;
    static constexpr int fileType = 1;
    static constexpr const char *prefix = "music";
    static constexpr const char *topBar = "topbar";
    static constexpr const char *area = "listwidget";
    // The widget whose hiding the search checks. The button that deleteAll() clicks goes by
    // another name here, music_emptyallBtn, which follows from the prefix.
    static constexpr const char *deleteAll = "emptyallWidget";
    // The number of rows a list holds at most; records beyond it come in as the list is scrolled.
    static constexpr int window = 15;
    // A pointer to the member that holds a record's place in this tab's list, so that invariants()
    // can read the right one for either tab.
    static constexpr int LibraryItem::*position = &LibraryItem::musicListIndex;
    static constexpr int LibraryItem::*searchPosition = &LibraryItem::musicSearchIndex;
    static bool isOfKind(const LibraryItem &record) { return record.isMusic(); }
};

// Has the same members as MusicTab, since the templates use them by name. The object names do not
// follow one pattern across the tabs, which is why they are spelled out instead of being built
// from the prefix.
struct VideoTab {
    using View = VideoWd;
    static constexpr int kind = FILE_VIDEO;
    static constexpr int otherKind = FILE_MUSIC;
    static constexpr int fileType = 2;
    static constexpr const char *prefix = "video";
    static constexpr const char *topBar = "widget";
    static constexpr const char *area = "widget_2";
    static constexpr const char *deleteAll = "video_emptyallBtn";
    static constexpr int window = 15;
    static constexpr int LibraryItem::*position = &LibraryItem::videoListIndex;
    static constexpr int LibraryItem::*searchPosition = &LibraryItem::videoSearchIndex;
    static bool isOfKind(const LibraryItem &record) { return record.isVideo(); }
};

// The Image tab, for the search all three kind tabs share.
struct ImageTab {
    using View = ImageWd;
    // Just the members searchSequence() uses; the other templates need more and cannot be made for
    // this tab. Its window is 10 rows, not 15.
    static constexpr int kind = FILE_PHOTO;
    static constexpr const char *prefix = "image";
    static constexpr int window = 10;
};

// Renders the label's HTML and returns what a reader would see. A search text put in without
// escaping would lose its tags on the way, so comparing the result with the typed text shows
// whether it was escaped.
QString plainText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Frees what is waiting after deleteLater(). No event loop does it during a test, and until then
// rows already dropped still count as children, so this has to run before widgets are counted or
// expected to be gone.
void settleDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The finished records of a tab's kind, newest first, as the container
// hands them over at start-up.
template <typename T>
QList<LibraryItemPtr> kindRecords()
{
    QList<LibraryItemPtr> records;
    for (const LibraryItemPtr &record : DownloadedLibraryFixture::library()) {
        // Running downloads are left out as well as other kinds.
        if (!record->isDownloading() && T::isOfKind(*record))
            records << record;
    }
    return records;
}

// One tab and its parts by object name.
template <typename T>
struct Tab {
    // Empty when the tab belongs to a container. The tests go through view, which is set in both
    // cases and stays valid when owned is moved elsewhere.
    std::unique_ptr<typename T::View> owned;
    typename T::View *view = nullptr;

    // The members are initialised in the order of their declaration, so owned is filled before
    // view reads it.
    Tab()
        : owned(std::make_unique<typename T::View>())
        , view(owned.get())
    {
    }
    // Borrows a tab that somebody else owns; it has to outlive this object.
    explicit Tab(typename T::View *shown)
        : view(shown)
    {
    }

    // The searches go by object name below the tab, which keeps two tabs in one container apart.
    // The result is null for a wrong name or class.
    template <typename W = QWidget>
    W *child(const QString &name) const
    {
        return view->template findChild<W *>(name);
    }
    static QString name(const char *suffix) { return QLatin1String(T::prefix) + QLatin1String(suffix); }
    // The tab has two lists, the records and the matches; for music the names are music_tab and
    // music_search_tab.
    DownloadBaseListWidget *list(bool search = false) const
    {
        return child<DownloadBaseListWidget>(name(search ? "_search_tab" : "_tab"));
    }
    QLineEdit *edit() const { return child<QLineEdit>(name("_searchEdit")); }
    QLabel *notFound() const { return child<QLabel>(QStringLiteral("notFoundLabel")); }
    // Found by its class, not by a name.
    NoFilesYet *panel() const { return view->template findChild<NoFilesYet *>(); }
    QWidget *topBar() const { return child(QLatin1String(T::topBar)); }
    QWidget *area() const { return child(QLatin1String(T::area)); }
    void load() { view->loadDbLibraryItemVec(kindRecords<T>()); }
    QWidget *row(int at, bool search = false) const
    {
        return list(search)->itemWidget(list(search)->item(at));
    }
    // The ids of the records the tab holds, in its order, including those far beyond the rows
    // shown; rowIds() on the list gives just the window.
    QList<int> records() const
    {
        QList<int> ids;
        for (const LibraryItemPtr &record : view->libraryItems())
            ids << record->fileId;
        return ids;
    }
};

// What the rows of a list show: id, number, title, whether selected.
QStringList shownRows(const QListWidget *list)
{
    // One text for each row, so that two lists are compared in one go and a failure in id, number,
    // title or selection shows up the same way. A row without a widget gives an empty title
    // instead of a crash.
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        QWidget *widget = list->itemWidget(list->item(row));
        auto *title = widget ? widget->findChild<QLabel *>(QStringLiteral("downloadedTitle")) : nullptr;
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(DownloadedRows::fileIdOfRow(list, row))
                    .arg(numberOf(list, row), title ? title->text() : QString())
                    .arg(list->item(row)->isSelected());
    }
    return rows;
}

QList<int> idsOf(const QList<LibraryItemPtr> &records)
{
    QList<int> ids;
    for (const LibraryItemPtr &record : records)
        ids << record->fileId;
    return ids;
}

// The ids of the records whose title holds `text`, letter case aside.
QList<int> plainMatches(const QList<LibraryItemPtr> &records, const QString &text)
{
    // The measure for the tabs' search: a plain scan that shares nothing with their prepared
    // titles or earlier matches. An empty text would match every record, so the callers leave that
    // case out.
    QList<int> ids;
    for (const LibraryItemPtr &record : records) {
        if (record->title.contains(text, Qt::CaseInsensitive))
            ids << record->fileId;
    }
    return ids;
}

// Ids numbered from the newest: newest(ids, 1, 3) are the three newest of
// `ids` (which addMany gives oldest first).
QList<int> newest(const QList<int> &ids, int first, int last)
{
    // With 16 ids, newest(ids, 1, 15) starts at index 15 and ends at index 1. Counting starts at
    // 1, and last must not exceed the number of ids.
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << ids.at(ids.size() - i);
    return out;
}

} // namespace

class TestMusicVideoViews : public QObject
{
    Q_OBJECT

private:
    DownloadedLibraryFixture f;
    // The scripts the tabs ask to run, as "page: script", written by the connection made in
    // initTestCase() and emptied before each test.
    QStringList m_scripts;

    // A finished download of `kind`, announced as the model announces it.
    int arrive(const QString &title, int kind)
    {
        // Adding the record does not tell a tab that is already open; the signal does. It carries
        // the model's own record, so the tabs share that object.
        const int id = f.add(title, kind);
        emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(id, false));
        return id;
    }

    // A kind tab searches a growing text within its last matches and shows
    // the matches in the rows it has: after every keystroke of a sequence
    // the count is that of a plain search over all its records, and the
    // rows (ids, numbers, titles, none selected, none current) are those of
    // a tab that searched the text at once, even after the rows were
    // selected or the list scrolled; no row is made where the list had one.
    template <typename T>
    void searchSequence(const QStringList &keystrokes)
    {
        // These records are in no database, the search needs just the list. The ids fall from
        // 5000, as if the newest came first.
        QList<LibraryItemPtr> records;
        // The patterns mix letter case and include the long s and the Kelvin sign, which match s
        // and k when case is ignored although they are not ASCII.
        const QStringList titles{
            "Session %1", "night SESSION %1", "\u017fession long %1", "\u212Aelvin %1", "\u00c9t\u00e9 %1",
            "Other %1", "Sessions at night %1", "kelvin Session %1"};
        for (int i = 0; i < 48; ++i) {
            LibraryItemPtr record(new LibraryItem);
            record->fileId = 5000 - i;
            record->medialocation = T::kind;
            record->format = QStringLiteral("mp3");
            // 5 and 8 have no common factor, so i * 5 runs through all eight patterns before one
            // repeats: 0, 5, 2, 7 and so on. Matches and others lie mixed, six records of each
            // pattern.
            record->title = titles.at((i * 5) % titles.size()).arg(i);
            records << record;
        }
        const QString edit = QLatin1String(T::prefix) + QLatin1String("_searchEdit");
        const QString searchList = QLatin1String(T::prefix) + QLatin1String("_search_tab");
        // This one tab gets all the keystrokes in turn and may build on its last matches; a new
        // tab is made for each text as the measure.
        typename T::View typed;
        typed.loadDbLibraryItemVec(records);
        QSignalSpy counts(&typed, &T::View::sUpdateTableWidgetCount);
        auto *found = typed.template findChild<DownloadBaseListWidget *>(searchList);
        for (int k = 0; k < keystrokes.size(); ++k) {
            const QString text = keystrokes.at(k);
            // What a user may have done with the rows before typing.
            if (found->count() > 0)
                found->setCurrentRow(0);
            // Before every second keystroke the list is also moved down, so the next text has to
            // bring it back to the first matches.
            if (k % 2 == 1) {
                for (int step = 0; step < 4; ++step)
                    emit found->sScrollBarMax();
            }
            // Weak pointers, because a row freed by the search has to count as changed: it would
            // read as null and differ from the widget now in the list.
            QList<QPointer<QWidget>> before;
            for (int row = 0; row < found->count(); ++row)
                before << found->itemWidget(found->item(row));
            typed.template findChild<QLineEdit *>(edit)->setText(text);
            // An emptied field ends the search, so there is nothing to compare; the step is there
            // for what it does to the next text.
            if (text.isEmpty())
                continue;
            // Worked out over all the records, never over the earlier matches, so a record lost
            // while narrowing would show here.
            const QList<int> expected = plainMatches(records, text);
            QCOMPARE(counts.last().at(1).toInt(), expected.size());

            typename T::View fresh;
            fresh.loadDbLibraryItemVec(records);
            fresh.template findChild<QLineEdit *>(edit)->setText(text);
            auto *freshList = fresh.template findChild<QListWidget *>(searchList);
            // The list shows the first window of the matches, wherever it stood before the
            // keystroke.
            QCOMPARE(rowIds(found), expected.mid(0, T::window));
            QCOMPARE(shownRows(found), shownRows(freshList));
            QCOMPARE(found->currentRow(), freshList->currentRow());
            // The rows there show the matches: a row is made only where
            // the list had none.
            for (int row = 0; row < qMin(found->count(), before.size()); ++row)
                QVERIFY(found->itemWidget(found->item(row)) == before.at(row));
            // Every row widget is a row's, or one of at most a window of
            // hidden spares.
            settleDeletions();
            // Spares are row widgets taken out of use but kept for later. They have to be hidden
            // and hold neither an id nor an item, or they would pass for rows.
            const QList<DownloadedOperateWd *> spares = DownloadedRows::spareRows(found);
            QVERIFY(spares.size() <= T::window);
            for (const DownloadedOperateWd *spare : spares)
                QVERIFY(spare->isHidden() && spare->fileId() == -1 && !spare->listItem());
            // Rows and spares together account for the row widgets in the viewport, so none is
            // left behind by a search.
            QCOMPARE(found->viewport()->template findChildren<DownloadedOperateWd *>().size(), found->count() + spares.size());
        }
    }

    template <typename T>
    void windowSlides()
    {
        // One record more than the window holds, so the window has exactly one step to go.
        const QList<int> ids = f.addMany(16, T::kind, QStringLiteral("Song"));
        Tab<T> tab;
        tab.load();
        QCOMPARE(rowIds(tab.list()), newest(ids, 1, 15));
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("01"));
        QCOMPARE(numberOf(tab.list(), 14), QStringLiteral("15"));

        // Emitting the list's own signal takes the place of a scroll bar reaching its end, so the
        // list need be neither shown nor scrolled. One record comes in below and one row goes out
        // above.
        emit tab.list()->sScrollBarMax();
        QCOMPARE(rowIds(tab.list()), newest(ids, 2, 16));
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("02"));
        QCOMPARE(numberOf(tab.list(), 14), QStringLiteral("16"));
        // At the last record the signal has to change nothing: no row lost at the top, none added.
        emit tab.list()->sScrollBarMax();
        QCOMPARE(rowIds(tab.list()), newest(ids, 2, 16));
        emit tab.list()->sScrollBarMin();
        QCOMPARE(rowIds(tab.list()), newest(ids, 1, 15));
        emit tab.list()->sScrollBarMin();
        QCOMPARE(rowIds(tab.list()), newest(ids, 1, 15));
        settleDeletions();
        // The rows that slid out are freed or used again; the number of widgets stays at the
        // window's size.
        QCOMPARE(tab.list()->viewport()->template findChildren<DownloadedOperateWd *>().size(), 15);

    }

    template <typename T>
    void shortListAndAWheel()
    {
        // Three records fit without scrolling: the first wheel event finds
        // the bar at its end and nothing follows.
        const QList<int> few = f.addMany(3, T::kind, QStringLiteral("Few"));
        Tab<T> small;
        small.load();
        small.view->resize(825, 700);
        small.view->show();
        // The bar has a proper range only once the list is laid out in a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(small.view));
        QSignalSpy atEnd(small.list(), &DownloadBaseListWidget::sScrollBarMax);
        // A single notch down, 120 units of angle. It is sent to the viewport, which is where a
        // scroll area takes wheel events.
        QWheelEvent wheel(QPointF(20, 20), QPointF(small.list()->viewport()->mapToGlobal(QPoint(20, 20))), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(small.list()->viewport(), &wheel);
        QCOMPARE(atEnd.count(), 1);
        // The signal was sent with all records already in the list, so the handler must not drop a
        // row to make room for nothing.
        QCOMPARE(rowIds(small.list()), newest(few, 1, 3));
    }

    template <typename T>
    void arrivals()
    {
        // Exactly a full window, so the arrival has no free place.
        const QList<int> ids = f.addMany(15, T::kind, QStringLiteral("Song"));
        Tab<T> tab;
        tab.load();
        QSignalSpy counts(tab.view, &T::View::sUpdateTableWidgetCount);

        const int fresh = arrive(QStringLiteral("Fresh"), T::kind);
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 16}));
        // The new record is counted but not shown: the rows stay as they are and just their
        // numbers move on by one, as the record took the first place.
        QCOMPARE(rowIds(tab.list()), newest(ids, 1, 15));
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("02"));
        // Scrolling up brings the new record in, and the oldest row leaves at the other end.
        emit tab.list()->sScrollBarMin();
        QCOMPARE(rowIds(tab.list()), QList<int>{fresh} + newest(ids, 1, 14));
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("01"));

        // Another kind, or a task still running: not this tab's.
        counts.clear();
        const int other = arrive(QStringLiteral("Other"), T::otherKind);
        // The downloading flag is set on top of the right kind, so a check of the kind alone would
        // let it in.
        const int running = arrive(QStringLiteral("Running"), T::kind | FILE_DOWNLOADING);
        // No signal at all, not merely one with an unchanged count.
        QCOMPARE(counts.count(), 0);
        QVERIFY(!tab.records().contains(other));
        QVERIFY(!tab.records().contains(running));
        QCOMPARE(tab.records().size(), 16);
    }

    template <typename T>
    void arrivalIntoAPartlyFilledWindow()
    {
        const QList<int> ids = f.addMany(20, T::kind, QStringLiteral("Song"));
        Tab<T> tab;
        tab.load();
        // Three steps down move the window from the records 1 to 15 to the records 4 to 18.
        for (int i = 0; i < 3; ++i)
            emit tab.list()->sScrollBarMax();
        QCOMPARE(rowIds(tab.list()), newest(ids, 4, 18));
        // A bulk removal leaves the window short.
        f.model->removeLibraryItems(QVector<int>::fromList(newest(ids, 5, 9)), false);
        // Five of the fifteen rows are gone and the places stay free, which is the state the
        // arrival has to deal with.
        QCOMPARE(rowIds(tab.list()), newest(ids, 4, 4) + newest(ids, 10, 18));
        // The new record waits above; the window takes the one before its
        // first row.
        const int fresh = arrive(QStringLiteral("Fresh"), T::kind);
        // The arrival makes room for one more row, not for all five: record 3 joins and the rest
        // stays short.
        QCOMPARE(rowIds(tab.list()), newest(ids, 3, 4) + newest(ids, 10, 18));
        QCOMPARE(tab.records().first(), fresh);
        // 20 - 5 + 1 records are left. The new one is first, then the records 1 and 2, so record 3
        // has place 3 and the number 04.
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("04"));
    }

    template <typename T>
    void search()
    {
        // Added oldest first, so the tab lists the matches the other way round: lower before
        // upper.
        const int upper = f.add(QStringLiteral("xxABCyy"), T::kind);
        f.add(QStringLiteral("Other"), T::kind);
        const int lower = f.add(QStringLiteral("abc"), T::kind);
        Tab<T> tab;
        tab.load();
        const QList<int> shown = rowIds(tab.list());
        QSignalSpy counts(tab.view, &T::View::sUpdateTableWidgetCount);
        // Page 0 holds the list of records, page 1 the matches.
        auto *stack = tab.template child<QStackedWidget>(QStringLiteral("stackedWidget"));

        tab.edit()->setText(QStringLiteral("ABC"));
        QVERIFY(tab.view->isSearching());
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(rowIds(tab.list(true)), (QList<int>{lower, upper}));
        // The number is the place among the matches: this record is third in the tab but second
        // here.
        QCOMPARE(numberOf(tab.list(true), 1), QStringLiteral("02"));
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 2}));
        QVERIFY(!tab.child(Tab<T>::name("_clearSearchBtn"))->isHidden());
        QVERIFY(tab.child(Tab<T>::name("_searchBtn"))->isHidden());
        // Delete All is about the whole tab, so it is not offered while a part of it is shown.
        QVERIFY(tab.child(QLatin1String(T::deleteAll))->isHidden());

        // A finished download while searching joins the records only.
        const int fresh = arrive(QStringLiteral("ABC fresh"), T::kind);
        // The arrival's title matches the text, and still neither the rows nor the count change;
        // the matches stay those of the moment the text was typed.
        QCOMPARE(rowIds(tab.list(true)), (QList<int>{lower, upper}));
        QCOMPARE(tab.view->searchItems().size(), 2);
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 2}));
        QCOMPARE(tab.records().first(), fresh);

        // Emptied: back to the list as it was.
        tab.edit()->clear();
        QVERIFY(!tab.view->isSearching());
        QCOMPARE(stack->currentIndex(), 0);
        // The list had three rows, well below its window, so the record that came during the
        // search had a free place in it.
        QCOMPARE(rowIds(tab.list()), QList<int>{fresh} + shown);
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 4}));
        QVERIFY(tab.child(Tab<T>::name("_clearSearchBtn"))->isHidden());
        QVERIFY(!tab.child(QLatin1String(T::deleteAll))->isHidden());

        tab.edit()->setText(QStringLiteral("zzz"));
        QCOMPARE(tab.list(true)->count(), 0);
        QVERIFY(!tab.notFound()->isHidden());
        QCOMPARE(plainText(tab.notFound()), QStringLiteral("We couldn't find a match for \"zzz\""));
        // The text is looked for in the raw HTML here, because the colour that sets it off is lost
        // in plainText().
        QVERIFY(tab.notFound()->text().contains(QStringLiteral("color:rgba(28, 141, 252, 1)'>\"zzz\"")));
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 0}));

        // The longest text the field takes, with markup and format signs,
        // shows as typed.
        const QString hostile = QStringLiteral("<b>&amp;%1%%</b><script>x</script>&lt;").leftJustified(60, QLatin1Char('%'));
        tab.edit()->setText(hostile);
        // The field cuts at 50, so the expected text below is the first 50 characters and not the
        // whole.
        QCOMPARE(tab.edit()->text().size(), 50);
        QCOMPARE(plainText(tab.notFound()),
                 QStringLiteral("We couldn't find a match for \"%1\"").arg(hostile.left(50)));

        // The clear button ends the search.
        QMetaObject::invokeMethod(tab.child(Tab<T>::name("_clearSearchBtn")), "click");
        QCOMPARE(tab.edit()->text(), QString());
        QVERIFY(tab.notFound()->isHidden());
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 4}));
    }

    template <typename T>
    void searchWindowSlides()
    {
        QList<int> songs;
        for (int i = 1; i <= 45; ++i) {
            // Every ninth record does not match, five of the 45, so places among the matches and
            // places among the records drift apart.
            const int id = f.add(QStringLiteral("%1 %2").arg(i % 9 == 0 ? "Other" : "Song").arg(i), T::kind);
            if (i % 9 != 0)
                songs << id;
        }
        QCOMPARE(songs.size(), 40);
        Tab<T> tab;
        tab.load();
        tab.edit()->setText(QStringLiteral("song"));
        QCOMPARE(tab.view->searchItems().size(), 40);
        QCOMPARE(rowIds(tab.list(true)), newest(songs, 1, 15));
        // 25 steps take the window from the matches 1 to 15 to the last fifteen, 26 to 40. The
        // other five find nothing more and must change nothing.
        for (int i = 0; i < 30; ++i)
            emit tab.list(true)->sScrollBarMax();
        QCOMPARE(rowIds(tab.list(true)), newest(songs, 26, 40));
        QCOMPARE(numberOf(tab.list(true), 14), QStringLiteral("40"));
        emit tab.list(true)->sScrollBarMin();
        QCOMPARE(rowIds(tab.list(true)), newest(songs, 25, 39));
        // The main list did not move.
        QCOMPARE(tab.list()->count(), 15);
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("01"));
    }

    // Records arriving and leaving while a search is shown, the list
    // scrolled meanwhile: after every step the search rows are a run of the
    // matches as the search found them, numbered as found, without those
    // that left and without the arrivals, and the tab counts them; every
    // new text shows what a tab made afresh shows for it. Steps: a text
    // typed; "+title" a download of the tab's kind finished; "-n" the n-th
    // match (as shown now) removed, "~n" the n-th record of the tab
    // removed; ">" (">>>": three times) the search list scrolled down, "<"
    // up.
    template <typename T>
    void searchFollowsTheRecordsWhileShown(const QStringList &steps)
    {
        // Ten of the 40 records are called Other, so "song" has 30 matches, twice the window.
        for (int i = 0; i < 40; ++i)
            f.add(QStringLiteral("%1 %2").arg(i % 4 == 3 ? "Other" : "Song").arg(i), T::kind);
        Tab<T> tab;
        tab.load();
        QSignalSpy counts(tab.view, &T::View::sUpdateTableWidgetCount);
        // The test's own account of the matches. It is told of searches and removals but not of
        // arrivals, since those must not join a search already shown.
        FoundRecords found;
        for (const QString &step : steps) {
            const QString where = QStringLiteral("after \"%1\"").arg(step);
            if (step.startsWith(QLatin1Char('+'))) {
                arrive(step.mid(1), T::kind);
            } else if (step.startsWith(QLatin1Char('-'))) {
                // The id is read first, because after the removal the n-th match is another one.
                const int id = found.idAt(step.mid(1).toInt());
                f.model->removeLibrary(id);
                found.remove(id);
            } else if (step.startsWith(QLatin1Char('~'))) {
                // A record picked by its place in the tab may or may not be among the matches;
                // both have to be handled.
                const int id = tab.records().at(step.mid(1).toInt());
                f.model->removeLibrary(id);
                found.remove(id);
            } else if (step.startsWith(QLatin1Char('>')) || step.startsWith(QLatin1Char('<'))) {
                for (int i = 0; i < step.size(); ++i) {
                    if (step.at(i) == QLatin1Char('>'))
                        emit tab.list(true)->sScrollBarMax();
                    else
                        emit tab.list(true)->sScrollBarMin();
                }
            } else {
                // Taken from the tab's present records, so earlier arrivals count from the next
                // text on.
                found.search(tab.view->libraryItems(), step);
                tab.edit()->setText(step);
                if (step.isEmpty())
                    continue;
                // A tab made for this text alone, with the same records. The long-lived tab must
                // not differ from it, whatever happened before.
                typename T::View fresh;
                fresh.loadDbLibraryItemVec(tab.view->libraryItems());
                Tab<T>(&fresh).edit()->setText(step);
                QVERIFY2(shownRows(tab.list(true)) == shownRows(Tab<T>(&fresh).list(true)), qPrintable(where));
            }
            settleDeletions();
            // After the text is emptied, arrivals and removals change just the records until a new
            // text comes; the search list is not looked at meanwhile.
            if (!tab.view->isSearching())
                continue;
            QVERIFY2(found.differenceFrom(tab.list(true)).isEmpty(),
                     qPrintable(where + QLatin1Char(' ') + found.differenceFrom(tab.list(true))));
            // After the removals of single records used here the list is filled again as long as
            // there are matches left for it.
            QCOMPARE(tab.list(true)->count(), qMin(15, found.size()));
            QCOMPARE(counts.last(), (QVariantList{T::fileType, found.size()}));
            // The no-match line follows the matches still left, so removing the last one brings it
            // up without typing.
            QCOMPARE(tab.notFound()->isHidden(), found.size() > 0);
        }
    }

    template <typename T>
    void removals()
    {
        // With Unique there are 21 records, Unique being the newest.
        const QList<int> ids = f.addMany(20, T::kind, QStringLiteral("Song"));
        const int unique = f.add(QStringLiteral("Unique"), T::kind);
        Tab<T> tab;
        tab.load();
        QSignalSpy counts(tab.view, &T::View::sUpdateTableWidgetCount);

        // Delete on a row of a full window: refilled, then one further.
        // (The window shows Unique, then the songs from the newest.)
        const QString file = f.model->getLibraryItemPtr(ids.last(), false)->filePath;
        QPointer<QWidget> row = tab.row(1);
        // Sends the row's own signal, as its Delete does, and so tests the tab's connection to its
        // rows.
        QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, ids.last())));
        QVERIFY(!QFile::exists(file));
        // Unique and the songs 1 to 14 were shown. Without song 1 there is a free place for song
        // 15; then the window moves one on, so Unique leaves and song 16 comes in.
        QCOMPARE(rowIds(tab.list()), newest(ids, 2, 16));
        QCOMPARE(numberOf(tab.list(), 0), QStringLiteral("02"));
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 20}));
        settleDeletions();
        QVERIFY(row.isNull());

        // The only match goes: the no-match line.
        tab.edit()->setText(QStringLiteral("uniq"));
        QCOMPARE(rowIds(tab.list(true)), QList<int>{unique});
        QVERIFY(QMetaObject::invokeMethod(tab.row(0, true), "sRemoveItem", Q_ARG(int, unique)));
        QCOMPARE(tab.list(true)->count(), 0);
        QVERIFY(!tab.notFound()->isHidden());
        // The text is still in the field, so the line has to name it as if it had just been typed.
        QCOMPARE(plainText(tab.notFound()), QStringLiteral("We couldn't find a match for \"uniq\""));
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 0}));

        // One of many matches goes: the search list fills again from the
        // matches; the main list refills from the records.
        tab.edit()->setText(QStringLiteral("song"));
        QCOMPARE(rowIds(tab.list(true)), newest(ids, 2, 16));
        // Songs 2 to 20 are left. Both lists show song 4, the search list visibly and the main
        // list behind it, and both have to lose it.
        f.model->removeLibrary(newest(ids, 4, 4).first());
        QCOMPARE(rowIds(tab.list(true)), newest(ids, 2, 3) + newest(ids, 5, 17));
        // Match positions belong to the search that made them.
        QCOMPARE(numberOf(tab.list(true), 2), QStringLiteral("04"));
        QCOMPARE(rowIds(tab.list()), newest(ids, 2, 3) + newest(ids, 5, 17));
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 18}));
        tab.edit()->clear();

        // A bulk removal does not refill.
        f.model->removeLibraryItems(QVector<int>::fromList(newest(ids, 5, 6)), false);
        // 13 rows are left and stay 13, although there are older songs that could fill them.
        QCOMPARE(rowIds(tab.list()), newest(ids, 2, 3) + newest(ids, 7, 17));
        // In the main list the numbers follow the records: song 7 is third now and shows 03,
        // unlike in the search list.
        QCOMPARE(numberOf(tab.list(), 2), QStringLiteral("03"));

        // Ids nobody holds.
        const QList<int> before = rowIds(tab.list());
        // An unknown id, the id -1, a record of no tab, a null record and a removal asked for by
        // an unknown id: each has to pass without a change to the rows.
        emit f.model->sRemoveLibraryItems({987654, -1});
        LibraryItemPtr stranger(new LibraryItem);
        stranger->fileId = 987655;
        emit f.model->sRemoveLibraryItem(stranger);
        emit f.model->sRemoveLibraryItem(LibraryItemPtr());
        tab.view->onOperateWdRemoveItem(987656);
        QCOMPARE(rowIds(tab.list()), before);

        // Everything goes: the panel, a disabled top bar, count 0.
        QVERIFY(tab.topBar()->isEnabled());
        QVERIFY(tab.panel()->isHidden());
        f.model->removeLibraryItems(QVector<int>::fromList(tab.records()), false);
        // The records beyond the window go too, as the next check shows; nothing slides in after
        // the rows.
        QCOMPARE(tab.list()->count(), 0);
        QVERIFY(tab.records().isEmpty());
        QVERIFY(!tab.panel()->isHidden());
        QVERIFY(!tab.topBar()->isEnabled());
        QVERIFY(!tab.child(Tab<T>::name("_searchEdit"))->isEnabled());
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 0}));

        // The first finished download brings the tab back.
        const int fresh = arrive(QStringLiteral("Back"), T::kind);
        // The tab works again after having been empty: the record is listed, and the panel and the
        // disabled bar are undone.
        QCOMPARE(rowIds(tab.list()), QList<int>{fresh});
        QVERIFY(tab.panel()->isHidden());
        QVERIFY(tab.topBar()->isEnabled());
    }

    // A reproducible random mix of everything that changes the lists.
    template <typename T>
    void invariants()
    {
        // A fixed seed gives the same steps on each run, so the step number in a failure message
        // can be gone back to.
        QRandomGenerator random(56);
        f.addMany(30, T::kind, QStringLiteral("Song"));
        // One record with a null title is there from the start, so the searches meet it.
        f.add(QString(), T::kind);
        Tab<T> tab;
        tab.load();
        // The empty text is in the list twice, so a search is ended about as often as one is
        // started; nothing here has an x in its title.
        const QStringList searches{QString(), QStringLiteral("1"), QStringLiteral("song 2"), QStringLiteral("x"),
                                   QString()};
        int arrivals = 0;
        for (int step = 0; step < 300; ++step) {
            // 0 and 1 are arrivals, 2 to 5 removals and searches, the rest scrolling. An action
            // that finds nothing to work on also falls through to scrolling, so no step is lost.
            const int action = random.bounded(10);
            // The ids before the step. The picks below are made from this copy, which does not
            // change while records are removed.
            const QList<int> present = tab.records();
            if (action < 2) {
                const int pick = random.bounded(6);
                const QString title = pick == 0 ? QString() : pick == 1 ? QStringLiteral("") : QStringLiteral("Song %1").arg(100 + ++arrivals);
                // About one arrival in four is of the other kind and has to leave this tab as it
                // is.
                arrive(title, random.bounded(4) == 0 ? T::otherKind : T::kind);
            } else if (action == 2 && !present.isEmpty()) {
                f.model->removeLibrary(present.at(random.bounded(present.size())));
            } else if (action == 3 && !present.isEmpty()) {
                QVector<int> some;
                // The same id can be drawn twice, so the removal of a group has to cope with
                // repeats.
                for (int i = 0; i < 3; ++i)
                    some << present.at(random.bounded(present.size()));
                f.model->removeLibraryItems(some, false);
            } else if (action == 4) {
                tab.edit()->setText(searches.at(random.bounded(searches.size())));
            } else if (action == 5 && tab.list(tab.view->isSearching())->count() > 0) {
                const bool search = tab.view->isSearching();
                auto *row = qobject_cast<DownloadedOperateWd *>(
                    tab.row(random.bounded(tab.list(search)->count()), search));
                QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, row->fileId())));
            } else {
                // Either list may be scrolled, also the one not on show, whose window must stay
                // sound too.
                const bool search = random.bounded(2) == 0;
                if (random.bounded(3) == 0)
                    emit tab.list(search)->sScrollBarMin();
                else
                    emit tab.list(search)->sScrollBarMax();
            }
            settleDeletions();

            const QList<LibraryItemPtr> &records = tab.view->libraryItems();
            // The place is stored in the record itself, so every insertion and removal has to
            // renumber the records behind it; one missed would show here.
            for (int i = 0; i < records.size(); ++i)
                QCOMPARE((*records.at(i)).*T::position, i);
            for (bool search : {false, true}) {
                const QList<LibraryItemPtr> &source = search ? tab.view->searchItems() : records;
                DownloadBaseListWidget *list = tab.list(search);
                QVERIFY2(list->viewport()->template findChildren<DownloadedOperateWd *>(QString(), Qt::FindDirectChildrenOnly).size()
                             <= 15,
                         qPrintable(QStringLiteral("step %1").arg(step)));
                QVERIFY(list->count() <= 15);
                // Each row's place in its source must be greater than the last one's. That rules
                // out wrong order and doubled rows, and also rows whose record is gone, as their
                // -1 is not greater than the starting -1.
                int previous = -1;
                for (int r = 0; r < list->count(); ++r) {
                    const int id = DownloadedRows::fileIdOfRow(list, r);
                    int at = -1;
                    for (int i = 0; i < source.size(); ++i) {
                        if (source.at(i)->fileId == id) {
                            at = i;
                            break;
                        }
                    }
                    QVERIFY2(at > previous, qPrintable(QStringLiteral("step %1 row %2").arg(step).arg(r)));
                    previous = at;
                    // Checked for the main list alone: the numbers in the search list are those
                    // given when the text was typed, so they have gaps after a removal.
                    if (!search)
                        QCOMPARE(numberOf(list, r), QStringLiteral("%1").arg(at + 1, 2, 10, QLatin1Char('0')));
                }
            }
        }
    }

    template <typename T>
    void deleteAll()
    {
        f.addMany(3, T::kind, QStringLiteral("Song"));
        const int other = f.add(QStringLiteral("Other kind"), T::otherKind);
        // The whole container is used, because the deletion has to reach the page with all kinds
        // as well.
        DownloadedMainWd container;
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));
        // Works on the tab inside the container, which stays its owner.
        Tab<T> tab(container.template findChild<typename T::View *>());
        // The paths are noted now, since the records are gone when the files are checked.
        QStringList files;
        for (const LibraryItemPtr &record : kindRecords<T>())
            files << record->filePath;
        QSignalSpy counts(tab.view, &T::View::sUpdateTableWidgetCount);
        QPushButton *button = tab.template child<QPushButton>(Tab<T>::name("_emptyallBtn"));

        {
            QString asked;
            // The answerer has to be in place before the click: the question box is modal and the
            // click does not return until it is closed.
            TestSupport::ModalAnswerer answer([&asked](QWidget *box) {
                asked = box->findChild<QLabel *>(QStringLiteral("title"))->text();
                box->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
            });
            QMetaObject::invokeMethod(button, "click");
            QCOMPARE(asked, QStringLiteral("Do you really want to delete the list?"));
            QCOMPARE(answer.seen, QStringList{QStringLiteral("DeleteMessageBox")});
        }
        // Cancelled, so rows, files and the records of the page with all kinds have to be as
        // before: three of this kind and one of the other.
        QCOMPARE(tab.list()->count(), 3);
        for (const QString &file : files)
            QVERIFY(QFile::exists(file));
        QCOMPARE(container.allPage()->getDownloadedItems().size(), 4);

        {
            TestSupport::ModalAnswerer answer([](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))->click();
            });
            QMetaObject::invokeMethod(button, "click");
            QCOMPARE(answer.seen.size(), 1);
        }
        for (const QString &file : files)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QCOMPARE(tab.list()->count(), 0);
        QCOMPARE(counts.last(), (QVariantList{T::fileType, 0}));
        QVERIFY(!tab.panel()->isHidden());
        QCOMPARE(container.allPage()->getDownloadedItems().size(), 1);
        // Delete All means all of this tab's kind; the one record of the other kind stays, with
        // its file.
        QCOMPARE(container.allPage()->getDownloadedItems().first()->fileId, other);
        QVERIFY(f.present(other));

        // An empty tab asks nothing.
        TestSupport::ModalAnswerer second;
        tab.view->onEmptyallClicked();
        // Gives a box that opens with a delay the time to appear, so the empty list below means
        // something.
        QTest::qWait(30);
        QVERIFY(second.seen.isEmpty());
    }

    template <typename T>
    void panelsAreCentred()
    {
        Tab<T> tab;
        tab.view->resize(825, 390);
        tab.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.view));
        tab.load();
        QVERIFY(tab.panel()->isVisible());
        for (const QSize &size : {QSize(901, 433), QSize(1000, 600), QSize(777, 501)}) {
            tab.view->resize(size);
            // The layouts are recalculated by posted events, so the sizes are read after those
            // have run.
            QCoreApplication::processEvents();
            const QSize area = tab.area()->size();
            const QSize panel = tab.panel()->size();
            // Both halves are rounded on their own: an area of 900 and a panel of 301 give 450 -
            // 150 = 300, while half the difference would be 299.
            QCOMPARE(tab.panel()->pos(),
                     QPoint(area.width() / 2 - panel.width() / 2, area.height() / 2 - panel.height() / 2));
        }

        f.add(QStringLiteral("Song"), T::kind);
        tab.load();
        // A text without a match brings up the no-match label in place of the panel; it is centred
        // in the same area by the same rule.
        tab.edit()->setText(QStringLiteral("nothing like it"));
        tab.view->resize(911, 457);
        QCoreApplication::processEvents();
        const QSize area = tab.area()->size();
        const QSize label = tab.notFound()->size();
        QVERIFY(tab.notFound()->isVisible());
        QCOMPARE(tab.notFound()->pos(),
                 QPoint(area.width() / 2 - label.width() / 2, area.height() / 2 - label.height() / 2));
    }

private slots:
    void initTestCase()
    {
        f.start();
        WebBridge::initWebBridge(nullptr);
        // The scripts are noted, not run: no page is made for them.
        QVERIFY(QObject::disconnect(WebBridge::Instance(), &WebBridge::toRunJs, WebBridge::Instance(), nullptr));
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this,
                [this](int page, const QString &script) { m_scripts << QStringLiteral("%1: %2").arg(page).arg(script); });
    }
    void init()
    {
        QVERIFY(f.begin());
        m_scripts.clear();
    }
    void cleanup()
    {
        // Rows waiting for their deletion go while the fixture's library is still there.
        settleDeletions();
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    // The two rows shared by the cases that run for both tabs. Qt Test does not run a slot whose
    // name ends in _data as a test, and looks for the data of a case under its own name, hence the
    // small functions that pass the call on.
    void tabs_data()
    {
        QTest::addColumn<bool>("music");
        QTest::newRow("music") << true;
        QTest::newRow("video") << false;
    }

    void windowSlides_data() { tabs_data(); }
    void windowSlides()
    {
        QFETCH(bool, music);
        // The slot and the template share their name; the template argument picks the template, so
        // this does not call itself.
        music ? windowSlides<MusicTab>() : windowSlides<VideoTab>();
    }

    void shortListAndAWheel_data() { tabs_data(); }
    void shortListAndAWheel()
    {
        QFETCH(bool, music);
        music ? shortListAndAWheel<MusicTab>() : shortListAndAWheel<VideoTab>();
    }

    void arrivals_data() { tabs_data(); }
    void arrivals()
    {
        QFETCH(bool, music);
        music ? arrivals<MusicTab>() : arrivals<VideoTab>();
    }

    void arrivalIntoAPartlyFilledWindow_data() { tabs_data(); }
    void arrivalIntoAPartlyFilledWindow()
    {
        QFETCH(bool, music);
        music ? arrivalIntoAPartlyFilledWindow<MusicTab>() : arrivalIntoAPartlyFilledWindow<VideoTab>();
    }

    // One road: the model's signal reaches every tab of the library once.
    void everyTabGetsAFinishedDownloadOnce()
    {
        f.add(QStringLiteral("Old song"), FILE_MUSIC);
        f.add(QStringLiteral("Old clip"), FILE_VIDEO);
        DownloadedMainWd container;
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        // The container gets its records once, as at start-up; what comes later has to arrive by
        // the model's signal.
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));
        const int song = arrive(QStringLiteral("New song"), FILE_MUSIC);
        const int clip = arrive(QStringLiteral("New clip"), FILE_VIDEO);

        const auto countOf = [](const QList<int> &ids, int id) { return int(ids.count(id)); };
        QList<int> all;
        for (const LibraryItemPtr &record : container.allPage()->getDownloadedItems())
            all << record->fileId;
        // The count has to be 1: 0 would mean that the signal did not arrive, 2 that it came by
        // two ways.
        QCOMPARE(countOf(all, song), 1);
        QCOMPARE(countOf(all, clip), 1);
        QCOMPARE(countOf(rowIds(container.allPage()->findChild<QListWidget *>(QStringLiteral("downloaded_tab"))), song), 1);
        Tab<MusicTab> music(container.musicPage());
        Tab<VideoTab> video(container.videoPage());
        // The library is listed newest first, so the old clip is at 0 and the old song at 1; the
        // arrivals go in front of them.
        QCOMPARE(music.records(), (QList<int>{song, library.at(1)->fileId}));
        QCOMPARE(rowIds(music.list()), music.records());
        QCOMPARE(video.records(), (QList<int>{clip, library.at(0)->fileId}));
        QCOMPARE(rowIds(video.list()), video.records());
        auto *tabText = container.findChild<ImageButton *>(QStringLiteral("musicBtn"))->findChild<QLabel *>(QStringLiteral("text"));
        // The number on the tab's button comes from the count the tab sends, here one old and one
        // new song.
        QCOMPARE(tabText->text(), QStringLiteral("Music (2)"));
    }

    void search_data() { tabs_data(); }
    void search()
    {
        QFETCH(bool, music);
        music ? search<MusicTab>() : search<VideoTab>();
    }

    void searchSequence_data()
    {
        // A text instead of the yes or no used elsewhere, because three tabs take part.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("keystrokes");
        // The sequences cover the ways one text can follow another. A text that contains the last
        // one can be searched within its matches, also when letters were added in front, as from
        // "ess" to "sess"; a shorter or different one needs all the records again.
        const QList<QPair<const char *, QStringList>> sequences{
            {"growing", {"s", "se", "ses", "sess", "session", "session n"}},
            {"shrinking", {"session n", "session", "sess", "se", "s"}},
            {"replaced", {"sess", "night", "ni", "nix", "night", "ses"}},
            {"letter case", {"S", "SE", "Se", "sE", "SES", "sesS"}},
            {"emptied between", {"se", "", "ses", "", "night", "nighT"}},
            {"beyond ASCII", {"k", "ke", "kel", "\u00e9", "\u00c9t", "\u00e9t\u00e9", "s", "\u017fe"}},
            {"inside the text", {"ess", "sess", "session", "ession"}},
        };
        // Seven sequences for three tabs make 21 data rows.
        for (const char *tab : {"music", "video", "image"}) {
            for (const auto &sequence : sequences)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(tab), QLatin1String(sequence.first))))
                    << QString::fromLatin1(tab) << sequence.second;
        }
    }
    void searchSequence()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, keystrokes);
        if (tab == QLatin1String("music"))
            searchSequence<MusicTab>(keystrokes);
        else if (tab == QLatin1String("video"))
            searchSequence<VideoTab>(keystrokes);
        else
            searchSequence<ImageTab>(keystrokes);
    }

    // The titles the Music tab folds for its search follow the records:
    // folded in part, then records removed (among the folded and beyond)
    // and one arrived, a search finds what a plain search over the records
    // finds.
    void musicSearchFollowsTheRecords()
    {
        // The last search texts and these patterns fit together so that each text finds something,
        // also those with letters outside ASCII.
        const QStringList titles{"Session %1", "night SESSION %1", "\u017fession %1", "\u212Aelvin %1",
                                 "\u00c9t\u00e9 %1", "Other %1"};
        QList<int> ids;
        for (int i = 0; i < 24; ++i)
            ids << f.add(titles.at(i % titles.size()).arg(i), FILE_MUSIC);
        MusicWd view;
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        view.setLibraryRecords(LibraryAtStart::shares(QVector<LibraryItemPtr>(library.begin(), library.end())).music);
        // Folds a part of the 24 titles; true says that there are more to do, so the changes that
        // follow meet a half-finished index.
        QVERIFY(view.indexTitles(7));
        // The newest record is ids.at(23), so this one has place 1, among the seven folded. The
        // next, ids.at(3), has place 20 and lies in the part not folded yet.
        f.model->removeLibrary(ids.at(22));
        f.model->removeLibrary(ids.at(3));
        arrive(QStringLiteral("Session arrived"), FILE_MUSIC);
        QCOMPARE(view.libraryItems().size(), 23);
        auto *edit = view.findChild<QLineEdit *>(QStringLiteral("music_searchEdit"));
        for (const QString &text : {QStringLiteral("se"), QStringLiteral("SESSION 1"), QStringLiteral("k"),
                                    QStringLiteral("other 1"), QStringLiteral("\u00e9t"), QStringLiteral("arrived")}) {
            // Emptied each time, so that each text is searched over the whole library and not
            // within the matches of the one before.
            edit->clear();
            edit->setText(text);
            QCOMPARE(idsOf(view.searchItems()), plainMatches(view.libraryItems(), text));
            // Without this, two empty lists would pass as equal.
            QVERIFY(!view.searchItems().isEmpty());
        }
        // The searches needed the remaining titles, so nothing is left to fold.
        QVERIFY(!view.indexTitles(1));
        // Records leaving during a search, then a text grown from it.
        edit->setText(QStringLiteral("s"));
        // The matches are what the next texts are searched within. Those of removed records have
        // to be gone from them, or a longer text would find them again.
        f.model->removeLibrary(view.searchItems().first()->fileId);
        f.model->removeLibrary(view.searchItems().at(3)->fileId);
        for (const QString &text : {QStringLiteral("se"), QStringLiteral("session"), QStringLiteral("session 1")}) {
            edit->setText(text);
            QCOMPARE(idsOf(view.searchItems()), plainMatches(view.libraryItems(), text));
            QVERIFY(!view.searchItems().isEmpty());
        }
    }

    // A search left lets the records it searched go: a library loaded anew
    // afterwards holds only its own records.
    void musicSearchLeftLetsItsRecordsGo()
    {
        for (int i = 0; i < 200; ++i)
            f.add(QStringLiteral("Session %1").arg(i), FILE_MUSIC);
        // Makes the records anew with each call. The second load therefore brings other objects
        // for the same songs, and the old ones can go.
        const auto music = [] {
            const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
            return LibraryAtStart::shares(QVector<LibraryItemPtr>(library.begin(), library.end())).music;
        };
        MusicWd view;
        view.setLibraryRecords(music());
        auto *edit = view.findChild<QLineEdit *>(QStringLiteral("music_searchEdit"));
        // Searched and then emptied, so that matches were made and left; a reference kept from
        // them would hold the old records.
        edit->setText(QStringLiteral("session"));
        edit->setText(QString());
        // Far beyond any row of either list.
        const QWeakPointer<LibraryItem> searched = view.libraryItems().at(150).toWeakRef();
        view.setLibraryRecords(music());
        settleDeletions();
        QVERIFY(searched.isNull());
    }

    // The list scrolled down, then a longer text whose first matches the
    // rows at the top show already: those rows stay and show their new
    // numbers.
    void musicSearchKeepsRowsOfAScrolledList()
    {
        QList<LibraryItemPtr> songs;
        for (int i = 0; i < 34; ++i) {
            LibraryItemPtr record(new LibraryItem);
            record->fileId = 6000 - i;
            record->medialocation = FILE_MUSIC;
            // The four newest match "se" but not "ses". The 30 others match both, so the first
            // match of the longer text is songs.at(4).
            record->title = QString::fromLatin1(i < 4 ? "se plain %1" : "session %1").arg(i);
            songs << record;
        }
        MusicWd typed;
        typed.loadDbLibraryItemVec(songs);
        auto *edit = typed.findChild<QLineEdit *>(QStringLiteral("music_searchEdit"));
        auto *found = typed.findChild<DownloadBaseListWidget *>(QStringLiteral("music_search_tab"));
        edit->setText(QStringLiteral("se"));
        // Four steps down bring just that record to the top row, with the number 05.
        for (int step = 0; step < 4; ++step)
            emit found->sScrollBarMax();
        QCOMPARE(DownloadedRows::fileIdOfRow(found, 0), songs.at(4)->fileId);
        QCOMPARE(numberOf(found, 0), QStringLiteral("05"));
        QPointer<QWidget> first = found->itemWidget(found->item(0));

        edit->setText(QStringLiteral("ses"));
        MusicWd fresh;
        fresh.loadDbLibraryItemVec(songs);
        fresh.findChild<QLineEdit *>(QStringLiteral("music_searchEdit"))->setText(QStringLiteral("ses"));
        QCOMPARE(shownRows(found), shownRows(fresh.findChild<QListWidget *>(QStringLiteral("music_search_tab"))));
        // The same row and record as before, but first among the new matches, so the number has to
        // be written again although the widget is kept.
        QCOMPARE(numberOf(found, 0), QStringLiteral("01"));
        // Kept, not made again.
        QCOMPARE(found->itemWidget(found->item(0)), first.data());
    }

    // Records without a title: listed, never matched, no crash.
    void recordsWithoutTitles_data() { tabs_data(); }
    void recordsWithoutTitles()
    {
        QFETCH(bool, music);
        QList<LibraryItemPtr> records;
        for (int i = 0; i < 3; ++i) {
            LibraryItemPtr record(new LibraryItem);
            record->fileId = 900 - i;
            record->medialocation = music ? FILE_MUSIC : FILE_VIDEO;
            // A null text, an empty one and a real title: the first two are different values in
            // Qt, and neither may upset the search.
            record->title = i == 0 ? QString() : i == 1 ? QStringLiteral("") : QStringLiteral("Named");
            records << record;
        }
        std::unique_ptr<QWidget> view(music ? static_cast<QWidget *>(new MusicWd) : new VideoWd);
        if (music)
            static_cast<MusicWd *>(view.get())->loadDbLibraryItemVec(records);
        else
            static_cast<VideoWd *>(view.get())->loadDbLibraryItemVec(records);
        auto *edit = view->findChild<QLineEdit *>(QLatin1String(music ? "music_searchEdit" : "video_searchEdit"));
        auto *found = view->findChild<QListWidget *>(QLatin1String(music ? "music_search_tab" : "video_search_tab"));
        QCOMPARE(rowIds(view->findChild<QListWidget *>(QLatin1String(music ? "music_tab" : "video_tab"))),
                 (QList<int>{900, 899, 898}));
        // Matches "Named" alone; the untitled records stay out, although all three are listed.
        edit->setText(QStringLiteral("a"));
        QCOMPARE(rowIds(found), QList<int>{898});
        // The space is a search text like any other and is not trimmed to an empty one, which
        // would end the search.
        edit->setText(QStringLiteral(" "));
        QCOMPARE(found->count(), 0);
        QVERIFY(!view->findChild<QLabel *>(QStringLiteral("notFoundLabel"))->isHidden());
    }

    void searchWindowSlides_data() { tabs_data(); }
    void searchWindowSlides()
    {
        QFETCH(bool, music);
        music ? searchWindowSlides<MusicTab>() : searchWindowSlides<VideoTab>();
    }

    void searchFollowsTheRecordsWhileShown_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<QStringList>("steps");
        // "song" finds 30 records here, so 15 steps reach the end of the matches and the longer
        // runs of > and < go on past it. In the last sequence "-0" also comes while nothing is
        // found.
        const QList<QPair<const char *, QStringList>> sequences{
            {"arrivals, scrolled to both ends",
             {"song", "+Song arrived", ">>>>>>>>>>>>>>>>>>>>>>>>>", "+Song late", "<<<<<<<<<<<<<<<<<<<<<<<<<", "son"}},
            {"matches leaving in the window and beyond it, scrolled",
             {"song", "-0", "-3", "-20", ">>>>>>>>>>>>>>>>>>>>", "-14", "<<<<<", "son"}},
            {"records that do not match leaving, scrolled", {"song 1", "~0", "~9", ">>>", "~30", "<", "song"}},
            {"arrival and removal, then narrowed and widened",
             {"song", "+Song new", "-2", ">>", "song 2", "+Song 2 new", "-0", ">", "s", "song"}},
            {"cleared between", {"song", "-1", "", "+Song late", "-0", "song", ">>>>", "-5"}},
            {"nothing found, then records come and go",
             {"zz", "+zz arrived", "~0", "zz", "-0", "z", "song 3", "-0", "-0", "-0"}},
        };
        for (bool music : {true, false}) {
            for (const auto &sequence : sequences)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(music ? "music" : "video", sequence.first)))
                    << music << sequence.second;
        }
    }
    void searchFollowsTheRecordsWhileShown()
    {
        QFETCH(bool, music);
        QFETCH(QStringList, steps);
        music ? searchFollowsTheRecordsWhileShown<MusicTab>(steps) : searchFollowsTheRecordsWhileShown<VideoTab>(steps);
    }

    void removals_data() { tabs_data(); }
    void removals()
    {
        QFETCH(bool, music);
        music ? removals<MusicTab>() : removals<VideoTab>();
    }

    void invariants_data() { tabs_data(); }
    void invariants()
    {
        QFETCH(bool, music);
        music ? invariants<MusicTab>() : invariants<VideoTab>();
    }

    void deleteAll_data() { tabs_data(); }
    void deleteAll()
    {
        QFETCH(bool, music);
        music ? deleteAll<MusicTab>() : deleteAll<VideoTab>();
    }

    void panelsAreCentred_data() { tabs_data(); }
    void panelsAreCentred()
    {
        QFETCH(bool, music);
        music ? panelsAreCentred<MusicTab>() : panelsAreCentred<VideoTab>();
    }

    void playingASong()
    {
        const int id = f.add(QStringLiteral("Song"), FILE_MUSIC);
        Tab<MusicTab> tab;
        tab.load();
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QSignalSpy current(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        // Sends the row's own signal, the way its play button reaches the tab.
        QVERIFY(QMetaObject::invokeMethod(tab.row(0), "sPlayItem", Q_ARG(int, id)));
        // The play is reported to page 1 and exactly once; the script is compared whole.
        QCOMPARE(m_scripts, QStringList{QStringLiteral("1: window.gtagClientEvent('play_video', 'play', 'surface')")});
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).toInt(), id);
        QCOMPARE(states.first().at(1).value<FILE_STATE>(), FILE_STATE_SEEN);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().at(0).toInt(), id);
        QCOMPARE(Playlist::Instance()->getCategoryItems(1).size(), 1);
        QVERIFY(!f.model->getLibraryItemPtr(id, false)->isNewFile());
        // A song goes to the play queue and is not handed to another program, which is what
        // happens with a video.
        QVERIFY(f.opened.urls.isEmpty());
        // The row re-reads its mark.
        QCOMPARE(tab.row(0)->findChild<QLabel *>(QStringLiteral("downloadedIndex"))->styleSheet(), QString());
    }

    void playingAVideoOpensItsFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << "clips/a.mp4";
        // # and ? would cut a URL that was put together as text, and %25 would be decoded to a
        // single %. The path comes back unchanged only if the URL was made from it as a local
        // file.
        QTest::newRow("# ? and %") << "clips #2/a #1? 100%25.mp4";
    }

    void playingAVideoOpensItsFile()
    {
        QFETCH(QString, relative);
        const int id = f.add(QStringLiteral("Clip"), FILE_VIDEO, relative);
        Tab<VideoTab> tab;
        tab.load();
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QVERIFY(QMetaObject::invokeMethod(tab.row(0), "sPlayItem", Q_ARG(int, id)));
        QCOMPARE(f.opened.urls.size(), 1);
        QCOMPARE(f.opened.urls.first().toLocalFile(), f.save + relative);
        // Unlike with a song, playing from the row sends no state signal, although the record is
        // marked seen.
        QCOMPARE(states.count(), 0);
        QCOMPARE(m_scripts.size(), 1);
        QVERIFY(!f.model->getLibraryItemPtr(id, false)->isNewFile());

        // The slot nothing connects announces the play as well.
        tab.view->onPlayVideo(id);
        // Called directly, the slot opens the file a second time and also sends the state, hence
        // one signal in total.
        QCOMPARE(f.opened.urls.size(), 2);
        QCOMPARE(states.count(), 1);
    }

    void rowActions_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("action");
        for (const char *action : {"location", "copy", "link", "right"}) {
            QTest::newRow(qPrintable(QStringLiteral("music %1").arg(action))) << true << action;
            QTest::newRow(qPrintable(QStringLiteral("video %1").arg(action))) << false << action;
        }
    }

    void rowActions()
    {
        QFETCH(bool, music);
        QFETCH(QString, action);
        const int kind = music ? FILE_MUSIC : FILE_VIDEO;
        // arg() fills the lowest-numbered mark, the %1 at the end, and leaves %41 as it is. The
        // name thus keeps a sequence that a URL would decode to a letter, next to the # in the
        // folder's name.
        const int id = f.add(QStringLiteral("Song"), kind, QStringLiteral("a #1/b %41.%1").arg(music ? "mp3" : "mp4"));
        std::unique_ptr<QWidget> view;
        if (music) {
            Tab<MusicTab> tab;
            tab.load();
            // The Tab object ends with this block; moving the view out keeps it for the checks
            // common to both tabs.
            view = std::move(tab.owned);
        } else {
            Tab<VideoTab> tab;
            tab.load();
            view = std::move(tab.owned);
        }
        auto *list = view->findChild<QListWidget *>(QLatin1String(music ? "music_tab" : "video_tab"));
        QWidget *row = list->itemWidget(list->item(0));
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QSignalSpy browsed(f.model, &DataManage::sViewSourceLink);
        // A known text, so that it can be seen that the other three actions leave the clipboard
        // alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QByteArray signal = action == "location" ? "sOpenFileLocation"
                                  : action == "copy"   ? "sCopyLink"
                                  : action == "link"   ? "sOpenLinkInBrowser"
                                                       : "sRightClickedItem";
        QVERIFY(QMetaObject::invokeMethod(row, signal.constData(), Q_ARG(int, id)));
        // Whatever the action, dealing with a record takes its new mark away.
        QVERIFY(!f.model->getLibraryItemPtr(id, false)->isNewFile());
        if (action == "location") {
            QCOMPARE(f.opened.urls.size(), 1);
            // The folder of the file is opened, not the file itself.
            QCOMPARE(f.opened.urls.first().toLocalFile(), f.save + QStringLiteral("a #1"));
        } else {
            QVERIFY(f.opened.urls.isEmpty());
        }
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 action == "copy" ? f.model->getLibraryItemPtr(id, false)->sourceUrl : QStringLiteral("before"));
        QCOMPARE(browsed.count(), action == "link" ? 1 : 0);
        // The mark is cleared in each case, but the state is announced as a signal only when the
        // link is opened.
        QCOMPARE(states.count(), action == "link" ? 1 : 0);
    }

    void goneRecordDoesNothing_data() { tabs_data(); }
    void goneRecordDoesNothing()
    {
        QFETCH(bool, music);
        const int id = f.add(QStringLiteral("Gone"), music ? FILE_MUSIC : FILE_VIDEO);
        const int other = f.add(QStringLiteral("Other"), music ? FILE_MUSIC : FILE_VIDEO);
        std::unique_ptr<QWidget> view(music ? static_cast<QWidget *>(new MusicWd) : new VideoWd);
        if (music)
            static_cast<MusicWd *>(view.get())->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
        else
            static_cast<VideoWd *>(view.get())->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
        // Removed from the database directly, so neither the model nor the tab is told and the row
        // of a record that is gone stays on show.
        Database::Instance()->libraryRemoveFile(id);
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QSignalSpy removed(f.model, &DataManage::sRemoveLibraryItem);
        // The signal is given as text because view is a plain QWidget here and either tab class
        // may be behind it.
        QSignalSpy seen(view.get(), SIGNAL(sNotNewFile(LibraryItem *)));
        QSignalSpy current(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Called by name for the same reason. QVERIFY checks that the slot exists, so a renamed
        // one does not pass as doing nothing.
        for (const char *slot : {"onPlayItem", "onCopyLink", "onOpenFileLocation", "onOpenLinkInBrowser",
                                 "onClickedItem", "onRightClickedItem", "onOperateWdRemoveItem"})
            QVERIFY(QMetaObject::invokeMethod(view.get(), slot, Q_ARG(int, id)));
        QVERIFY(f.opened.urls.isEmpty());
        QVERIFY(m_scripts.isEmpty());
        QCOMPARE(states.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(seen.count(), 0);
        QCOMPARE(current.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // Even the removal did nothing: both rows are still there.
        QCOMPARE(view->findChild<QListWidget *>(QLatin1String(music ? "music_tab" : "video_tab"))->count(), 2);
        QVERIFY(f.present(other));
    }

    void clickClearsTheNewMarkInBothTabs_data() { tabs_data(); }
    void clickClearsTheNewMarkInBothTabs()
    {
        QFETCH(bool, music);
        const int kind = music ? FILE_MUSIC : FILE_VIDEO;
        const int id = f.add(QStringLiteral("Clicked"), kind);
        const int untouched = f.add(QStringLiteral("Untouched"), kind);
        DownloadedMainWd container;
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));
        QWidget *view = music ? static_cast<QWidget *>(container.musicPage()) : container.videoPage();
        auto *list = view->findChild<QListWidget *>(QLatin1String(music ? "music_tab" : "video_tab"));
        auto *all = container.allPage()->findChild<QListWidget *>(QStringLiteral("downloaded_tab"));
        // Reads the style of a row's index label: not empty while the record is new, empty once it
        // is seen.
        const auto mark = [](QListWidget *in, int row) {
            return in->itemWidget(in->item(row))->findChild<QLabel *>(QStringLiteral("downloadedIndex"))->styleSheet();
        };
        QCOMPARE(rowIds(list), (QList<int>{untouched, id}));
        QVERIFY(!mark(list, 1).isEmpty());
        QVERIFY(!mark(all, 1).isEmpty());
        // Row 1 is the older record. A real click is sent to the row here, not its signal, so the
        // way from the mouse to both pages is covered.
        QTest::mouseClick(list->itemWidget(list->item(1)), Qt::LeftButton, {}, QPoint(300, 50));
        QVERIFY(mark(list, 1).isEmpty());
        // The page with all kinds has its own widget for this record and has to follow, although
        // the click went to the other page.
        QVERIFY(mark(all, 1).isEmpty());
        QVERIFY(!mark(list, 0).isEmpty());
        QVERIFY(!mark(all, 0).isEmpty());
        QCOMPARE(f.model->getLibraryItemPtr(id, false)->state, int(FILE_STATE_SEEN));
    }

    void addingASongTwice()
    {
        const int id = f.add(QStringLiteral("Song"), FILE_MUSIC);
        Tab<MusicTab> tab;
        tab.load();
        // The end point checked below depends on the tab's size, so the size is set before the
        // first song is added.
        tab.view->resize(825, 390);
        QVERIFY(!tab.view->findChild<BallWd *>());
        QVERIFY(QMetaObject::invokeMethod(tab.row(0), "onAddPlaylist"));
        auto *ball = tab.view->findChild<BallWd *>();
        QVERIFY(ball);
        QCOMPARE(ball->geometryAnimation()->state(), QAbstractAnimation::Running);
        QCOMPARE(ball->parentWidget(), static_cast<QWidget *>(tab.view));
        // Towards the play queue's button below the tab's right end.
        QCOMPARE(ball->geometryAnimation()->endValue().toRect().topLeft(), QPoint(825 - 51, 390 + 29));

        {
            // Hidden tab: no toast.
            TestSupport::ModalAnswerer hidden;
            // The song is queued already, so this would bring the toast if the tab were on show.
            QVERIFY(QMetaObject::invokeMethod(tab.row(0), "onAddPlaylist"));
            QTest::qWait(30);
            QVERIFY(hidden.seen.isEmpty());
        }
        tab.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.view));
        TestSupport::ModalAnswerer shown;
        QVERIFY(QMetaObject::invokeMethod(tab.row(0), "onAddPlaylist"));
        QCOMPARE(shown.seen, QStringList{QStringLiteral("AutoCloseMessageBox")});
        QCOMPARE(shown.texts, QStringList{QStringLiteral("This song is already in your playlist.")});
        // The repeated requests start no further ball and add no second entry to the queue.
        QCOMPARE(tab.view->findChildren<BallWd *>().size(), 1);
        QCOMPARE(Playlist::Instance()->getCategoryItems(1).size(), 1);
        QCOMPARE(Playlist::Instance()->getCategoryItems(1).first()->fileId, id);
    }

    void playingPositionSelectsItsRow()
    {
        const QList<int> ids = f.addMany(20, FILE_MUSIC, QStringLiteral("Song"));
        Tab<MusicTab> tab;
        tab.load();
        // Song 18 is beyond the window of 15 rows. The list does not move to it, and no row is
        // selected in its place.
        emit f.model->sPlayMusic(newest(ids, 18, 18).first());
        QCOMPARE(tab.list()->currentRow(), -1);
        emit f.model->sPlayMusic(newest(ids, 3, 3).first());
        // The third newest is in the third row, so it can be selected without moving the list.
        QCOMPARE(tab.list()->currentRow(), 2);
        QCOMPARE(tab.list()->verticalScrollBar()->value(), 0);
    }

    void playAllQueuesEverySong()
    {
        const QList<int> songs = f.addMany(3, FILE_MUSIC, QStringLiteral("Song"));
        f.add(QStringLiteral("Clip"), FILE_VIDEO);
        Tab<MusicTab> tab;
        tab.load();
        // The search narrows the list on show, but Play All goes by the records of the tab, not by
        // the matches.
        tab.edit()->setText(QStringLiteral("Song 2"));
        QSignalSpy current(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        QMetaObject::invokeMethod(tab.child(QStringLiteral("music_playallBtn")), "click");
        QList<int> queued;
        for (const PlaylistItemPtr &entry : Playlist::Instance()->getCategoryItems(1))
            queued << entry->fileId;
        // Queued in the order of the tab, newest first, and playing starts with the first of them.
        // The clip is not among them.
        QCOMPARE(queued, newest(songs, 1, 3));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().at(0).toInt(), newest(songs, 1, 1).first());
    }

    void openFolderOpensTheSaveFolder_data() { tabs_data(); }
    void openFolderOpensTheSaveFolder()
    {
        QFETCH(bool, music);
        f.add(QStringLiteral("Song"), music ? FILE_MUSIC : FILE_VIDEO);
        std::unique_ptr<QWidget> view(music ? static_cast<QWidget *>(new MusicWd) : new VideoWd);
        QVERIFY(QMetaObject::invokeMethod(view.get(), "onOpenfolderClicked"));
        QCOMPARE(f.opened.urls.size(), 1);
        // Compared as directories, so that a separator at the end makes no difference.
        QCOMPARE(QDir(f.opened.urls.first().toLocalFile()), QDir(f.save));
    }

    void languageChangeSizesPlayAll()
    {
        Tab<MusicTab> tab;
        tab.load();
        QSignalSpy counts(tab.view, &MusicWd::sUpdateTableWidgetCount);
        auto *playAll = tab.template child<QPushButton>(QStringLiteral("music_playallBtn"));
        // Marks the texts of the class MusicWd with "[tr] ", which shows that they are looked up
        // again, and makes them longer at the same time.
        WidgetTestHelpers::MarkingTranslator marking("MusicWd");
        QCoreApplication::installTranslator(&marking);
        // The tab renews its texts on this notice; installing the translator alone is not what is
        // tested.
        LinkTranslatorManage::Instance()->notify();
        QCOMPARE(playAll->text(), QStringLiteral("[tr] Play All"));
        QCOMPARE(tab.edit()->placeholderText(), QStringLiteral("[tr] Find local files"));
        QVERIFY(tab.child(QStringLiteral("music_emptyallBtn"))->toolTip().contains(QStringLiteral("[tr] Delete All")));
        QVERIFY(tab.child(QStringLiteral("music_openfolderBtn"))->toolTip().contains(QStringLiteral("[tr] Open File Location")));
        const int marked = format_text_width(playAll->text(), playAll->font());
        // From 69 pixels on the button is the text's width plus 40, below that it is 96 wide. This
        // check and the one after the translator is removed make sure that each of the two cases
        // is really met.
        QVERIFY(marked >= 69);
        QCOMPARE(playAll->width(), marked + 40);
        // The change of language also makes the tab send its count again, once, so that whoever
        // shows it can renew its own text.
        QCOMPARE(counts.count(), 1);

        QCoreApplication::removeTranslator(&marking);
        LinkTranslatorManage::Instance()->notify();
        QCOMPARE(playAll->text(), QStringLiteral("Play All"));
        QVERIFY(format_text_width(playAll->text(), playAll->font()) < 69);
        QCOMPARE(playAll->width(), 96);
    }
};

SONGVANE_TEST_MAIN(TestMusicVideoViews)
#include "tst_musicvideoviews.moc"
