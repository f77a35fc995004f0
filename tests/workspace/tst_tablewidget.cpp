/*
 * Checks a song table against the shared record store that feeds it: which rows get built, what
 * their cells show and paint, and what clicks, menu entries, scrolling and drops lead to. Most
 * tests copy a few imported template records into the store, let a TableWidget build its rows from
 * there, act on it or on its inner QTableWidget, and compare cells, signals and store. The store
 * outlives the single test, so it is emptied after each one, and match requests go to a local
 * server set up before the first test. Rows, state cells and covers may arrive in later turns of
 * the event loop, so many checks wait instead of comparing at once.
 */
#include "core/Endpoints.h"
#include "core/Formatting.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "tests/workspace/FileTableRecords.h"
#include "widgets/StdLabel.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/FileTableMetrics.h"
#include "workspace/ListWidgetMenu.h"
#include "workspace/StateItemWidget.h"
#include "workspace/TableHeader.h"
#include "workspace/TableTextDelegate.h"
#include "workspace/TableTitleDelegate.h"
#include "workspace/TableWidget.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace FileTableMetrics;

// QTest columns and QFETCH carry their values in QVariants, which needs the enum declared as a
// metatype. The event pointer below is declared for its registration in initTestCase().
Q_DECLARE_METATYPE(ID3_MATCHSA_STATE)
Q_DECLARE_METATYPE(QDropEvent *)

namespace {
// Request path under which the test server counts the match requests sent by a retry.
const QString kSongsMatch = QStringLiteral("/lyrics/songsMatch");

// The table keeps its rows in an inner QTableWidget; findChild() returns the first one below it.
// The callers use the result without a null check, so the inner view has to exist as soon as the
// table is constructed.
QTableWidget *viewOf(TableWidget &table)
{
    return table.findChild<QTableWidget *>();
}

// The row's state cell as the user sees it: the row is scrolled into view
// first (rows far from the view have no cell widget).
StateItemWidget *stateCell(TableWidget &table, int row)
{
    QTableWidget *view = viewOf(table);
    // Moves the scroll position as a side effect, and the cell is read right after it without a
    // turn of the event loop. The table therefore has to supply the widget while the scroll bar
    // changes. Tests that must not disturb the view call cellWidget() themselves.
    view->scrollTo(view->model()->index(row, 5));
    return qobject_cast<StateItemWidget *>(view->cellWidget(row, 5));
}

// Finds the icon by its type, whether it is visible or not, so it also works while the cell shows
// its movie.
StdLabel *iconOf(StateItemWidget *cell)
{
    return cell->findChild<StdLabel *>();
}

QLabel *movieLabelOf(StateItemWidget *cell)
{
    // Told apart from other labels by having a QMovie set, not by visibility, so the label is
    // found in a cell that is not matching too. Null if no label carries a movie.
    for (QLabel *label : cell->findChildren<QLabel *>()) {
        if (label->movie())
            return label;
    }
    return nullptr;
}

// The first and the last row the viewport shows.
QPair<int, int> rowsInView(TableWidget &table)
{
    QTableWidget *view = viewOf(table);
    // rowAt() gives -1 where no row lies. With 3 rows in a tall viewport the bottom pixel hits
    // nothing, so the last row, 2, is taken instead. An empty table yields -1 for both ends.
    const int last = view->rowAt(view->viewport()->height() - 1);
    return {view->rowAt(0), last >= 0 ? last : view->rowCount() - 1};
}

// In viewport coordinates, the ones mouse events and onPopupMenu() are given here. The row has to
// be scrolled into view for a click at this point to land on it.
QPoint cellCentre(TableWidget &table, int row, int column)
{
    QTableWidget *view = viewOf(table);
    return view->visualRect(view->model()->index(row, column)).center();
}

ListWidgetMenu *openMenuAt(TableWidget &table, int row)
{
    // Calls the slot directly, so no mouse press changes the current row or the selection first.
    // The menu is then looked up as a child of the table; as findChild() returns the first match,
    // a menu opened earlier has to be deleted before the next one is asked for. Null if no menu
    // was opened.
    table.onPopupMenu(cellCentre(table, row, 1));
    return table.findChild<ListWidgetMenu *>();
}

QPushButton *menuEntry(ListWidgetMenu *menu, const QString &text)
{
    // The text must match exactly, so rewording a menu entry makes this return null and breaks the
    // tests that click it.
    for (QPushButton *button : menu->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A cell painted by `delegate` into an image of the cell's size, text drawn
// without anti-aliasing so that glyph pixels carry the pen colour exactly.
QImage paintCell(const QStyledItemDelegate &delegate, const QModelIndex &index, QSize size, bool selected)
{
    QImage image(size, QImage::Format_ARGB32);
    // A pixel the delegate leaves unpainted stays magenta and so fails the comparison with the
    // expected background.
    image.fill(Qt::magenta);
    QStyleOptionViewItem option;
    // The cell starts at the origin, so positions computed from the option's rectangle are also
    // pixel positions in the image.
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.font.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

// One pixel of exactly this colour is enough; a blended shade near it does not count. Callers cut
// the image down first when the colour must lie in a certain part of the cell.
bool containsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}
} // namespace

// Catches the desktop's file opening.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Keeps only the pointer: the caller's list has to outlive the catcher.
    explicit UrlCatcher(QList<QUrl> *urls)
        : m_urls(urls)
    {
    }
public slots:
    // QDesktopServices invokes this by its name, given as a string in openFileLocation(), so it
    // has to remain a slot taking one QUrl, and renaming it means changing that string as well.
    void handleUrl(const QUrl &url) { m_urls->append(url); }

private:
    QList<QUrl> *m_urls;
};

// The file table as the workspace drives it: rows built from the real match
// store with records of imported audio files, clicks, the row menu, column
// widths, the match-state cells, the painted cells and drops.
class TestTableWidget : public QObject
{
    Q_OBJECT

private:
    // Holds the imported songs and the cover files written by tests; it is deleted with its
    // contents when the test object goes.
    QTemporaryDir m_dir;
    QList<ID3Info *> m_imported; // templates; the store gets copies
    // Only ever counted up, so records made from it have ids that are unique across the tests and
    // ascend in the order of creation. Tests that need fixed ids choose their own, such as 100 or
    // 20000.
    int m_nextId = 1000;
    std::unique_ptr<TestHttpServer> m_server;

    ID3DataManage *store() const { return ID3DataManage::instance(); }

    // `count` stored copies of the imported records, numbered 1, 2, ...
    QList<ID3Info *> storeRecords(int count)
    {
        QList<ID3Info *> records;
        for (int i = 0; i < count; ++i) {
            // The templates are used in turn: with 3 of them, a count of 5 takes templates 0, 1,
            // 2, 0, 1 with orders 1 to 5 and consecutive ids.
            ID3Info *record = FileTableRecords::copyOf(*m_imported[i % m_imported.size()], m_nextId++, i + 1);
            // The store holds this very object, not another copy, so a test can change a returned
            // record in place and the table reads the change from the store.
            store()->insertID3Item(record);
            records << record;
        }
        return records;
    }

    // A table of `count` rows, shown.
    std::unique_ptr<TableWidget> tableWith(int count, QList<ID3Info *> *records = nullptr)
    {
        const QList<ID3Info *> stored = storeRecords(count);
        if (records)
            *records = stored;
        auto table = std::make_unique<TableWidget>();
        table->resize(900, 400);
        // Only the first TableWidget::kRowsPerTurn rows exist when this returns. Callers asking
        // for a long table wait until isBuildingRows() is false before they touch later rows.
        table->addAllItemWidget();
        table->show();
        return table;
    }

    // Order numbers as the rows carry them in column 0, from top to bottom. Compared with
    // storeOrders() after a removal, to see that table and store were renumbered alike.
    QList<int> tableOrders(TableWidget &table)
    {
        QList<int> orders;
        QTableWidget *view = viewOf(table);
        for (int row = 0; row < view->rowCount(); ++row)
            orders << view->item(row, 0)->data(OrderRole).toInt();
        return orders;
    }

    // Order numbers as the records carry them, in the sequence in which the store's map is walked.
    QList<int> storeOrders()
    {
        QList<int> orders;
        for (const ID3Info *record : store()->getID3Map())
            orders << record->order;
        return orders;
    }

    // Every row the viewport shows holds its record's texts, in ascending
    // id, and a state cell in its place that shows what a cell made afresh
    // for the record shows; state cell widgets exist only near the view.
    void verifyRowsInView(TableWidget &table)
    {
        QTableWidget *view = viewOf(table);
        QCoreApplication::processEvents(); // the view's pending layout
        // processEvents() does not reliably carry out deleteLater() calls. Without this, state
        // cells already given up would still be children of the viewport and be counted at the
        // end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QPair<int, int> shown = rowsInView(table);
        // Fails for a table without rows, where the loop below would otherwise have nothing
        // sensible to check.
        QVERIFY(shown.first >= 0);
        int previousId = -1;
        for (int row = shown.first; row <= shown.second; ++row) {
            const QTableWidgetItem *title = view->item(row, 0);
            QVERIFY(title);
            const int id = title->data(IdRole).toInt();
            QVERIFY(id > previousId);
            previousId = id;
            // The id in the row is the link to the store; the other texts are compared with the
            // record found by it, so a row showing a neighbour's data fails.
            ID3Info *record = store()->getID3Item(id);
            QVERIFY(record);
            QCOMPARE(title->text(), record->title);
            QCOMPARE(title->data(OrderRole).toInt(), record->order);
            QCOMPARE(view->item(row, 1)->text(), record->duration);
            QCOMPARE(view->item(row, 2)->text(), record->artist);

            // Read directly and not through stateCell(), which would scroll and could bring about
            // the very widget whose existence is checked.
            auto *cell = qobject_cast<StateItemWidget *>(view->cellWidget(row, 5));
            QVERIFY2(cell, qPrintable(QStringLiteral("row %1").arg(row)));
            QVERIFY(cell->isVisible());
            // The cell's geometry is in viewport coordinates, like visualRect(). A widget left at
            // its old place after scrolling or after a removal has its centre outside the row's
            // rectangle.
            QVERIFY(view->visualRect(view->model()->index(row, 5)).contains(cell->geometry().center()));
            StateItemWidget fresh;
            // The state from the lyrics path goes in first and setID3() puts the record's own
            // state over it. The order matters for states the cell does not know, where the first
            // picture remains.
            fresh.setCurrentState(record->lyricsPath.isEmpty() ? StateMissing : StateMatched);
            fresh.setID3(record);
            QCOMPARE(cell->currentState(), fresh.currentState());
            QCOMPARE(cell->isChecked(), false);
            // The fresh cell is never shown, so isVisible() would be false for all its children.
            // isVisibleTo() asks instead whether the label would appear once its cell does.
            QCOMPARE(iconOf(cell)->isVisibleTo(cell), iconOf(&fresh)->isVisibleTo(&fresh));
            QCOMPARE(movieLabelOf(cell)->isVisibleTo(cell), movieLabelOf(&fresh)->isVisibleTo(&fresh));
            // While the movie shows, the icon is hidden and whatever picture it still holds is of
            // no interest.
            if (iconOf(cell)->isVisibleTo(cell)) {
                QCOMPARE(WidgetTestHelpers::shownImage(iconOf(cell)), WidgetTestHelpers::shownImage(iconOf(&fresh)));
                QCOMPARE(iconOf(cell)->toolTip(), iconOf(&fresh)->toolTip());
            }
        }
        const int cells = view->viewport()->findChildren<StateItemWidget *>().size();
        // The rows in view plus kCellKeepRows above and as many below. With rows 10 to 21 in view
        // that allows 12 + 2 * kCellKeepRows widgets, however long the table is.
        QVERIFY2(cells <= shown.second - shown.first + 1 + 2 * TableWidget::kCellKeepRows,
                 qPrintable(QStringLiteral("%1 state cell widgets for %2 rows").arg(cells).arg(view->rowCount())));
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy records signal arguments as QVariants and needs the pointer type known at run
        // time; drops() spies on the signal for dropped files.
        qRegisterMetaType<QDropEvent *>();
        QVERIFY(m_dir.isValid());
        m_imported = FileTableRecords::importSongs(m_dir.path(), 3);
        QCOMPARE(m_imported.size(), 3);
        // Copies of the first template serve the cover test, which waits for a picture to be read
        // from this path and would time out without one.
        QVERIFY(!m_imported.first()->localCover.isEmpty());
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen(true));
        // Has to happen before a test triggers a retry, so that the match request reaches the
        // local server, where it is counted.
        Endpoints::setAllOrigins(m_server->url());
    }

    // The templates are never put into the store, so clearing the store does not free them.
    void cleanupTestCase() { qDeleteAll(m_imported); }

    // QTest runs this after each test function and after each of its data rows. Tests count on an
    // empty store, for example when they compare table rows or the store's size with fixed
    // numbers.
    void cleanup()
    {
        store()->clearAll();
        QTest::qWait(20); // deferred deletions and tasks in flight
    }

    // Rows stand in ascending id with the record's fields and roles in
    // column 0, whatever order the records entered the store in.
    void rowsFollowTheStore()
    {
        QList<ID3Info *> records;
        // The list ends up with ids 102, 100, 101. In ascending id, records[1] is row 0,
        // records[2] is row 1 and records[0] is row 2, which is how the states set below map to
        // the rows checked at the end.
        for (int i : {2, 0, 1}) {
            ID3Info *record = FileTableRecords::copyOf(*m_imported[i], 100 + i, i + 1);
            records << record;
        }
        records[1]->lyricsPath = m_dir.filePath(QStringLiteral("song1.lrc"));
        records[1]->state = StateHandled;
        records[2]->state = StateFailed;
        TableWidget table;
        // Puts the records into the store only; rows come from addAllItemWidget().
        for (ID3Info *record : records)
            table.addItemWidget(record);
        QCOMPARE(table.tableCount(), 0); // no row before addAllItemWidget
        table.addAllItemWidget();
        QCOMPARE(table.tableCount(), 3);
        QTableWidget *view = viewOf(table);
        for (int row = 0; row < 3; ++row) {
            // The template stands in for the stored copy: apart from id and order, which are
            // checked by number, the fields compared here are the same in both.
            const ID3Info *record = m_imported[row];
            const QTableWidgetItem *title = view->item(row, 0);
            QCOMPARE(title->text(), record->title);
            QCOMPARE(title->data(OrderRole).toInt(), row + 1);
            QCOMPARE(title->data(CoverRole).toString(), record->localCover);
            QCOMPARE(title->data(IdRole).toInt(), 100 + row);
            QCOMPARE(title->data(PathRole).toString(), record->path);
            QCOMPARE(view->item(row, 1)->text(), record->duration);
            QCOMPARE(view->item(row, 2)->text(), record->artist);
            QCOMPARE(view->item(row, 3)->text(), record->album);
            QCOMPARE(view->item(row, 4)->text(), record->genre);
            // Column 5 is left out of the texts because the state widget sits there; column 6 only
            // has to hold an item.
            QVERIFY(view->item(row, 6));
        }
        QCOMPARE(view->horizontalHeaderItem(0)->text(), QStringLiteral("Title"));
        QCOMPARE(view->horizontalHeaderItem(5)->text(), QStringLiteral("Lyrics"));
        QCOMPARE(stateCell(table, 0)->currentState(), StateHandled);
        QCOMPARE(stateCell(table, 1)->currentState(), StateFailed);
        QCOMPARE(stateCell(table, 2)->currentState(), StateMissing);
    }

    // Many records: the first rows are built at once, the others a few per
    // turn of the event loop, in ascending id. What happens meanwhile
    // reaches the rows built later: a record removed gets no row, "Matching"
    // asked for all rows shows on the later rows of files still missing or
    // failed, unless a report for the record came first.
    void manyRowsAreBuiltAFewPerTurn()
    {
        // Three full turns and a short one of 5 rows, so the records from late - 4 to late are all
        // still without a row when the first turn has ended.
        const int count = 3 * TableWidget::kRowsPerTurn + 5;
        QList<ID3Info *> records = storeRecords(count);
        const int late = count - 1; // built in the last turn
        // Set before any row exists; the rows have to pick these states up from the records when
        // they are built.
        records[late - 1]->state = StateFailed;
        records[late - 2]->state = StateWritten;
        TableWidget table;
        table.resize(900, 400);
        table.show();
        table.addAllItemWidget();
        QCOMPARE(table.tableCount(), TableWidget::kRowsPerTurn);
        QVERIFY(table.isBuildingRows());

        // Taken out of the store behind the table's back while its row is still to come, so the
        // builder must cope with a record that has vanished since the fill began.
        store()->removeID3Item(records[late - 3]->id);
        // Asked for while most rows are missing. Row 0 turns at once; the table has to remember
        // the request for the rows still to be built.
        table.loadingAllID3();
        QCOMPARE(stateCell(table, 0)->currentState(), StateMatching);
        records[late]->state = StateMatched; // its match reported meanwhile
        // The record has no row yet. The call still matters, because it has to exempt this record
        // from the remembered "Matching", which would otherwise cover the report.
        table.updateItemWidget(records[late], false);

        QTRY_VERIFY(!table.isBuildingRows());
        QCOMPARE(table.tableCount(), count - 1);
        QTableWidget *view = viewOf(table);
        int previous = -1;
        for (int row = 0; row < view->rowCount(); ++row) {
            const int id = view->item(row, 0)->data(IdRole).toInt();
            QVERIFY(id > previous);
            QVERIFY(id != records[late - 3]->id);
            previous = id;
        }
        const int last = view->rowCount() - 1;
        QCOMPARE(view->item(last, 0)->data(IdRole).toInt(), records[late]->id);
        QCOMPARE(stateCell(table, last)->currentState(), StateMatched);
        QCOMPARE(stateCell(table, last - 1)->currentState(), StateMatching); // failed
        QCOMPARE(stateCell(table, last - 2)->currentState(), StateWritten);
        // With records[late - 3] gone, the last rows belong to late, late - 1, late - 2 and late -
        // 4. This row is therefore records[late - 4], left at its initial state, missing.
        QCOMPARE(stateCell(table, last - 3)->currentState(), StateMatching); // missing

        // A fresh fill and a clear drop what was still to be built.
        table.addAllItemWidget();
        QCOMPARE(table.tableCount(), TableWidget::kRowsPerTurn);
        table.clearTabel();
        QVERIFY(!table.isBuildingRows());
        // Gives a building turn that was still queued the chance to run; if clearing had not
        // cancelled it, rows would turn up in the emptied table.
        QTest::qWait(20);
        QCOMPARE(table.tableCount(), 0);
    }

    // At any place of a long table, and after a removal there, the rows in
    // view show their records as a view made afresh would; the state cells
    // of the rows far from the view have no widget.
    void rowsInViewShowTheirRecords_data()
    {
        QTest::addColumn<double>("place"); // share of the scroll range
        QTest::newRow("top") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("bottom") << 1.0;
    }

    void rowsInViewShowTheirRecords()
    {
        QFETCH(double, place);
        const int count = 600;
        const QList<ID3Info *> records = storeRecords(count);
        for (int i = 0; i < count; ++i) {
            // States run through 0 to 5. A lyrics path goes to every fourth record, which pairs it
            // with states 0, 4 and 2 (i = 0, 4, 8), and the pattern repeats after 12 rows, so
            // neighbouring rows differ in what their cells show.
            records[i]->state = static_cast<ID3_MATCHSA_STATE>(i % 6);
            if (i % 4 == 0)
                records[i]->lyricsPath = QStringLiteral("/music/%1.lrc").arg(i);
        }
        TableWidget table;
        table.resize(900, 400);
        table.show();
        table.addAllItemWidget();
        // 600 rows take many turns of the event loop, hence more patience than QTRY_VERIFY's
        // default of 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!table.isBuildingRows(), 30000);
        QCOMPARE(table.tableCount(), count);
        QTableWidget *view = viewOf(table);
        QScrollBar *bar = view->verticalScrollBar();
        // The fraction is applied to the bar's maximum, not to the row count, so 1.0 is the true
        // end of the table whatever the viewport's height.
        bar->setValue(qRound(bar->maximum() * place));
        verifyRowsInView(table);
        // A failing QVERIFY inside the helper returns from the helper only. Without this check the
        // test would go on to click in a table already known to be wrong.
        if (QTest::currentTestFailed())
            return;

        // "Remove" on a row in the middle of the view.
        const QPair<int, int> shown = rowsInView(table);
        // With rows 294 to 305 in view this is row 299, so there are visible rows on both sides of
        // the gap.
        const int removed = (shown.first + shown.second) / 2;
        // Read before the click, as afterwards the row number stands for the next record.
        const int removedId = view->item(removed, 0)->data(IdRole).toInt();
        QTest::mouseClick(menuEntry(openMenuAt(table, removed), QStringLiteral("Remove")), Qt::LeftButton);
        QCOMPARE(table.tableCount(), count - 1);
        QVERIFY(!store()->getID3Item(removedId));
        // The rows below the removed one have moved up by one. Their state cells have to move with
        // them, and the row that entered at the bottom edge needs a cell of its own.
        verifyRowsInView(table);
    }

    // What a row's state cell shows stays through the row's leaving the
    // view and coming back: a retry's "Matching", the clicked row's
    // pictures, "Matching" for one row, and the reports and clicks that
    // came while the row was out of view.
    void stateCellsKeepWhatTheyShowAcrossScrolling()
    {
        // Otherwise a request left over from an earlier test could satisfy the wait for this
        // test's retry.
        m_server->clearRequests();
        const int count = 300;
        QList<ID3Info *> records;
        auto table = tableWith(count, &records);
        QTRY_VERIFY_WITH_TIMEOUT(!table->isBuildingRows(), 30000);
        QTableWidget *view = viewOf(*table);
        // A click on the icon starts a retry only for a failed row, so the row is made to fail
        // first.
        records[1]->state = StateFailed;
        table->updateItemWidget(records[1], false);
        QTest::mouseClick(iconOf(stateCell(*table, 1)), Qt::LeftButton);
        QCOMPARE(stateCell(*table, 1)->currentState(), StateMatching);
        QVERIFY(m_server->waitForRequests(kSongsMatch, 1));
        table->selectItemIndex(2);
        // Takes a record id, whereas selectItemIndex() above takes a row number.
        table->loadingIndexID3(records[3]->id);

        view->scrollToBottom();
        for (int row : {1, 2, 3, 5})
            QVERIFY(!view->cellWidget(row, 5)); // given up, far from the view
        // Row 5 has no widget at this moment. The new state must be kept with the row and show up
        // when a widget is made for it again.
        records[5]->state = StateWritten;
        table->updateItemWidget(records[5], false);

        view->scrollToTop();
        QCOMPARE(stateCell(*table, 1)->currentState(), StateMatching);
        QVERIFY(movieLabelOf(stateCell(*table, 1))->isVisible());
        QVERIFY(stateCell(*table, 2)->isChecked());
        QCOMPARE(WidgetTestHelpers::shownImage(iconOf(stateCell(*table, 2))),
                 WidgetTestHelpers::resourceImage(QStringLiteral(":/image/tagsmith/id3_miss_h.png")));
        QCOMPARE(stateCell(*table, 3)->currentState(), StateMatching);
        QCOMPARE(stateCell(*table, 5)->currentState(), StateWritten);
        // Row 4 was not touched and is the control: a cell given to it must not carry over what a
        // neighbour's cell showed.
        QCOMPARE(stateCell(*table, 4)->currentState(), StateMissing);

        // A click on the last row takes the clicked pictures from row 2,
        // which is out of view then.
        view->scrollToBottom();
        table->selectItemIndex(count - 1);
        view->scrollToTop();
        // The clicked mark lives with the table, not with the widget. If only existing widgets
        // were reset, row 2 would come back still marked.
        QVERIFY(!stateCell(*table, 2)->isChecked());
        QCOMPARE(WidgetTestHelpers::shownImage(iconOf(stateCell(*table, 2))),
                 WidgetTestHelpers::resourceImage(QStringLiteral(":/image/tagsmith/id3_miss_n.png")));
        QVERIFY(stateCell(*table, count - 1)->isChecked());
        QTest::qWait(50); // the match's report
    }

    // "Matching" for all rows of a long table: the first rows turn at once,
    // the others a few hundred per turn of the event loop; a row whose
    // record reports before its turn keeps the report.
    void loadingAllMarksAFewHundredRowsPerTurn()
    {
        // One full batch plus 30 rows: rows 0 to kMarksPerTurn - 1 are marked by the call itself,
        // and the last 30 have to wait for the next turn.
        const int count = TableWidget::kMarksPerTurn + 30;
        QList<ID3Info *> records;
        auto table = tableWith(count, &records);
        QTRY_VERIFY_WITH_TIMEOUT(!table->isBuildingRows(), 30000);
        records[count - 1]->state = StateFailed;
        records[count - 2]->state = StateWritten;
        // Both are reported before "Matching" is asked for, so these reports do not protect the
        // rows: the failed one is still marked later, the written one is passed over for its
        // state.
        for (int i : {count - 1, count - 2})
            table->updateItemWidget(records[i], false);
        table->loadingAllID3();
        QCOMPARE(stateCell(*table, 0)->currentState(), StateMatching);
        QCOMPARE(stateCell(*table, TableWidget::kMarksPerTurn - 1)->currentState(), StateMatching);
        // Row count - 3 is row kMarksPerTurn + 27 and belongs to the second batch.
        QCOMPARE(stateCell(*table, count - 3)->currentState(), StateMissing); // not yet
        QVERIFY(table->isMarkingRows());
        records[count - 3]->state = StateFailed; // its match reported first
        table->updateItemWidget(records[count - 3], false);

        QTRY_VERIFY(!table->isMarkingRows());
        QCOMPARE(stateCell(*table, count - 1)->currentState(), StateMatching);
        QCOMPARE(stateCell(*table, count - 2)->currentState(), StateWritten);
        // A failed row would normally be turned to "Matching". It stays failed because its report
        // came after the request and before its turn, unlike the one for row count - 1.
        QCOMPARE(stateCell(*table, count - 3)->currentState(), StateFailed);
        QCOMPARE(stateCell(*table, count - 4)->currentState(), StateMatching);
        // Marking concerns the cells only; the record keeps the state it had.
        QCOMPARE(records[count - 1]->state, StateFailed);
    }

    // A new row's cell first shows matched or missing by the lyrics path,
    // then the record's state; a state beyond the known ones keeps the first.
    void newStateCellStartsFromTheLyricsPath_data()
    {
        QTest::addColumn<QString>("lyricsPath");
        QTest::addColumn<QString>("image");
        QTest::newRow("lyrics path") << QStringLiteral("/music/a.lrc") << QStringLiteral("id3_sucess");
        QTest::newRow("none") << QString() << QStringLiteral("id3_miss_n");
    }

    void newStateCellStartsFromTheLyricsPath()
    {
        QFETCH(QString, lyricsPath);
        QFETCH(QString, image);
        QList<ID3Info *> records = storeRecords(1);
        records[0]->lyricsPath = lyricsPath;
        // A value outside the states the cell has pictures for. The cell still reports it as its
        // current state, while the picture remains the one chosen from the lyrics path.
        records[0]->state = static_cast<ID3_MATCHSA_STATE>(7);
        TableWidget table;
        // The table is not shown here, so a state cell has to be available in a table that has
        // never been on screen as well.
        table.addAllItemWidget();
        StateItemWidget *cell = stateCell(table, 0);
        QCOMPARE(int(cell->currentState()), 7);
        QCOMPARE(WidgetTestHelpers::shownImage(iconOf(cell)),
                 WidgetTestHelpers::resourceImage(QStringLiteral(":/image/tagsmith/%1.png").arg(image)));
    }

    void updateRefreshesAllButTheDuration_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("lyricsPath");
        QTest::addColumn<ID3_MATCHSA_STATE>("state");
        QTest::addColumn<ID3_MATCHSA_STATE>("shown");
        // Without the flag the row shows the record's state as it stands. With it the record's
        // state is ignored and the lyrics path decides: empty gives missing even for a matched
        // record, a path gives written even for a missing one.
        QTest::newRow("state") << false << QString() << StateFailed << StateFailed;
        QTest::newRow("flag, no lyrics") << true << QString() << StateMatched << StateMissing;
        QTest::newRow("flag, lyrics") << true << QStringLiteral("/x.lrc") << StateMissing << StateWritten;
    }

    void updateRefreshesAllButTheDuration()
    {
        QFETCH(bool, flag);
        QFETCH(QString, lyricsPath);
        QFETCH(ID3_MATCHSA_STATE, state);
        QFETCH(ID3_MATCHSA_STATE, shown);
        QList<ID3Info *> records;
        auto table = tableWith(2, &records);
        ID3Info *record = records[1];
        // Remembered because the update leaves the duration column as it was, although the
        // record's duration changes below.
        const QString oldDuration = record->duration;
        record->title = QStringLiteral("New title");
        record->artist = QStringLiteral("New artist");
        record->album = QStringLiteral("New album");
        record->genre = QStringLiteral("Jazz");
        record->duration = QStringLiteral("09:09:09");
        record->order = 7;
        record->lyricsPath = lyricsPath;
        record->state = state;
        table->updateItemWidget(record, flag);
        QTableWidget *view = viewOf(*table);
        QCOMPARE(view->item(1, 0)->text(), QStringLiteral("New title"));
        QCOMPARE(view->item(1, 0)->data(OrderRole).toInt(), 7);
        QCOMPARE(view->item(1, 1)->text(), oldDuration);
        QCOMPARE(view->item(1, 2)->text(), QStringLiteral("New artist"));
        QCOMPARE(view->item(1, 3)->text(), QStringLiteral("New album"));
        QCOMPARE(view->item(1, 4)->text(), QStringLiteral("Jazz"));
        QCOMPARE(stateCell(*table, 1)->currentState(), shown);
        // Only the row with the record's id may change.
        QCOMPARE(view->item(0, 0)->text(), records[0]->title);

        // A record without a row and a null record change nothing.
        ID3Info stranger(*record);
        stranger.id = 99999;
        stranger.title = QStringLiteral("Stranger");
        table->updateItemWidget(&stranger, false);
        table->updateItemWidget(nullptr, false);
        QCOMPARE(view->item(1, 0)->text(), QStringLiteral("New title"));
    }

    void storeTakesAtMost5001Records()
    {
        TableWidget table;
        // Ids 20000 to 25000. The table is never asked to build rows, so only the store's limit is
        // exercised and no widgets are made.
        for (int i = 0; i < 5001; ++i)
            table.addItemWidget(FileTableRecords::copyOf(*m_imported[0], 20000 + i, i + 1));
        QCOMPARE(store()->size(), 5001);
        ID3Info *last = FileTableRecords::copyOf(*m_imported[0], 30000, 5002);
        // The 5002nd record is turned away without an error, and a null record is ignored
        // likewise; the size has to stay at 5001 after both.
        table.addItemWidget(last);
        table.addItemWidget(nullptr);
        QCOMPARE(store()->size(), 5001);
        QVERIFY(!store()->getID3Item(30000));
        delete last; // ignored, so still ours
    }

    void singleClickSelectsLater()
    {
        QList<ID3Info *> records;
        auto table = tableWith(3, &records);
        QSignalSpy selected(table.get(), &TableWidget::selectItem);
        QSignalSpy doubled(table.get(), &TableWidget::sDoubleClickedItem);
        QElapsedTimer clock;
        clock.start();
        // Mouse events of a scroll area arrive at its viewport, so the click goes there and not to
        // the table.
        QTest::mouseClick(viewOf(*table)->viewport(), Qt::LeftButton, {}, cellCentre(*table, 1, 2));
        // Nothing may be sent yet: the table holds the selection back for a moment, as the click
        // could be the first half of a double click.
        QCOMPARE(selected.count(), 0);
        QVERIFY(selected.wait(10000));
        // The delay is 200 ms on a coarse timer, which may fire up to 5 %
        // early; whole milliseconds round that down once more.
        QVERIFY2(clock.elapsed() >= 180, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<ID3Info *>(), records[1]);
        QCOMPARE(doubled.count(), 0);
        // The clicked mark has moved to row 1 and to no other row looked at here.
        QVERIFY(stateCell(*table, 1)->isChecked());
        QVERIFY(!stateCell(*table, 0)->isChecked());
    }

    void doubleClickCancelsTheSingleClick()
    {
        QList<ID3Info *> records;
        auto table = tableWith(3, &records);
        QSignalSpy selected(table.get(), &TableWidget::selectItem);
        QSignalSpy doubled(table.get(), &TableWidget::sDoubleClickedItem);
        QWidget *viewport = viewOf(*table)->viewport();
        // Starts the delay for a single click, which the double click that follows has to cancel.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(*table, 2, 1));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(*table, 2, 1));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<ID3Info *>(), records[2]);
        // Twice the 200 ms delay, so a selection that was not cancelled would have been sent by
        // now.
        QTest::qWait(400);
        QCOMPARE(selected.count(), 0);
        QVERIFY(stateCell(*table, 2)->isChecked());
    }

    void selectItemIndexSelectsAtOnce()
    {
        QList<ID3Info *> records;
        auto table = tableWith(3, &records);
        QSignalSpy selected(table.get(), &TableWidget::selectItem);
        table->selectItemIndex(0);
        // Checked without waiting: a selection made by the program has no delay, unlike a mouse
        // click.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<ID3Info *>(), records[0]);
        // value(0) gives an invalid index if nothing is selected, whose row is -1, so the
        // comparison fails instead of reading past the end of the list.
        QCOMPARE(viewOf(*table)->selectionModel()->selectedRows().value(0).row(), 0);
        QVERIFY(stateCell(*table, 0)->isChecked());
    }

    // Rows whose record the store no longer holds answer nothing.
    void removedRecordsEmitNothing()
    {
        QList<ID3Info *> records;
        auto table = tableWith(2, &records);
        // Removed from the store only. The table keeps its row, which now names an id that nothing
        // can be found for.
        store()->removeID3Item(records[0]->id);
        QSignalSpy selected(table.get(), &TableWidget::selectItem);
        QSignalSpy doubled(table.get(), &TableWidget::sDoubleClickedItem);
        QSignalSpy added(table.get(), &TableWidget::sAddPlayList);
        QSignalSpy changed(table.get(), &TableWidget::songCountChange);
        table->selectItemIndex(0);
        table->onCellDoubleClicked(0, 0);
        table->onItemWidgetClicked(5, 0); // no such row
        for (const QString &entry : {QStringLiteral("Play"), QStringLiteral("Add to Playlist"), QStringLiteral("Remove")}) {
            // The QPointer turns null when the menu is deleted. Waiting for that at the end of
            // each pass keeps the next openMenuAt() from finding the old menu.
            QPointer<ListWidgetMenu> menu = openMenuAt(*table, 0);
            QVERIFY(menu);
            QTest::mouseClick(menuEntry(menu, entry), Qt::LeftButton);
            QTRY_VERIFY(!menu);
        }
        // Counts cannot be negative, so a sum of 0 means that none of the four signals was sent.
        QCOMPARE(selected.count() + doubled.count() + added.count() + changed.count(), 0);
        // "Remove" on such a row leaves the row in place as well.
        QCOMPARE(table->tableCount(), 2);
    }

    void menuPlaysAndQueuesTheRow()
    {
        QList<ID3Info *> records;
        auto table = tableWith(3, &records);
        QSignalSpy doubled(table.get(), &TableWidget::sDoubleClickedItem);
        QSignalSpy added(table.get(), &TableWidget::sAddPlayList);
        QPointer<ListWidgetMenu> menu = openMenuAt(*table, 1);
        QVERIFY(menu);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QTest::mouseClick(menuEntry(menu, QStringLiteral("Play")), Qt::LeftButton);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<ID3Info *>(), records[1]);
        QTRY_VERIFY(!menu); // closed and freed
        menu = openMenuAt(*table, 2);
        QTest::mouseClick(menuEntry(menu, QStringLiteral("Add to Playlist")), Qt::LeftButton);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<ID3Info *>(), records[2]);
    }

    void removeRenumbersTableAndStore_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<int>("reportedRecord"); // index into the records, -1 for none
        // Row 3 becomes row 2 once row 1 is removed, yet the song is the same, so the signal has
        // to carry the id of records[3] and not a row number.
        QTest::newRow("current row after the removed one") << 3 << 3;
        // With no current row there is no id to report, and the signal carries -1.
        QTest::newRow("no current row") << -1 << -1;
    }

    void removeRenumbersTableAndStore()
    {
        QFETCH(int, currentRow);
        QFETCH(int, reportedRecord);
        QList<ID3Info *> records;
        auto table = tableWith(4, &records);
        if (currentRow >= 0)
            viewOf(*table)->setCurrentCell(currentRow, 0);
        QSignalSpy changed(table.get(), &TableWidget::songCountChange);
        ListWidgetMenu *menu = openMenuAt(*table, 1);
        QTest::mouseClick(menuEntry(menu, QStringLiteral("Remove")), Qt::LeftButton);
        QCOMPARE(table->tableCount(), 3);
        // The orders 1, 3, 4 left by the removal close up to 1, 2, 3, in the rows and in the
        // stored records alike.
        QCOMPARE(tableOrders(*table), (QList<int>{1, 2, 3}));
        QCOMPARE(storeOrders(), (QList<int>{1, 2, 3}));
        QVERIFY(!store()->getID3Item(records[1]->id));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), reportedRecord < 0 ? -1 : records[reportedRecord]->id);
        // The removed row's record is gone from the table's rows too.
        table->updateItemWidget(records[1], false);
        QCOMPARE(viewOf(*table)->item(1, 0)->text(), records[2]->title);
    }

    void clearEmptiesTableAndStore()
    {
        auto table = tableWith(4);
        QSignalSpy changed(table.get(), &TableWidget::songCountChange);
        ListWidgetMenu *menu = openMenuAt(*table, 2);
        // The menu is opened on row 2, but this entry acts on the whole list, whichever row it was
        // opened on.
        QTest::mouseClick(menuEntry(menu, QStringLiteral("Clear Current List")), Qt::LeftButton);
        QCOMPARE(table->tableCount(), 0);
        QCOMPARE(store()->size(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), -1);
    }

    void openFileLocation_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::newRow("path") << true;
        QTest::newRow("empty path") << false;
    }

    void openFileLocation()
    {
        QFETCH(bool, withPath);
        // Made by hand and not by storeRecords(), so that the path can be emptied before the
        // record enters the store and the row is built.
        ID3Info *record = FileTableRecords::copyOf(*m_imported[0], m_nextId++, 1);
        if (!withPath)
            record->path.clear();
        store()->insertID3Item(record);
        TableWidget table;
        table.resize(900, 300);
        table.addAllItemWidget();
        table.show();
        QList<QUrl> opened;
        UrlCatcher catcher(&opened);
        // Takes over the opening of file URLs for the whole process, so no file manager starts
        // during the test. It must be undone before the catcher goes out of scope, or a later file
        // URL would be sent to a destroyed object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "handleUrl");
        ListWidgetMenu *menu = openMenuAt(table, 0);
        QTest::mouseClick(menuEntry(menu, QStringLiteral("Open File Location")), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // What is opened is the folder that contains the song, not the song itself.
        if (withPath)
            QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_imported[0]->path).path())}));
        else
            QVERIFY(opened.isEmpty());
    }

    void menuClosesOnFocusLossAndOnlyOverRows()
    {
        auto table = tableWith(2);
        QSignalSpy changed(table.get(), &TableWidget::songCountChange);
        QPointer<ListWidgetMenu> menu = openMenuAt(*table, 0);
        QVERIFY(menu && menu->isVisible());
        QList<QSignalSpy *> spies;
        // Signals written as strings share one type, so the five spies can be made in a loop.
        for (const char *signal : {SIGNAL(sMenuOpenFile()), SIGNAL(sMenuPlay()), SIGNAL(sMenuAddToList()),
                                   SIGNAL(sMenuDelete()), SIGNAL(sMenuClear())})
            spies << new QSignalSpy(menu.data(), signal);
        // Sent by hand, so the test does not depend on how the platform's window system hands the
        // focus around.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(menu, &focusOut);
        // Closing by loss of focus must not count as choosing an entry.
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);
        QTRY_VERIFY(!menu);
        QCOMPARE(table->tableCount(), 2);

        // Below the last row there is no item: no menu.
        QTableWidget *view = viewOf(*table);
        const QRect last = view->visualRect(view->model()->index(1, 1));
        // 30 pixels below the second and last row, where a table 400 pixels high still has empty
        // viewport.
        table->onPopupMenu(QPoint(last.center().x(), last.bottom() + 30));
        QVERIFY(!table->findChild<ListWidgetMenu *>());
    }

    void menuEntriesInOrder()
    {
        ListWidgetMenu menu;
        QStringList texts;
        // The order on screen comes from the layout, not from the order in which the buttons are
        // found as children, so the layout is walked. Items that are not buttons are skipped.
        auto *layout = menu.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
        QVERIFY(layout);
        for (int i = 0; i < layout->count(); ++i) {
            if (auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
                texts << button->text();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("Open File Location"), QStringLiteral("Play"),
                                     QStringLiteral("Add to Playlist"), QStringLiteral("Remove"),
                                     QStringLiteral("Clear Current List")}));
        // Serves as the model: the other buttons are compared with its focus policy, not with a
        // fixed value.
        const auto *open = menu.findChild<QPushButton *>(QStringLiteral("btnOpen"));
        for (int i = 0; i < layout->count(); ++i) {
            auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
            QCOMPARE(button->minimumHeight(), 20);
            QCOMPARE(button->maximumHeight(), 20);
            QCOMPARE(button->focusPolicy(), open->focusPolicy());
            QCOMPARE(button->layoutDirection(), Qt::LeftToRight);
        }
    }

    void columnWidthsByRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("762, bar hidden") << 762 << false;
        QTest::newRow("762, bar shown") << 762 << true;
        QTest::newRow("1001, bar shown") << 1001 << true;
        QTest::newRow("523, bar hidden") << 523 << false;
        QTest::newRow("0") << 0 << false;
    }

    void columnWidthsByRatio()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        // Widths at a total of 762. The five add up to 676, and column 5 takes what is left: 86
        // with the scroll bar hidden, 84 with it shown.
        const QList<int> ratios{260, 80, 100, 136, 100};
        const QVector<int> widths = columnWidths(width, shown);
        QCOMPARE(widths.size(), 6);
        int taken = 0;
        for (int i = 0; i < 5; ++i) {
            // The division drops fractions. For 1001 the columns get 341, 105, 131, 178 and 131,
            // together 886.
            QCOMPARE(widths[i], width * ratios[i] / 762);
            taken += widths[i];
        }
        // The lost fractions end up in the last of the six columns, so nothing accumulates: 1001 -
        // 2 - 886 = 113 with the bar shown. At width 0 with the bar hidden the result is 0 - 2 - 0
        // + 2 = 0, not a negative width.
        QCOMPARE(widths[5], width - 2 - taken + (shown ? 0 : 2));
    }

    // The table lays its sections out by the ratios of its viewport and
    // stretches the last one; with the scroll bar shown column 5 gives 2
    // pixels back.
    void tableLaysColumnsOut()
    {
        auto table = tableWith(3);
        QTableWidget *view = viewOf(*table);
        // One turn of the event loop lets the shown table settle its layout before the viewport is
        // measured.
        QTest::qWait(0);
        const int viewport = view->viewport()->width();
        const QVector<int> hidden = columnWidths(viewport, false);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(view->columnWidth(i), hidden[i]);
        QVERIFY(view->horizontalHeader()->stretchLastSection());
        QTRY_VERIFY(!view->horizontalScrollBar()->isVisible()); // the columns fit the viewport
        QCOMPARE(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        // Three rows do not make the scroll bar appear, so the shown case is requested directly.
        table->setColumnWidthsByRatio(true);
        QCOMPARE(view->columnWidth(5), columnWidths(view->viewport()->width(), true)[5]);
        QCOMPARE(view->horizontalHeader()->height(), 24);
    }

    // Once the vertical scroll bar shows, the columns are laid out again
    // for the narrower viewport with column 5 two pixels narrower.
    void shownScrollBarLaysColumnsOutAgain()
    {
        auto table = tableWith(40);
        QTableWidget *view = viewOf(*table);
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        // The expected value is worked out anew on each try, so both sides follow the viewport
        // while it narrows for the scroll bar.
        QTRY_COMPARE(view->columnWidth(0), columnWidths(view->viewport()->width(), true)[0]);
        QTRY_COMPARE(view->columnWidth(5), columnWidths(view->viewport()->width(), true)[5]);
    }

    void stateCellRetriesOnlyWhenFailed_data()
    {
        QTest::addColumn<ID3_MATCHSA_STATE>("state");
        QTest::newRow("handled") << StateHandled;
        QTest::newRow("matched") << StateMatched;
        QTest::newRow("written") << StateWritten;
        QTest::newRow("missing") << StateMissing;
        QTest::newRow("failed") << StateFailed;
    }

    void stateCellRetriesOnlyWhenFailed()
    {
        QFETCH(ID3_MATCHSA_STATE, state);
        m_server->clearRequests();
        // The record has to be in the store, since a cell whose record is gone does not retry.
        QList<ID3Info *> records = storeRecords(1);
        ID3Info *record = records[0];
        record->state = state;
        StateItemWidget cell;
        cell.setID3(record);
        cell.show();
        QTest::mouseClick(iconOf(&cell), Qt::LeftButton);
        const bool retried = state == StateFailed;
        QCOMPARE(cell.currentState(), retried ? StateMatching : state);
        // The retry leaves its marks on the record itself: the kind of search and the retry flag.
        // A click in another state must leave both untouched.
        QCOMPARE(record->searchKind, retried ? int(SearchKindSingleMatch) : int(SearchKindNone));
        QCOMPARE(record->retryFlag, retried);
        if (retried)
            QVERIFY(m_server->waitForRequests(kSongsMatch, 1));
        else
            QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kSongsMatch), retried ? 1 : 0);
        QTest::qWait(50); // the match's report
    }

    void stateCellOfARemovedRecordDoesNotRetry()
    {
        QList<ID3Info *> records = storeRecords(1);
        records[0]->state = StateFailed;
        StateItemWidget cell;
        cell.setID3(records[0]);
        // The cell still shows the failed state, but its record can no longer be found in the
        // store.
        store()->removeID3Item(records[0]->id);
        // Called directly, which leaves the icon's own click handling out of this test.
        cell.onClicked();
        QCOMPARE(cell.currentState(), StateFailed);
        QVERIFY(!records[0]->retryFlag);
    }

    void stateImages_data()
    {
        QTest::addColumn<ID3_MATCHSA_STATE>("state");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("tip");
        // Tested as the clicked row; the picture is the same one an unclicked matched cell shows
        // in newStateCellStartsFromTheLyricsPath(). Being clicked changes the picture for missing
        // and failed only.
        QTest::newRow("matched") << StateMatched << true << QStringLiteral("id3_sucess")
                                 << format_tooltip_text(QStringLiteral("Matched"));
        QTest::newRow("missing") << StateMissing << false << "id3_miss_n" << "Missing";
        QTest::newRow("missing, clicked row") << StateMissing << true << "id3_miss_h" << "Missing";
        QTest::newRow("failed") << StateFailed << false << "id3_retry_n" << "Failed. Retry>";
        QTest::newRow("failed, clicked row") << StateFailed << true << "id3_retry_h" << "Failed. Retry>";
    }

    void stateImages()
    {
        QFETCH(ID3_MATCHSA_STATE, state);
        QFETCH(bool, checked);
        QFETCH(QString, image);
        QFETCH(QString, tip);
        StateItemWidget cell;
        cell.setCurrentState(state);
        // Set after the state, so the cell has to choose its picture again when only the clicked
        // mark changes.
        cell.setChecked(checked);
        cell.show();
        StdLabel *icon = iconOf(&cell);
        QVERIFY(icon->isVisible());
        QCOMPARE(WidgetTestHelpers::shownImage(icon),
                 WidgetTestHelpers::resourceImage(QStringLiteral(":/image/tagsmith/%1.png").arg(image)));
        QCOMPARE(icon->toolTip(), tip);
    }

    void matchingShowsTheSharedMovie()
    {
        StateItemWidget first;
        StateItemWidget second;
        QCOMPARE(second.currentState(), StateMissing);
        first.setCurrentState(StateMatching);
        first.show();
        QLabel *movieLabel = movieLabelOf(&first);
        QVERIFY(movieLabel && movieLabel->isVisible());
        // Icon and movie exclude each other: matching hides the icon, and the next state hides the
        // movie.
        QVERIFY(!iconOf(&first)->isVisible());
        // One QMovie serves the cells together instead of one per row, so a cell must neither own
        // nor delete it.
        QCOMPARE(movieLabel->movie(), StateItemWidget::sharedMovie());
        QCOMPARE(movieLabel->toolTip(), format_tooltip_text(QStringLiteral("Matching")));
        QCOMPARE(StateItemWidget::sharedMovie()->state(), QMovie::Running);
        first.setCurrentState(StateWritten);
        QVERIFY(!movieLabel->isVisible());
    }

    // "Matching" goes to rows whose record is missing or failed; the records
    // stay as they are.
    void loadingAllShowsMatching()
    {
        QList<ID3Info *> records;
        const QList<ID3_MATCHSA_STATE> states{StateMissing, StateFailed, StateWritten, StateHandled};
        auto table = tableWith(4, &records);
        for (int i = 0; i < 4; ++i) {
            records[i]->state = states[i];
            // The cells do not watch their records; a changed state reaches the row through this
            // call.
            table->updateItemWidget(records[i], false);
        }
        table->loadingAllID3();
        const QList<ID3_MATCHSA_STATE> shown{StateMatching, StateMatching, StateWritten, StateHandled};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(stateCell(*table, i)->currentState(), shown[i]);
            QCOMPARE(records[i]->state, states[i]);
        }
        // Unlike the call for all rows, this one does not look at the state: row 2 is written and
        // turns to "Matching" all the same.
        table->loadingIndexID3(records[2]->id);
        QCOMPARE(stateCell(*table, 2)->currentState(), StateMatching);
    }

    void cellColours_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // Selection wins over the striping: the row is odd here but takes the grey of a selected
        // row. Odd and even count from row 0.
        QTest::newRow("selected") << true << 1 << QColor(240, 240, 240) << QColor("#1C8DFC");
        QTest::newRow("odd") << false << 1 << QColor("#F7F7F7") << QColor("#101417");
        QTest::newRow("even") << false << 2 << QColor("#FFFFFF") << QColor("#101417");
    }

    void cellColours()
    {
        QFETCH(bool, selected);
        QFETCH(int, row);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        // Three rows, so that row 2 exists for the even case; the stripe depends on the index's
        // row number.
        QStandardItemModel model(3, 2);
        model.setData(model.index(row, 1), QStringLiteral("Artist"));
        model.setData(model.index(row, 0), QStringLiteral("Title"));
        model.setData(model.index(row, 0), 12, OrderRole);
        TableTextDelegate textDelegate;
        const QImage cell = paintCell(textDelegate, model.index(row, 1), QSize(120, 32), selected);
        QCOMPARE(cell.pixelColor(0, 0), background);
        // The opposite corner, the last pixel of a 120 x 32 cell. Together the two corners show
        // that the background reaches across the whole cell.
        QCOMPARE(cell.pixelColor(119, 31), background);
        QVERIFY(containsColour(cell, text));

        // The order number of the title cell is blue on a selected row, grey
        // otherwise; the title itself takes the row's text colour.
        TableTitleDelegate titleDelegate;
        const QImage title = paintCell(titleDelegate, model.index(row, 0), QSize(300, 32), selected);
        QCOMPARE(title.pixelColor(0, 0), background);
        // Only the leftmost 32 pixels are searched, where the order number stands, so the title's
        // pixels cannot satisfy the check.
        QVERIFY(containsColour(title.copy(0, 0, 32, 32), orderColour(selected)));
        // Starts at 68, to the right of order number and cover, so that only the title's own
        // glyphs count.
        QVERIFY(containsColour(title.copy(68, 0, 200, 32), text));
    }

    void textsAreElided_data()
    {
        QTest::addColumn<int>("extra"); // text width beyond the limit
        QTest::newRow("fits") << -1;
        QTest::newRow("at the limit") << 0;
        QTest::newRow("beyond") << 1;
        QTest::newRow("far beyond") << 500;
    }

    // Title texts wider than the cell less 60 are elided to the cell less
    // 75, other texts wider than the cell to the cell less 15.
    void textsAreElided()
    {
        QFETCH(int, extra);
        QFont font(QStringLiteral("Poppins"));
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        QString text = QStringLiteral("Long song title");
        // At least 150 pixels wide, so that there is room left for part of the text when the cell
        // is one pixel too narrow.
        while (metrics.horizontalAdvance(text) < 150)
            text += QStringLiteral(" again");
        const int textWidth = metrics.horizontalAdvance(text);

        // Solves the limit, cell less 60, for the cell. With a text of 160 and extra 1 the cell is
        // 219, the limit 159, and the title is elided to 144; with extra 0 the cell is 220 and the
        // text stays whole.
        const int titleCell = textWidth + 60 - extra;
        const QString title = titleText(text, font, titleCell);
        QCOMPARE(title, extra > 0 ? metrics.elidedText(text, Qt::ElideRight, titleCell - 75) : text);
        // The bound is the full text width when nothing had to be cut, else the cell less 75. For
        // extra 500 the cell width is negative and the bound becomes 0, so an empty title is
        // expected.
        QVERIFY(metrics.horizontalAdvance(title) <= qMax(textWidth * (extra <= 0), titleCell - 75));

        const int textCell = textWidth - extra;
        // Here the limit is the cell itself: a text of 160 in a cell of 159 is elided to 144.
        QCOMPARE(cellText(text, font, textCell),
                 extra > 0 ? metrics.elidedText(text, Qt::ElideRight, textCell - 15) : text);
    }

    void hugeTitleIsElidedQuickly()
    {
        QFont font(QStringLiteral("Poppins"));
        font.setPixelSize(12);
        const QString huge(10000, QLatin1Char('W'));
        QElapsedTimer clock;
        clock.start();
        const QString shown = titleText(huge, font, 260);
        // The text ends in the ellipsis character, so it was really cut.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // A cell of 260 less 75 leaves 185 pixels for the title.
        QVERIFY(QFontMetrics(font).horizontalAdvance(shown) <= 185);
        // A whole table of such titles paints.
        ID3Info *record = FileTableRecords::copyOf(*m_imported[0], m_nextId++, 1);
        record->title = huge;
        store()->insertID3Item(record);
        TableWidget table;
        table.resize(900, 200);
        table.addAllItemWidget();
        table.show();
        // Grabbing renders the table, and with it the delegates, at once. The time limit below
        // covers this painting and the elision above together.
        QVERIFY(!table.grab().isNull());
        QVERIFY(clock.elapsed() < 5000);
    }

    // A cover is read once, off the GUI thread, then served from the pixmap
    // cache until its row is filled again; the row shows it once read.
    void coverIsReadOncePerFill()
    {
        QList<ID3Info *> records;
        auto table = tableWith(1, &records);
        QTableWidget *view = viewOf(*table);
        const QRect coverRect(coverPosition(view->visualRect(view->model()->index(0, 0))), QSize(18, 18));
        // The counter runs on through all tests, so only differences from this value say anything.
        const int before = TableTitleDelegate::coverFileReads();
        // This first painting asks for the cover and shows the cell without it, as the file is
        // read in the background.
        const QImage first = view->viewport()->grab().toImage();
        QPixmap cached;
        QTRY_VERIFY(QPixmapCache::find(records[0]->localCover, &cached));
        // The cache holds the picture at the size it is drawn in, under the path of the cover
        // file, not the full picture.
        QCOMPARE(cached.size(), QSize(18, 18));
        QCOMPARE(TableTitleDelegate::coverFileReads(), before + 1);
        // Drawn once there, by the repaint the decoding asks for.
        QTRY_VERIFY(view->viewport()->grab().toImage().copy(coverRect) != first.copy(coverRect));
        view->viewport()->grab();
        view->viewport()->grab();
        // Lets a second read started by the two extra paintings show up in the counter.
        QCoreApplication::processEvents();
        QCOMPARE(TableTitleDelegate::coverFileReads(), before + 1);

        // Fills row 0 again, which has to drop the cached picture so that a cover file changed in
        // the meantime is read anew.
        table->addNewItem(records[0], 0);
        QVERIFY(!QPixmapCache::find(records[0]->localCover, &cached));
        view->viewport()->grab();
        QTRY_COMPARE(TableTitleDelegate::coverFileReads(), before + 2);
        QTRY_VERIFY(QPixmapCache::find(records[0]->localCover, &cached));
    }

    void coverInTheTitleCell_data()
    {
        QTest::addColumn<QString>("cover"); // "", "picture", "text", "missing", "refused"
        QTest::newRow("no cover") << "";
        QTest::newRow("picture") << "picture";
        QTest::newRow("not a picture") << "text";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("refused for the size it states") << "refused";
    }

    // A readable cover is drawn at 18 x 18; no cover path, and a cover that
    // cannot be shown (broken, missing, or stating 12000 x 12000 pixels),
    // give the default picture.
    void coverInTheTitleCell()
    {
        QFETCH(QString, cover);
        QString path;
        if (cover == QLatin1String("picture")) {
            path = m_dir.filePath(QStringLiteral("green.png"));
            QImage green(40, 40, QImage::Format_RGB32);
            // One flat colour survives the scaling from 40 to 18 pixels unchanged, so exact pixel
            // comparisons hold.
            green.fill(Qt::green);
            QVERIFY(green.save(path));
        } else if (cover == QLatin1String("text")) {
            path = m_dir.filePath(QStringLiteral("cover.jpg"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        } else if (cover == QLatin1String("missing")) {
            path = m_dir.filePath(QStringLiteral("nowhere.jpg"));
        } else if (cover == QLatin1String("refused")) {
            path = m_dir.filePath(QStringLiteral("huge.png"));
            QVERIFY(LargePng::writeTo(path));
        }
        // The thumbnails are shared by the whole process; a result kept for this path would keep
        // the first painting from reading the file.
        CoverThumbnails::instance()->forget(path);
        QStandardItemModel model(1, 1);
        // An empty title, so that no glyphs are drawn near the picture.
        model.setData(model.index(0, 0), QString());
        model.setData(model.index(0, 0), path, CoverRole);
        TableTitleDelegate delegate;
        const QRect rect(0, 0, 300, 32);
        // The first paint asks for the thumbnail; the cell is painted again
        // once its decoding has ended.
        QSignalSpy ready(CoverThumbnails::instance(), &CoverThumbnails::ready);
        paintCell(delegate, model.index(0, 0), rect.size(), false);
        if (!path.isEmpty())
            QTRY_COMPARE(ready.count(), 1);
        // Taken after the first attempt has ended. The second painting must be served from what is
        // known by then, whether that is a thumbnail or a failure.
        const int reads = TableTitleDelegate::coverFileReads();
        const QImage image = paintCell(delegate, model.index(0, 0), rect.size(), false);
        // Neither a thumbnail nor an unreadable file is read again.
        QTest::qWait(50);
        QCOMPARE(TableTitleDelegate::coverFileReads(), reads);
        QCOMPARE(ready.count(), path.isEmpty() ? 0 : 1);
        const QPoint at = coverPosition(rect);
        const QColor white(Qt::white);
        if (cover == QLatin1String("picture")) {
            // Pixels 0 to 17 belong to the cover: this is its middle, the next line its last
            // corner, and the one after that lies just outside, where the background of row 0,
            // white, must show.
            QCOMPARE(image.pixelColor(at + QPoint(9, 9)), QColor(Qt::green));
            QCOMPARE(image.pixelColor(at + QPoint(17, 17)), QColor(Qt::green));
            QCOMPARE(image.pixelColor(at + QPoint(18, 18)), white);
        } else {
            // The default picture is larger than a cover, 22 x 22, and has a position of its own.
            // The conversion gives it the format paintCell() uses, so that the two images can be
            // compared.
            const QImage expected = QImage(QStringLiteral(":/image/tagsmith/none_picture.png"))
                                        .scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.copy(QRect(defaultCoverPosition(rect), QSize(22, 22))), expected);
        }
    }

    void headerPaintsItsSections()
    {
        QTableWidget view(0, 2);
        auto *header = new TableHeader(&view);
        view.setHorizontalHeader(header);
        view.setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Time")});
        view.resize(400, 100);
        view.show();
        QCOMPARE(header->sizeHint().height(), 24);
        const QImage image = header->grab().toImage();
        const int width = header->sectionSize(0);
        QCOMPARE(image.pixelColor(0, 0), QColor("#EFEFEF"));
        // At a height of 24 this is pixel row 22, still grey; the white line at the bottom is row
        // 23 alone.
        QCOMPARE(image.pixelColor(width / 2, header->height() - 2), QColor("#EFEFEF"));
        QCOMPARE(image.pixelColor(width / 2, header->height() - 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(5, 10), QColor(Qt::white));
    }

    void drops_data()
    {
        QTest::addColumn<bool>("urls");
        QTest::newRow("files") << true;
        QTest::newRow("plain text") << false;
    }

    void drops()
    {
        QFETCH(bool, urls);
        TableWidget table;
        QVERIFY(table.acceptDrops());
        QSignalSpy dropped(&table, &TableWidget::sFileDropped);
        QMimeData data;
        if (urls)
            data.setUrls({QUrl::fromLocalFile(m_dir.path())});
        else
            data.setText(QStringLiteral("just text"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so an accepted event afterwards is the table's doing and not the event's
        // initial value.
        enter.setAccepted(false);
        QApplication::sendEvent(&table, &enter);
        QCOMPARE(enter.isAccepted(), urls);
        QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(&table, &move);
        QCOMPARE(move.isAccepted(), urls);
        // The drop is sent only for files, as plain text was already refused while dragging.
        if (urls) {
            QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&table, &drop);
            QCOMPARE(dropped.count(), 1);
        }
    }

    // Rows are always built from the store's first record and the store
    // holds at most 5001, so the paging window never fills: neither end
    // loads a row.
    void pagingLoadsNothingBelowAFullWindow()
    {
        auto table = tableWith(3);
        // -1 means that no row was loaded, at the lower end here and at the upper end below.
        QCOMPARE(table->loadNextItemWidget(), -1);
        QCOMPARE(table->loadPreItemWidget(), -1);
        table->onScrollSliderMoving();
        // One notch downwards, with an angle of -120. It goes to the inner view, where wheel turns
        // arrive, and must not add rows either.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QVERIFY(QApplication::sendEvent(viewOf(*table), &wheel));
        QCOMPARE(table->tableCount(), 3);
    }
};

// The classes with Q_OBJECT are defined in a source file and not in a header, so moc's output has
// to be included at its end.
SONGVANE_TEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
