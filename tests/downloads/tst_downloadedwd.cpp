// The All tab of the downloaded library over the real download model,
// database and play queue: lazily made rows, finished downloads, removals,
// Delete All, the search and its not-found line, the check for missing files
// and the row actions, with real files in a temporary save folder.
#include "data/Database.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/NoFilesYet.h"
#include "engine/Playlist.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

QList<int> idsOf(const QList<LibraryItemPtr> &records)
{
    QList<int> ids;
    for (const LibraryItemPtr &record : records)
        ids << record->fileId;
    return ids;
}

QString plainText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

void settleDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the rows of a list widget show, top to bottom: each label's text,
// whether it shows and its own colour (the number's new mark).
QList<QStringList> shownRows(const QListWidget *list)
{
    QList<QStringList> rows;
    for (int row = 0; row < list->count(); ++row) {
        QStringList shown;
        if (QWidget *widget = list->itemWidget(list->item(row))) {
            for (const QLabel *label : widget->findChildren<QLabel *>()) {
                shown << QStringLiteral("%1=%2 %3 %4 %5")
                             .arg(label->objectName(), label->text(), label->toolTip(), label->styleSheet(),
                                  label->isVisibleTo(widget) ? QStringLiteral("shown") : QStringLiteral("hidden"));
            }
        }
        rows << shown;
    }
    return rows;
}

// The rows of `list` that show (those the view's rectangle meets).
QList<int> rowsShown(const QListWidget *list)
{
    QList<int> rows;
    const QRect area = list->viewport()->rect();
    for (int row = 0; row < list->count(); ++row) {
        if (list->visualItemRect(list->item(row)).intersects(area))
            rows << row;
    }
    return rows;
}

// Empty when the rows of `list` are those of `records` from the first on,
// each row that shows carries its row widget, shown, for its record and
// with the record's number, and no more than a window of row widgets
// (`window`) lives on the list, spares included; else what is wrong.
QString windowFault(QListWidget *list, const QList<LibraryItemPtr> &records, int window = 20)
{
    settleDeletions();
    const QList<int> ids = rowIds(list);
    if (ids != idsOf(records.mid(0, ids.size())))
        return QStringLiteral("the rows are not the first %1 records").arg(ids.size());
    const int alive = list->viewport()->findChildren<DownloadedOperateWd *>().size();
    if (alive > window)
        return QStringLiteral("%1 row widgets alive for %2 rows").arg(alive).arg(list->count());
    const QList<int> shown = rowsShown(list);
    if (shown.isEmpty() != (list->count() == 0))
        return QStringLiteral("%1 rows show of %2").arg(shown.size()).arg(list->count());
    for (const int row : shown) {
        auto *widget = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(row)));
        if (!widget || !widget->isVisible())
            return QStringLiteral("row %1 shows without its row widget").arg(row);
        if (widget->fileId() != ids.at(row) || widget->libraryItem() != records.at(row))
            return QStringLiteral("row %1 shows record %2, not %3").arg(row).arg(widget->fileId()).arg(ids.at(row));
        const QString number = row < 9 ? QStringLiteral("0%1").arg(row + 1) : QString::number(row + 1);
        if (numberOf(list, row) != number)
            return QStringLiteral("row %1 numbered %2, not %3").arg(row).arg(numberOf(list, row), number);
        if (!list->visualItemRect(list->item(row)).contains(widget->geometry().center()))
            return QStringLiteral("row %1's widget stands elsewhere").arg(row);
    }
    return QString();
}

// One notch of the wheel over `list`, downwards (or upwards).
void turnWheel(QListWidget *list, bool down = true)
{
    QWidget *viewport = list->viewport();
    const QPoint at(viewport->width() / 2, viewport->height() / 2);
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

} // namespace

class TestDownloadedWd : public QObject
{
    Q_OBJECT

private:
    DownloadedLibraryFixture f;
    std::unique_ptr<DownloadedWd> m_view;

    DownloadedWd *view()
    {
        if (!m_view)
            m_view = std::make_unique<DownloadedWd>();
        return m_view.get();
    }
    QListWidget *mainList() { return view()->findChild<QListWidget *>(QStringLiteral("downloaded_tab")); }
    QListWidget *searchList()
    {
        return view()->findChild<QListWidget *>(QStringLiteral("downloaded_search_tab"));
    }
    DownloadBaseListWidget *baseList(bool inSearch)
    {
        return static_cast<DownloadBaseListWidget *>(inSearch ? searchList() : mainList());
    }
    QLineEdit *searchEdit() { return view()->findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit")); }
    QLabel *notFound() { return view()->findChild<QLabel *>(QStringLiteral("notFoundLabel")); }
    QWidget *child(const char *name) { return view()->findChild<QWidget *>(QLatin1String(name)); }
    NoFilesYet *panel() { return view()->findChild<NoFilesYet *>(); }

    void load()
    {
        view()->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
    }

    // The view shown at a usual size over `count` songs, loaded.
    void showLoaded(int count)
    {
        f.addMany(count, FILE_MUSIC, QStringLiteral("Song"));
        load();
        view()->resize(900, 600);
        view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view()));
    }

    // showLoaded(count), then the main list scrolled to its end `times`
    // times, each time growing by a row.
    void showLoadedAndScrolledToEnd(int count, int times)
    {
        showLoaded(count);
        for (int step = 0; step < times; ++step)
            emit baseList(false)->sScrollBarMax();
    }

private slots:
    void initTestCase()
    {
        f.start();
        DownloadedWd::setInvalidFilePauseMs(0);
    }
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        m_view.reset();
        settleDeletions();
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    // A shown view makes its search list's row widgets beforehand, a turn
    // of the event loop at a time, so that the first search makes none; a
    // hidden one makes none.
    void shownViewPreparesItsSearchRows()
    {
        for (int i = 0; i < 30; ++i)
            f.add(QStringLiteral("Song %1").arg(i), FILE_MUSIC);
        load();
        QTest::qWait(50);
        QVERIFY(DownloadedRows::spareRows(searchList()).isEmpty());
        view()->resize(900, 600);
        view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view()));
        QTRY_COMPARE(DownloadedRows::spareRows(searchList()).size(), 20);
        QTest::qWait(50);
        QCOMPARE(DownloadedRows::spareRows(searchList()).size(), 20);
        const QList<DownloadedOperateWd *> prepared = DownloadedRows::spareRows(searchList());
        const int widgets = view()->findChildren<DownloadedOperateWd *>().size();

        searchEdit()->setText(QStringLiteral("song"));
        QCOMPARE(searchList()->count(), 20);
        QCOMPARE(view()->findChildren<DownloadedOperateWd *>().size(), widgets);
        for (int row = 0; row < searchList()->count(); ++row) {
            auto *widget = qobject_cast<DownloadedOperateWd *>(searchList()->itemWidget(searchList()->item(row)));
            QVERIFY(prepared.contains(widget));
            QCOMPARE(widget->fileId(), DownloadedRows::fileIdOfRow(searchList(), row));
        }
        QVERIFY(DownloadedRows::spareRows(searchList()).isEmpty());
    }

    void emptyViewShowsItsPanel()
    {
        QVERIFY(!panel()->isHidden());
        QVERIFY(!child("widget")->isEnabled());
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        QSignalSpy changes(view(), &DownloadedWd::sDownloadedCountChange);
        load();
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.first(), (QVariantList{0, 0}));
        QCOMPARE(changes.first().first().toInt(), 0);
        QVERIFY(!panel()->isHidden());
    }

    void rowsAreMadeLazily()
    {
        f.addMany(25, FILE_MUSIC, QStringLiteral("Song"));
        const QList<LibraryItemPtr> records = DownloadedLibraryFixture::library();
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        load();
        QCOMPARE(rowIds(mainList()), idsOf(records.mid(0, 20)));
        QCOMPARE(counts.last(), (QVariantList{0, 25}));
        QVERIFY(panel()->isHidden());
        QVERIFY(child("widget")->isEnabled());
        QCOMPARE(numberOf(mainList(), 0), QStringLiteral("01"));
        QCOMPARE(numberOf(mainList(), 19), QStringLiteral("20"));

        // The newest record is shown first: nothing above it.
        emit baseList(false)->sScrollBarMin();
        QCOMPARE(mainList()->count(), 20);
        for (int i = 20; i < 25; ++i) {
            emit baseList(false)->sScrollBarMax();
            QCOMPARE(mainList()->count(), i + 1);
        }
        emit baseList(false)->sScrollBarMax();
        QCOMPARE(rowIds(mainList()), idsOf(records));
    }

    void finishedDownloads_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("rowAtOnce");
        QTest::newRow("5 rows") << 5 << true;
        QTest::newRow("20 rows") << 25 << false;
    }

    void finishedDownloads()
    {
        QFETCH(int, listed);
        QFETCH(bool, rowAtOnce);
        f.addMany(listed, FILE_VIDEO, QStringLiteral("Clip"));
        load();
        const int shown = mainList()->count();
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);

        const int id = f.add(QStringLiteral("New"), FILE_VIDEO);
        const LibraryItemPtr item = f.model->getLibraryItemPtr(id, false);
        emit f.model->sArchivesLibraryItem(item);

        QCOMPARE(counts.last(), (QVariantList{0, listed + 1}));
        QCOMPARE(view()->getDownloadedItems().first(), item);
        QVERIFY(f.model->getDownloadedItems(true).contains(id));
        if (rowAtOnce) {
            QCOMPARE(mainList()->count(), shown + 1);
            QCOMPARE(DownloadedRows::fileIdOfRow(mainList(), 0), id);
            QCOMPARE(numberOf(mainList(), 0), QStringLiteral("01"));
            QCOMPARE(numberOf(mainList(), shown), QString::number(shown + 1).rightJustified(2, '0'));
        } else {
            QCOMPARE(mainList()->count(), shown);
            QVERIFY(DownloadedRows::fileIdOfRow(mainList(), 0) != id);
            emit baseList(false)->sScrollBarMin();
            QCOMPARE(DownloadedRows::fileIdOfRow(mainList(), 0), id);
        }
    }

    void ignoredDownloads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("subtitle") << int(FILE_SUBTITLES);
        QTest::newRow("still downloading") << int(FILE_DOWNLOADING_VIDEO);
    }

    void ignoredDownloads()
    {
        QFETCH(int, kind);
        f.add(QStringLiteral("Old"), FILE_MUSIC);
        load();
        const int id = f.add(QStringLiteral("Other"), kind);
        emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(id, false));
        QCOMPARE(view()->getDownloadedItems().size(), 1);
        QCOMPARE(mainList()->count(), 1);
    }

    void engineRemovalDropsRowsAndRefills_data()
    {
        QTest::addColumn<bool>("searchShown");
        QTest::addColumn<int>("mainRows");
        // Every refill goes to the list widget of the page shown, once per
        // list widget that lost a row.
        QTest::newRow("search page") << true << 19;
        QTest::newRow("library page") << false << 21;
    }

    void engineRemovalDropsRowsAndRefills()
    {
        QFETCH(bool, searchShown);
        QFETCH(int, mainRows);
        const QList<int> ids = f.addMany(25, FILE_MUSIC, QStringLiteral("Song"));
        load();
        searchEdit()->setText(QStringLiteral("Song 2"));
        // "Song 25" .. "Song 20" and "Song 2".
        QCOMPARE(searchList()->count(), 7);
        if (!searchShown)
            searchEdit()->clear();
        const int victim = ids.at(23); // "Song 24", in both list widgets
        QVERIFY(rowIds(mainList()).contains(victim));
        QVERIFY(rowIds(searchList()).contains(victim));
        QSignalSpy repeat(f.model, &DataManage::sUpdateRepeatDownState);

        f.model->removeLibrary(f.model->getLibraryItemPtr(victim, false));

        QVERIFY(!rowIds(mainList()).contains(victim));
        QVERIFY(!rowIds(searchList()).contains(victim));
        QCOMPARE(view()->getDownloadedItems().size(), 24);
        QCOMPARE(searchList()->count(), 6);
        QCOMPARE(mainList()->count(), mainRows);
        QCOMPARE(repeat.count(), 1);
        QVERIFY(!f.present(victim));
        QVERIFY(!f.model->getDownloadedItems(true).contains(victim));
        // The rows still follow the record list.
        const QList<int> records = idsOf(view()->getDownloadedItems());
        QCOMPARE(rowIds(mainList()), records.mid(0, mainList()->count()));
    }

    void removingTheLastMatchShowsNotFound()
    {
        f.add(QStringLiteral("Alpha"), FILE_MUSIC);
        const int beta = f.add(QStringLiteral("Beta"), FILE_VIDEO);
        load();
        searchEdit()->setText(QStringLiteral("bet"));
        QCOMPARE(searchList()->count(), 1);
        QVERIFY(notFound()->isHidden());
        f.model->removeLibrary(beta);
        QCOMPARE(searchList()->count(), 0);
        QVERIFY(!notFound()->isHidden());
        QCOMPARE(plainText(notFound()), QStringLiteral("We couldn't find a match for \"bet\""));
    }

    void deleteAll()
    {
        const QList<int> ids = f.addMany(3, FILE_MUSIC, QStringLiteral("Song"));
        QStringList files;
        for (const LibraryItemPtr &record : DownloadedLibraryFixture::library())
            files << record->filePath;
        load();
        QSignalSpy removed(f.model, &DataManage::sRemoveLibraryItems);
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        QPointer<QWidget> firstRow = mainList()->itemWidget(mainList()->item(0));
        {
            TestSupport::ModalAnswerer answer([](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))->click();
            });
            QMetaObject::invokeMethod(child("downloaded_emptyallBtn"), "click");
            QCOMPARE(answer.seen, QStringList{QStringLiteral("DeleteMessageBox")});
        }
        QCOMPARE(removed.count(), 1);
        QVector<int> expected;
        for (int i = ids.size() - 1; i >= 0; --i)
            expected << ids.at(i);
        QCOMPARE(removed.first().first().value<QVector<int>>(), expected);
        for (const QString &file : files)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QCOMPARE(mainList()->count(), 0);
        QCOMPARE(searchList()->count(), 0);
        QVERIFY(view()->getDownloadedItems().isEmpty());
        QVERIFY(!panel()->isHidden());
        QCOMPARE(counts.last(), (QVariantList{0, 0}));
        settleDeletions();
        QVERIFY(firstRow.isNull());

        // An empty tab asks nothing.
        TestSupport::ModalAnswerer second;
        view()->onEmptyallClicked();
        QTest::qWait(30);
        QVERIFY(second.seen.isEmpty());
    }

    void declinedDeleteAllKeepsEverything()
    {
        f.addMany(2, FILE_MUSIC, QStringLiteral("Song"));
        load();
        {
            TestSupport::ModalAnswerer answer([](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
            });
            view()->onEmptyallClicked();
            QCOMPARE(answer.seen.size(), 1);
        }
        QCOMPARE(mainList()->count(), 2);
        QCOMPARE(DownloadedLibraryFixture::library().size(), 2);
    }

    void search_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // newest first
        QTest::newRow("any case, inside a title")
            << QStringList{"ABC", "nothing", "xAbCx"} << "abc" << QStringList{"xAbCx", "ABC"};
        QTest::newRow("no match") << QStringList{"ABC"} << "zzz" << QStringList{};
        QTest::newRow("placeholder as typed") << QStringList{"ABC"} << "%1" << QStringList{};
        QTest::newRow("markup as typed") << QStringList{"ABC"} << "<b>x</b>" << QStringList{};
        QTest::newRow("blank is not trimmed") << QStringList{"a b", "ab"} << " b" << QStringList{"a b"};
        QTest::newRow("empty titles") << QStringList{"", "A"} << "a" << QStringList{"A"};
        QTest::newRow("50 characters") << QStringList{QString(50, 'q')} << QString(50, 'Q')
                                       << QStringList{QString(50, 'q')};
    }

    void search()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        for (const QString &title : titles)
            f.add(title, FILE_MUSIC);
        load();
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        QSignalSpy texts(view(), &DownloadedWd::sSearchTextChanged);
        searchEdit()->setText(text);

        QCOMPARE(texts.count(), 1);
        QCOMPARE(child("stackedWidget")->property("currentIndex").toInt(), 1);
        QStringList shown;
        for (const LibraryItemPtr &record : DownloadedLibraryFixture::library()) {
            if (rowIds(searchList()).contains(record->fileId))
                shown << record->title;
        }
        QCOMPARE(shown, found);
        QCOMPARE(counts.last(), (QVariantList{0, found.size()}));
        QVERIFY(child("downloaded_emptyallBtn")->isHidden());
        QVERIFY(!child("downloaded_clearSearchBtn")->isHidden());
        QCOMPARE(notFound()->isHidden(), !found.isEmpty());
        if (found.isEmpty()) {
            QCOMPARE(plainText(notFound()), QStringLiteral("We couldn't find a match for \"%1\"").arg(text));
            QVERIFY(notFound()->text().contains(QStringLiteral("color:rgba(28, 141, 252, 1)")));
        }
    }

    // A search left lets the records it searched go: a library loaded anew
    // afterwards holds only its own records (a long library would be held
    // twice).
    void searchLeftLetsItsRecordsGo()
    {
        for (int i = 0; i < 200; ++i)
            f.add(QStringLiteral("Session %1").arg(i), FILE_MUSIC);
        load();
        searchEdit()->setText(QStringLiteral("session"));
        searchEdit()->setText(QString());
        // Far beyond any row of either list.
        const QWeakPointer<LibraryItem> searched = view()->getDownloadedItems().at(150).toWeakRef();
        load();
        settleDeletions();
        QVERIFY(searched.isNull());
    }

    // A search shows its first matches in the rows the search list has (a
    // row is made only where it has none); what the view shows after each step is what a view made afresh with the same
    // records shows for the same text: rows, order, numbers, texts, new
    // marks, no row current or selected, the list at its top, the count and
    // the not-found line. Steps: a text typed; ">" the search list scrolled
    // one row down and its last row made current; "*" the record of the
    // first search row seen in another tab; "+title" a finished download;
    // "-n" the record at place n of the view removed by the engine; "=" the
    // library loaded again with new records (titles changed) under the same
    // ids.
    void searchAsIfMadeAfresh_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("narrowing") << QStringList{"s", "se", "ses", "sess", "session", "session 1", "session 1x"};
        QTest::newRow("widening") << QStringList{"session 1", "session ", "session", "se", "s"};
        QTest::newRow("cleared, another word, the first again")
            << QStringList{"ses", ">", "", "river", "", "ses"};
        QTest::newRow("scrolled and selected, then narrowed and widened")
            << QStringList{"s", ">", ">", "se", ">", "s", ">", "n"};
        QTest::newRow("titles beyond ASCII")
            << QStringList{"\u00e9", "\u00e9t", "\u00e9t\u00e9", "\u00c9T\u00c9 2", "k", "ke", "\u212A", "\u017f"};
        QTest::newRow("nothing, then something") << QStringList{"zz", "z", "", "zz", "p"};
        QTest::newRow("nothing between two windows")
            << QStringList{"session", "zz", "session", "ses", "river 1", "river", "zz", "", "s"};
        QTest::newRow("a record seen meanwhile") << QStringList{"session", "*", "session 1", "*", "session"};
        QTest::newRow("arrivals during a search")
            << QStringList{"session", "+Session arrived", "session a", "+Piano arrived", "s", "session"};
        QTest::newRow("removals during a search")
            << QStringList{"session", "-0", "-5", "session 1", "-30", "s", "session"};
        QTest::newRow("library loaded again during a search")
            << QStringList{"session", "=", "sessio", "=", "se", "=", "", "session 1"};
        QTest::newRow("removal and arrival, then every record")
            << QStringList{"river", "-2", "+River arrived", "r", "ri", "-0", "+Riverside", "river"};
    }

    void searchAsIfMadeAfresh()
    {
        QFETCH(QStringList, steps);
        const QStringList words{"Session", "river night", "\u00c9t\u00e9", "\u212Aelvin", "\u017fession",
                                "Piano", "SESSION river"};
        for (int i = 0; i < 60; ++i)
            f.add(QStringLiteral("%1 %2").arg(words.at(i % words.size())).arg(i), i % 3 ? FILE_MUSIC : FILE_VIDEO);
        load();
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        for (const QString &step : qAsConst(steps)) {
            const QList<int> searchRows = rowIds(searchList());
            if (step == QLatin1String(">")) {
                emit baseList(true)->sScrollBarMax();
                searchList()->setCurrentRow(searchList()->count() - 1);
                continue;
            }
            if (step == QLatin1String("*")) {
                // As a click on its row in the Music tab marks it.
                const int id = DownloadedRows::fileIdOfRow(searchList(), 0);
                for (const LibraryItemPtr &record : view()->getDownloadedItems()) {
                    if (record->fileId == id) {
                        record->setNotNewFile();
                        view()->onNotNewFile(record.data());
                    }
                }
                continue;
            }
            if (step.startsWith(QLatin1Char('+'))) {
                const QVariant found = counts.last().at(1);
                const int id = f.add(step.mid(1), FILE_MUSIC);
                emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(id, false));
                // The search rows and the count wait for the next text.
                QCOMPARE(view()->getDownloadedItems().first()->fileId, id);
                QCOMPARE(rowIds(searchList()), searchRows);
                QCOMPARE(counts.last().at(1), found);
                continue;
            }
            if (step == QLatin1String("=")) {
                // The library read again, its titles changed meanwhile: new
                // records under the same ids.
                QVERIFY(Database::Instance()->exec(QStringLiteral("UPDATE library SET title = title || ' (new)'")));
                load();
                continue;
            }
            if (step.startsWith(QLatin1Char('-'))) {
                const int id = view()->getDownloadedItems().at(step.mid(1).toInt())->fileId;
                f.model->removeLibrary(f.model->getLibraryItemPtr(id, false));
                QVERIFY(!idsOf(view()->getDownloadedItems()).contains(id));
                QVERIFY(!rowIds(searchList()).contains(id));
                QVERIFY(!rowIds(mainList()).contains(id));
                continue;
            }
            QList<QPointer<QWidget>> before;
            for (int row = 0; row < searchList()->count(); ++row)
                before << searchList()->itemWidget(searchList()->item(row));
            QSet<QWidget *> spares;
            for (DownloadedOperateWd *spare : DownloadedRows::spareRows(searchList()))
                spares.insert(spare);
            counts.clear();
            searchEdit()->setText(step);
            const QString where = QStringLiteral("after \"%1\"").arg(step);
            QCOMPARE(child("stackedWidget")->property("currentIndex").toInt(), step.isEmpty() ? 0 : 1);
            if (step.isEmpty())
                continue;

            DownloadedWd fresh;
            fresh.loadDbLibraryItemVec(view()->getDownloadedItems());
            QSignalSpy freshCounts(&fresh, &DownloadedWd::sUpdateTableWidgetCount);
            fresh.findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"))->setText(step);
            auto *freshList = fresh.findChild<QListWidget *>(QStringLiteral("downloaded_search_tab"));
            auto *freshNotFound = fresh.findChild<QLabel *>(QStringLiteral("notFoundLabel"));

            QVERIFY2(rowIds(searchList()) == rowIds(freshList), qPrintable(where));
            QVERIFY2(shownRows(searchList()) == shownRows(freshList), qPrintable(where));
            QCOMPARE(searchList()->currentRow(), -1);
            QVERIFY(searchList()->selectedItems().isEmpty());
            QCOMPARE(searchList()->verticalScrollBar()->value(), 0);
            QCOMPARE(counts.last(), freshCounts.last());
            QCOMPARE(notFound()->isHidden(), freshNotFound->isHidden());
            if (!notFound()->isHidden())
                QCOMPARE(notFound()->text(), freshNotFound->text());
            // A plain search over the records finds the same.
            QList<int> expected;
            for (const LibraryItemPtr &record : view()->getDownloadedItems()) {
                if (record->title.contains(step, Qt::CaseInsensitive))
                    expected << record->fileId;
            }
            QVERIFY2(rowIds(searchList()) == expected.mid(0, 20), qPrintable(where));
            QCOMPARE(counts.last().at(1).toInt(), expected.size());
            // The rows there show the matches (also rows made before a load,
            // for records the view no longer has) with the row widgets they
            // had: a row widget is made only where the list had none, not
            // on its rows (a row keeps its widget only while it shows) nor
            // spare.
            QSet<QWidget *> reusable = spares;
            for (int row = 0; row < before.size(); ++row) {
                if (before.at(row))
                    reusable.insert(before.at(row));
                if (before.at(row) && row < searchList()->count())
                    QVERIFY2(searchList()->itemWidget(searchList()->item(row)) == before.at(row), qPrintable(where));
            }
            int made = 0;
            int withWidgets = 0;
            for (int row = 0; row < searchList()->count(); ++row) {
                QWidget *widget = searchList()->itemWidget(searchList()->item(row));
                withWidgets += widget ? 1 : 0;
                made += widget && !reusable.contains(widget) ? 1 : 0;
            }
            QCOMPARE(withWidgets, searchList()->count());
            QCOMPARE(made, qMax(0, withWidgets - reusable.size()));
            // The rows that went wait hidden, at most a window of them,
            // showing nothing; no other row widget is left.
            settleDeletions();
            const QList<DownloadedOperateWd *> spareAfter = DownloadedRows::spareRows(searchList());
            QVERIFY(spareAfter.size() <= 20);
            for (const DownloadedOperateWd *spare : spareAfter)
                QVERIFY(spare->isHidden() && spare->fileId() == -1 && !spare->libraryItem() && !spare->listItem());
            QCOMPARE(searchList()->viewport()->findChildren<DownloadedOperateWd *>().size(),
                     searchList()->count() + spareAfter.size());
        }
    }

    // Records arriving and leaving while a search is shown, the search list
    // scrolled meanwhile: after every step the search rows are a run of the
    // matches as the search found them, numbered as found, without those
    // that left and without the arrivals, and the tab counts them. Steps: a
    // text typed (compared with a view made afresh); "+title" a song
    // finished; "-n" the n-th match (as shown now) removed, "~n" the n-th
    // record of the view removed; ">" (">>>": three times) the search list
    // scrolled down, "<" up.
    void searchFollowsTheRecordsWhileShown_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("arrivals, scrolled to the end")
            << QStringList{"song", "+Song arrived", ">>>>>>>>>>>>>>>>>>>>>>>>>", "+Song late", "<<<", "son"};
        QTest::newRow("matches leaving in the window and beyond it, scrolled")
            << QStringList{"song", "-0", "-3", "-25", ">>>>>>", "-22", "<", "son"};
        QTest::newRow("records that do not match leaving, scrolled")
            << QStringList{"song 1", "~0", "~9", ">>>", "~30", "<", "song"};
        QTest::newRow("arrival and removal, then narrowed and widened")
            << QStringList{"song", "+Song new", "-2", ">>", "song 2", "+Song 2 new", "-0", ">", "s", "song"};
        QTest::newRow("cleared between") << QStringList{"song", "-1", "", "+Song late", "-0", "song", ">>>>", "-5"};
        QTest::newRow("nothing found, then records come and go")
            << QStringList{"zz", "+zz arrived", "~0", "zz", "-0", "z", "song 3", "-0", "-0", "-0"};
    }

    void searchFollowsTheRecordsWhileShown()
    {
        QFETCH(QStringList, steps);
        for (int i = 0; i < 50; ++i)
            f.add(QStringLiteral("%1 %2").arg(i % 4 == 3 ? "Other" : "Song").arg(i), i % 3 ? FILE_MUSIC : FILE_VIDEO);
        load();
        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        FoundRecords found;
        for (const QString &step : qAsConst(steps)) {
            const QString where = QStringLiteral("after \"%1\"").arg(step);
            if (step.startsWith(QLatin1Char('+'))) {
                const int id = f.add(step.mid(1), FILE_MUSIC);
                emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(id, false));
            } else if (step.startsWith(QLatin1Char('-')) || step.startsWith(QLatin1Char('~'))) {
                const int at = step.mid(1).toInt();
                const int id = step.startsWith(QLatin1Char('-')) ? found.idAt(at)
                                                                 : view()->getDownloadedItems().at(at)->fileId;
                f.model->removeLibrary(f.model->getLibraryItemPtr(id, false));
                found.remove(id);
            } else if (step.startsWith(QLatin1Char('>')) || step.startsWith(QLatin1Char('<'))) {
                for (const QChar c : step) {
                    if (c == QLatin1Char('>'))
                        emit baseList(true)->sScrollBarMax();
                    else
                        emit baseList(true)->sScrollBarMin();
                }
            } else {
                found.search(view()->getDownloadedItems(), step);
                searchEdit()->setText(step);
                if (step.isEmpty())
                    continue;
                DownloadedWd fresh;
                fresh.loadDbLibraryItemVec(view()->getDownloadedItems());
                fresh.findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"))->setText(step);
                QVERIFY2(shownRows(searchList())
                             == shownRows(fresh.findChild<QListWidget *>(QStringLiteral("downloaded_search_tab"))),
                         qPrintable(where));
            }
            settleDeletions();
            if (searchEdit()->text().isEmpty())
                continue;
            QVERIFY2(found.differenceFrom(searchList()).isEmpty(),
                     qPrintable(where + QLatin1Char(' ') + found.differenceFrom(searchList())));
            QVERIFY2(searchList()->count() >= qMin(20, found.size()), qPrintable(where));
            QCOMPARE(counts.last(), (QVariantList{0, found.size()}));
            QCOMPARE(notFound()->isHidden(), found.size() > 0);
        }
    }

    void searchMakesAWindowOfRows()
    {
        f.addMany(30, FILE_VIDEO, QStringLiteral("Clip"));
        f.add(QStringLiteral("Other"), FILE_MUSIC);
        load();
        searchEdit()->setText(QStringLiteral("clip"));
        QCOMPARE(searchList()->count(), 20);
        QCOMPARE(numberOf(searchList(), 0), QStringLiteral("01"));
        emit baseList(true)->sScrollBarMax();
        QCOMPARE(searchList()->count(), 21);
        QCOMPARE(mainList()->count(), 20);

        QSignalSpy counts(view(), &DownloadedWd::sUpdateTableWidgetCount);
        view()->findChild<QPushButton *>(QStringLiteral("downloaded_clearSearchBtn"))->click();
        QCOMPARE(searchEdit()->text(), QString());
        QCOMPARE(child("stackedWidget")->property("currentIndex").toInt(), 0);
        QCOMPARE(counts.last(), (QVariantList{0, 31}));
        QVERIFY(!child("downloaded_emptyallBtn")->isHidden());
        QVERIFY(child("downloaded_clearSearchBtn")->isHidden());
        // The search rows stay until the next search.
        QCOMPARE(searchList()->count(), 21);
    }

    void missingFiles()
    {
        const int keptStream = f.add(QStringLiteral("Stream"), FILE_VIDEO | FILE_M3U8, QString(), false);
        const int gone = f.add(QStringLiteral("Gone"), FILE_VIDEO, QString(), false);
        const int goneImage = f.add(QStringLiteral("Picture"), FILE_PHOTO, QString(), false);
        const int here = f.add(QStringLiteral("Here"), FILE_MUSIC);
        // Under a folder that is missing (a drive not mounted) a file is not
        // known to be gone.
        const int away = f.add(QStringLiteral("Away"), FILE_MUSIC, QStringLiteral("unplugged/away.mp3"), false);
        load();
        const QList<int> listed = idsOf(view()->getDownloadedItems());
        view()->CheckInvalidFiles();
        // The files are looked at on a worker thread: nothing has left yet.
        QVERIFY(view()->isCheckingInvalidFiles());
        QCOMPARE(idsOf(view()->getDownloadedItems()), listed);
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isCheckingInvalidFiles(), 20000);
        QCOMPARE(idsOf(view()->getDownloadedItems()), (QList<int>{away, here, keptStream}));
        QCOMPARE(rowIds(mainList()), (QList<int>{away, here, keptStream}));
        QVERIFY(f.present(away));
        QVERIFY(f.present(keptStream));
        QVERIFY(!f.present(gone));
        QVERIFY(!f.present(goneImage));
    }

    void playMusic()
    {
        const int id = f.add(QStringLiteral("Song"), FILE_MUSIC);
        load();
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QSignalSpy current(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        view()->onPlayItem(id);
        QCOMPARE(f.model->getLibraryItemPtr(id, false)->state, int(FILE_STATE_SEEN));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().toInt(), id);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().first().toInt(), id);
        QVERIFY(f.opened.urls.isEmpty());
    }

    void playOpensTheFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("hash") << "videos/a#b.mp4";
        QTest::newRow("question mark and percent") << "videos/what?100%.mp4";
        QTest::newRow("blank and non-ASCII") << "vidéos/Ünïcode clip 日本.mp4";
    }

    void playOpensTheFile()
    {
        QFETCH(QString, relative);
        const int id = f.add(QStringLiteral("Clip"), FILE_VIDEO, relative);
        f.add(QStringLiteral("Other"), FILE_VIDEO, QStringLiteral("videos/a.mp4"));
        load();
        view()->onPlayItem(id);
        QCOMPARE(f.opened.urls.size(), 1);
        QCOMPARE(f.opened.urls.first().toLocalFile(), f.save + relative);
        QVERIFY(QFile::exists(f.opened.urls.first().toLocalFile()));
    }

    void otherActions()
    {
        const int id = f.add(QStringLiteral("Clip"), FILE_VIDEO, QStringLiteral("videos/a#1.mp4"));
        load();
        QGuiApplication::clipboard()->clear();
        view()->onCopyLink(id);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 f.model->getLibraryItemPtr(id, false)->sourceUrl);
        QCOMPARE(f.model->getLibraryItemPtr(id, false)->state, int(FILE_STATE_SEEN));

        view()->onOpenFileLocation(id);
        QCOMPARE(f.opened.urls.size(), 1);
        QCOMPARE(f.opened.urls.first().toLocalFile(), f.save + QStringLiteral("videos"));

        QSignalSpy browse(f.model, &DataManage::sViewSourceLink);
        view()->onOpenLinkInBrowser(id);
        QCOMPARE(browse.count(), 1);
    }

    void goneRecordDoesNothing()
    {
        const int id = f.add(QStringLiteral("Clip"), FILE_VIDEO);
        const int other = f.add(QStringLiteral("Other"), FILE_MUSIC);
        load();
        Database::Instance()->libraryRemoveFile(id);
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        QSignalSpy removed(f.model, &DataManage::sRemoveLibraryItem);
        QSignalSpy seen(view(), &DownloadedWd::sNotNewFile);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        view()->onPlayItem(id);
        view()->onCopyLink(id);
        view()->onOpenFileLocation(id);
        view()->onOpenLinkInBrowser(id);
        view()->onClickedItem(id);
        view()->onOperateWdRemoveItem(id);
        view()->onPlayItem(987654);
        QVERIFY(f.opened.urls.isEmpty());
        QCOMPARE(states.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(seen.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(mainList()->count(), 2);
        QVERIFY(f.present(other));
    }

    void alreadyInPlaylistOnlyWhileVisible()
    {
        const int id = f.add(QStringLiteral("Song"), FILE_MUSIC);
        load();
        QVERIFY(Playlist::Instance()->addMusic(id, 1));
        {
            TestSupport::ModalAnswerer hidden;
            Playlist::Instance()->addMusic(f.model->getLibraryItemPtr(id, false), 1, true);
            QTest::qWait(30);
            QVERIFY(hidden.seen.isEmpty());
        }
        view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view()));
        TestSupport::ModalAnswerer shown;
        Playlist::Instance()->addMusic(f.model->getLibraryItemPtr(id, false), 1, true);
        QCOMPARE(shown.seen, QStringList{QStringLiteral("AutoCloseMessageBox")});
    }

    void clickedRowMarksItsRecords()
    {
        const int id = f.add(QStringLiteral("Song"), FILE_MUSIC);
        load();
        searchEdit()->setText(QStringLiteral("so"));
        // The item lives only while the signal is sent.
        QList<int> seen;
        connect(view(), &DownloadedWd::sNotNewFile, this, [&seen](LibraryItem *item) { seen << item->fileId; });
        view()->onClickedItem(id);
        QCOMPARE(seen, QList<int>{id});
        QVERIFY(!view()->getDownloadedItems().first()->isNewFile());
        QCOMPARE(f.model->getLibraryItemPtr(id, false)->state, int(FILE_STATE_SEEN));
    }

    void rowDeletedFromItsOwnSignal_data()
    {
        QTest::addColumn<bool>("inSearch");
        QTest::addColumn<bool>("throughMenu");
        QTest::newRow("library") << false << false;
        QTest::newRow("search") << true << false;
        QTest::newRow("library, row menu") << false << true;
        QTest::newRow("search, row menu") << true << true;
    }

    void rowDeletedFromItsOwnSignal()
    {
        QFETCH(bool, inSearch);
        QFETCH(bool, throughMenu);
        const QList<int> ids = f.addMany(3, FILE_VIDEO, QStringLiteral("Clip"));
        load();
        if (inSearch)
            searchEdit()->setText(QStringLiteral("clip"));
        QListWidget *list = inSearch ? searchList() : mainList();
        QPointer<QWidget> row = list->itemWidget(list->item(1));
        QVERIFY(row);
        const QString file = f.model->getLibraryItemPtr(ids.at(1), false)->filePath;

        // The row asks for its own removal; the model's removal signal comes
        // back into the view while the row's signal is still being sent (and,
        // from the menu, while the menu, a child of the row, is sending its
        // own and then closes itself).
        if (throughMenu) {
            QVERIFY(QMetaObject::invokeMethod(row, "onMenu", Q_ARG(QPoint, QPoint(100, 100))));
            auto *menu = row->findChild<DownloadedMenu *>();
            QVERIFY(menu);
            menu->findChild<QPushButton *>(QStringLiteral("downloadedMenuDeleteBtn"))->click();
        } else {
            QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, ids.at(1))));
        }
        QVERIFY(row);
        QVERIFY(row->isHidden());
        QVERIFY(!rowIds(list).contains(ids.at(1)));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!f.present(ids.at(1)));
        settleDeletions();
        QVERIFY(row.isNull());
        QCOMPARE(view()->getDownloadedItems().size(), 2);
    }

    void duplicateIdsStillScroll()
    {
        f.addMany(22, FILE_MUSIC, QStringLiteral("Song"));
        QList<LibraryItemPtr> records = DownloadedLibraryFixture::library();
        records.insert(20, records.at(19));
        view()->loadDbLibraryItemVec(records);
        QCOMPARE(mainList()->count(), 20);
        for (int i = 0; i < 5; ++i)
            emit baseList(false)->sScrollBarMax();
        // Past the doubled record, to the oldest.
        QCOMPARE(DownloadedRows::fileIdOfRow(mainList(), mainList()->count() - 1), records.last()->fileId);
    }

    // A list that grows as the user reaches its end keeps a row for every
    // record reached, so that its scroll range covers them all, but row
    // widgets only on the rows that show and a margin, a window of 20 rows:
    // however far it grew, and wherever it is moved afterwards, the rows
    // that show carry the widgets of their own records, numbered.
    void growingListKeepsAWindowOfRowWidgets_data()
    {
        QTest::addColumn<bool>("inSearch");
        QTest::addColumn<QString>("growth");
        QTest::newRow("library, end signals") << false << "signal";
        QTest::newRow("library, wheel at the bottom") << false << "wheel";
        QTest::newRow("library, slider held at the bottom") << false << "slider";
        QTest::newRow("search, end signals") << true << "signal";
        QTest::newRow("search, wheel at the bottom") << true << "wheel";
    }

    void growingListKeepsAWindowOfRowWidgets()
    {
        QFETCH(bool, inSearch);
        QFETCH(QString, growth);
        showLoaded(300);
        if (inSearch)
            searchEdit()->setText(QStringLiteral("song"));
        DownloadBaseListWidget *list = baseList(inSearch);
        const QList<LibraryItemPtr> records = inSearch ? view()->searchItems() : view()->getDownloadedItems();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        for (int step = 0; step < 150; ++step) {
            if (growth == QLatin1String("wheel")) {
                turnWheel(list);
            } else if (growth == QLatin1String("slider")) {
                // As the drag timer ticks with the slider at the bottom: the
                // slider stays where it was while the row comes.
                bar->setValue(bar->maximum());
                list->onScrollSliderMoving();
            } else {
                emit list->sScrollBarMax();
            }
            QCOMPARE(list->count(), 21 + step);
            if (growth != QLatin1String("slider"))
                QCOMPARE(bar->value(), bar->maximum());
        }
        QCOMPARE(list->count(), 170);
        QString fault = windowFault(list, records);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Back and forth: the slider, the keys, the wheel.
        const QList<QPair<QString, std::function<void()>>> moves{
            {QStringLiteral("top"), [bar] { bar->setValue(0); }},
            {QStringLiteral("middle"), [bar] { bar->setValue(bar->maximum() / 2); }},
            {QStringLiteral("bottom"), [bar] { bar->setValue(bar->maximum()); }},
            {QStringLiteral("Home"), [list] { QTest::keyClick(list, Qt::Key_Home); }},
            {QStringLiteral("Page Down"), [list] { QTest::keyClick(list, Qt::Key_PageDown); }},
            {QStringLiteral("Down"), [list] { QTest::keyClick(list, Qt::Key_Down); }},
            {QStringLiteral("End"), [list] { QTest::keyClick(list, Qt::Key_End); }},
            {QStringLiteral("Page Up"), [list] { QTest::keyClick(list, Qt::Key_PageUp); }},
            {QStringLiteral("wheel up"),
             [list] {
                 for (int notch = 0; notch < 7; ++notch)
                     turnWheel(list, false);
             }},
            {QStringLiteral("wheel down"),
             [list] {
                 for (int notch = 0; notch < 3; ++notch)
                     turnWheel(list);
             }},
            {QStringLiteral("a third, then a row"),
             [bar] {
                 bar->setValue(bar->maximum() / 3);
                 bar->setValue(bar->value() + bar->singleStep());
             }},
        };
        for (const auto &move : moves) {
            move.second();
            fault = windowFault(list, records);
            QVERIFY2(fault.isEmpty(), qPrintable(move.first + QLatin1String(": ") + fault));
        }
        // The scroll range covers every row grown.
        bar->setValue(0);
        QVERIFY(rowsShown(list).contains(0));
        bar->setValue(bar->maximum());
        QVERIFY(rowsShown(list).contains(list->count() - 1));
    }

    // A row deleted at the end of a list grown by the wheel: while the list
    // lays its rows out again, its window still covers only the rows that
    // show, so the delete makes no widget for the other rows (it once made
    // one for every row grown, and let them all go again).
    void rowDeletedAtTheEndOfAGrownList_data()
    {
        QTest::addColumn<bool>("inSearch");
        QTest::addColumn<bool>("lowest");
        QTest::newRow("library, the lowest row") << false << true;
        QTest::newRow("library, the highest row that shows") << false << false;
        QTest::newRow("search, the lowest row") << true << true;
    }

    void rowDeletedAtTheEndOfAGrownList()
    {
        QFETCH(bool, inSearch);
        QFETCH(bool, lowest);
        showLoaded(300);
        if (inSearch)
            searchEdit()->setText(QStringLiteral("song"));
        DownloadBaseListWidget *list = baseList(inSearch);
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        for (int step = 0; step < 150; ++step)
            turnWheel(list);
        QCOMPARE(list->count(), 170);
        QCOMPARE(bar->value(), bar->maximum());
        settleDeletions();
        const int widgetsBefore = view()->findChildren<DownloadedOperateWd *>().size();
        const QList<int> shown = rowsShown(list);
        QVERIFY(shown.size() > 2);
        const int row = lowest ? shown.last() : shown.first();
        QCOMPARE(row == list->count() - 1, lowest);
        auto *widget = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(row)));
        QVERIFY(widget);
        const int fileId = widget->fileId();

        QVERIFY(QMetaObject::invokeMethod(widget, "sRemoveItem", Q_ARG(int, fileId)));

        // Counted before the event loop frees what the delete let go.
        const int widgetsAfter = view()->findChildren<DownloadedOperateWd *>().size();
        QVERIFY2(widgetsAfter <= widgetsBefore + 2,
                 qPrintable(QStringLiteral("%1 row widgets before, %2 after").arg(widgetsBefore).arg(widgetsAfter)));
        QVERIFY(!rowIds(list).contains(fileId));
        QVERIFY(!f.present(fileId));
        if (!inSearch) {
            const QString fault = windowFault(list, view()->getDownloadedItems());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // (Search rows keep the numbers they were found with.)
        settleDeletions();
        QVERIFY(!rowsShown(list).isEmpty());
        for (int shownRow : rowsShown(list))
            QVERIFY(list->itemWidget(list->item(shownRow)));
    }

    // What a row shows beyond its record, its new mark cleared or the
    // current (played) row, stays with the row while its widget serves
    // other rows and comes back with it; a mark cleared while the row had
    // no widget shows once it has one again.
    void rowStateOutlastsItsWidget_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileShown");
        QTest::newRow("seen in another tab, shown") << "another tab" << true;
        QTest::newRow("seen in another tab, scrolled away") << "another tab" << false;
        QTest::newRow("state changed by the model, shown") << "state" << true;
        QTest::newRow("state changed by the model, scrolled away") << "state" << false;
    }

    void rowStateOutlastsItsWidget()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileShown);
        showLoadedAndScrolledToEnd(200, 80);
        QListWidget *list = mainList();
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(list->count(), 100);
        bar->setValue(0);
        const int seen = DownloadedRows::fileIdOfRow(list, 2);
        const int played = DownloadedRows::fileIdOfRow(list, 3);
        // The number shows the new mark in its own colour.
        const auto isNewRow = [list](int row) {
            QWidget *widget = list->itemWidget(list->item(row));
            auto *number = widget ? widget->findChild<QLabel *>(QStringLiteral("downloadedIndex")) : nullptr;
            return number && number->styleSheet().contains(QStringLiteral("rgba(28, 141, 252, 1)"));
        };
        QVERIFY(isNewRow(2));
        if (!whileShown)
            bar->setValue(bar->maximum());
        QVERIFY(rowsShown(list).contains(2) == whileShown);
        if (how == QLatin1String("another tab")) {
            const LibraryItemPtr record = f.model->getLibraryItemPtr(seen, false);
            record->setNotNewFile();
            view()->onNotNewFile(record.data());
        } else {
            f.model->changeFileState(seen, FILE_STATE_SEEN);
        }
        view()->onPlayMusic(played);
        QCOMPARE(list->currentRow(), 3);

        // Away and back, twice, the row widgets serving other rows between.
        for (int round = 0; round < 2; ++round) {
            bar->setValue(bar->maximum());
            QVERIFY(!list->itemWidget(list->item(2)));
            bar->setValue(0);
            const QString fault = windowFault(list, view()->getDownloadedItems());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY(!isNewRow(2));
            QVERIFY(isNewRow(1));
            QVERIFY(isNewRow(4));
            QCOMPARE(list->currentRow(), 3);
            QVERIFY(list->item(3)->isSelected());
        }
    }

    // Rows that come and go while the list shows its middle: the rows that
    // show follow (shifted, renumbered, refilled), the widgets stay a
    // window; Delete All takes every row and every row widget.
    void rowsComeAndGoWhileScrolled_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed where it shows") << "shown";
        QTest::newRow("removed above the rows that show") << "above";
        QTest::newRow("removed below the rows that show") << "below";
        QTest::newRow("many removed at once") << "many";
        QTest::newRow("finished at the top, then reached") << "finished";
        QTest::newRow("vanished file") << "vanished";
        QTest::newRow("Delete All") << "delete all";
    }

    void rowsComeAndGoWhileScrolled()
    {
        QFETCH(QString, change);
        showLoadedAndScrolledToEnd(200, 80);
        QListWidget *list = mainList();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(50 * DownloadedRows::kRowHeight);
        const QList<int> shown = rowsShown(list);
        QVERIFY(shown.contains(52));
        const QList<LibraryItemPtr> records = view()->getDownloadedItems();
        if (change == QLatin1String("shown")) {
            f.model->removeLibrary(records.at(52));
        } else if (change == QLatin1String("above")) {
            f.model->removeLibrary(records.at(2));
        } else if (change == QLatin1String("below")) {
            f.model->removeLibrary(records.at(90));
        } else if (change == QLatin1String("many")) {
            QVector<int> ids;
            for (int row = 40; row < 60; ++row)
                ids << records.at(row)->fileId;
            ids << records.at(150)->fileId;
            f.model->removeLibraryItems(ids, false);
        } else if (change == QLatin1String("finished")) {
            const int id = f.add(QStringLiteral("Arrived"), FILE_MUSIC);
            emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(id, false));
            bar->setValue(0);
            emit baseList(false)->sScrollBarMin();
            QCOMPARE(DownloadedRows::fileIdOfRow(list, 0), id);
        } else if (change == QLatin1String("vanished")) {
            QVERIFY(QFile::remove(records.at(51)->filePath));
            view()->CheckInvalidFiles();
            QTRY_VERIFY_WITH_TIMEOUT(!view()->isCheckingInvalidFiles(), 20000);
            QCOMPARE(view()->getDownloadedItems().size(), records.size() - 1);
        } else {
            TestSupport::ModalAnswerer answer([](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))->click();
            });
            view()->onEmptyallClicked();
            QCOMPARE(answer.seen, QStringList{QStringLiteral("DeleteMessageBox")});
            QVERIFY(view()->getDownloadedItems().isEmpty());
        }
        const QString fault = windowFault(list, view()->getDownloadedItems());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (change == QLatin1String("delete all")) {
            QCOMPARE(list->count(), 0);
            QVERIFY(list->viewport()->findChildren<DownloadedOperateWd *>().isEmpty());
        } else {
            QVERIFY(list->count() >= 80);
            for (int step = 0; step < 3; ++step) {
                bar->setValue(step * bar->maximum() / 2);
                const QString moved = windowFault(list, view()->getDownloadedItems());
                QVERIFY2(moved.isEmpty(), qPrintable(moved));
            }
        }
    }

    // A row whose menu is open keeps its widget, and the menu its record,
    // while the row leaves the rows that show.
    void openMenuKeepsItsRow()
    {
        showLoadedAndScrolledToEnd(200, 80);
        QListWidget *list = mainList();
        list->verticalScrollBar()->setValue(0);
        const LibraryItemPtr record = view()->getDownloadedItems().at(2);
        QPointer<DownloadedOperateWd> row = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(2)));
        QVERIFY(row);
        QVERIFY(QMetaObject::invokeMethod(row, "onMenu", Q_ARG(QPoint, QPoint(100, 100))));
        auto *menu = row->findChild<DownloadedMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(!rowsShown(list).contains(2));
        QCOMPARE(list->itemWidget(list->item(2)), row.data());
        QCOMPARE(row->fileId(), record->fileId);
        menu->findChild<QPushButton *>(QStringLiteral("downloadedMenuDeleteBtn"))->click();
        QVERIFY(!f.present(record->fileId));
        QVERIFY(!rowIds(list).contains(record->fileId));
        QCOMPARE(view()->getDownloadedItems().size(), 199);
        const QString fault = windowFault(list, view()->getDownloadedItems());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

SONGVANE_TEST_MAIN(TestDownloadedWd)
#include "tst_downloadedwd.moc"
