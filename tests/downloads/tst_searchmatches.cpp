// The title search's matches (TitleIndex::search into SearchMatches) over a
// record list that changes while they are shown, as a library view changes
// it: after every step the matches are those of a plain search over the
// list when it was searched, in order, each numbered as found, without the
// records that left since and without those that arrived, and the list is
// what a plain list would be.
#include "downloads/DownloadedRows.h"
#include "downloads/SearchMatches.h"
#include "downloads/TitleIndex.h"
#include "tests/support/TestEnvironment.h"

#include <QtTest>

namespace {

LibraryItemPtr record(int fileId, const QString &title)
{
    LibraryItemPtr made(new LibraryItem);
    made->fileId = fileId;
    made->title = title;
    return made;
}

} // namespace

class TestSearchMatches : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "?text" a search (narrowing the last one where the text grew
    // from it, as the views decide); "+id title" a record put first; "-id"
    // the first record with that id removed (found through the index's
    // ids); "*id id ..." every record with one of those ids removed at once;
    // "&id id ..." the same by the records' places, a run of neighbouring
    // places at a time (the index first, then the list and the matches);
    // "=" the list replaced by new records of the same ids and titles (a
    // new load).
    void followsTheRecords_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("narrowing, widening, nothing")
            << QStringList{"?s", "?se", "?ses", "?session 1", "?session 1x", "?s", "?zz", "?e"};
        QTest::newRow("arrivals and removals while shown")
            << QStringList{"?session", "+100 Session new", "-3", "-7", "+101 Other", "-100", "-1", "?session",
                           "?sessio"};
        QTest::newRow("removals before, inside and after the matches")
            << QStringList{"?river", "-0", "-11", "-2", "-13", "?r", "-12", "+102 River", "-102", "?riv"};
        QTest::newRow("a record listed twice, its first copy not matching")
            << QStringList{"?session", "-4", "?session", "-4", "-4", "?ses"};
        QTest::newRow("the list replaced while shown")
            << QStringList{"?session", "=", "-3", "+103 Session late", "?sess", "=", "?se"};
        QTest::newRow("many at once while shown")
            << QStringList{"?session", "*3 7 100 0", "?sess", "*4", "?s", "*13 12 1 2", "?se", "?e", "*5 6 8 9 10 11"};
        QTest::newRow("many at once, then one, arrivals between")
            << QStringList{"?river", "+100 River first", "*11 100", "-13", "?r", "+101 river", "*4 101 2", "?riv"};
        QTest::newRow("many at once after a new load")
            << QStringList{"?session", "=", "*3 7", "?sessi", "=", "*0 13", "?s"};
        QTest::newRow("runs of places while shown")
            << QStringList{"?session", "&0 1 4 3", "?sess", "&12 13 11", "+104 Session new", "&104 5 7", "?se",
                           "&2 6 8 9 10", "?s"};
        QTest::newRow("runs of places, arrivals into the room they leave")
            << QStringList{"?river", "&0 4 2 3", "+105 River", "+106 river", "?riv", "&105 106 1 5", "?r", "&200"};
        QTest::newRow("runs of places after a new load")
            << QStringList{"?session", "=", "&3 7 8", "?sessi", "=", "&0 1 13", "?s"};
        QTest::newRow("titles beyond ASCII")
            << QStringList{"?\u00e9", "?\u00e9t", "-9", "?\u00c9T\u00c9", "?k", "?\u212A", "-4", "?\u017f", "?s"};
    }

    void followsTheRecords()
    {
        QFETCH(QStringList, steps);
        const QStringList titles{"Session %1",       "river night %1", "\u00c9t\u00e9 %1", "\u212Aelvin %1",
                                 "\u017fession %1", "Piano %1",       "SESSION river %1"};
        QList<LibraryItemPtr> records;
        for (int i = 0; i < 14; ++i)
            records << record(i, titles.at(i % titles.size()).arg(i));
        // Id 4 listed twice: first as a title no search here finds.
        records.insert(2, record(4, QStringLiteral("Other")));

        TitleIndex index;
        index.extend(records, records.size());
        SearchMatches matches;
        QString matched;
        // The reference: the records the last search found, with their
        // numbers, and the list as plain list operations leave it.
        QList<QPair<LibraryItemPtr, int>> found;
        for (const QString &step : qAsConst(steps)) {
            const QString where = QStringLiteral("after \"%1\"").arg(step);
            const QChar kind = step.at(0);
            const QString rest = step.mid(1);
            if (kind == QLatin1Char('?')) {
                const bool narrows = !matched.isEmpty() && rest.contains(matched, Qt::CaseInsensitive);
                index.search(records, rest, matches, narrows);
                matched = rest;
                found.clear();
                for (const LibraryItemPtr &candidate : qAsConst(records)) {
                    if (candidate->title.contains(rest, Qt::CaseInsensitive))
                        found.append({candidate, found.size()});
                }
            } else if (kind == QLatin1Char('+')) {
                const LibraryItemPtr arrived = record(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                                                      rest.section(QLatin1Char(' '), 1));
                QList<LibraryItemPtr> plain = records;
                plain.prepend(arrived);
                matches.prependTo(records, arrived);
                index.prepend(*arrived);
                QCOMPARE(records, plain);
                matched.clear();
            } else if (kind == QLatin1Char('-')) {
                const int id = rest.toInt();
                QList<LibraryItemPtr> plain = records;
                int place = -1;
                for (int i = 0; i < plain.size() && place < 0; ++i) {
                    if (plain.at(i)->fileId == id)
                        place = i;
                }
                if (place >= 0)
                    plain.removeAt(place);
                QCOMPARE(matches.removeFrom(records, id, &index), place);
                index.removeAt(place);
                QCOMPARE(records, plain);
                for (int i = 0; i < found.size(); ++i) {
                    if (found.at(i).first->fileId == id) {
                        found.removeAt(i);
                        break;
                    }
                }
                matched.clear();
            } else if (kind == QLatin1Char('*')) {
                QVector<int> listed;
                for (const QString &id : rest.split(QLatin1Char(' ')))
                    listed << id.toInt();
                const QVector<int> ids = DownloadedRows::sortedIds(listed);
                QList<LibraryItemPtr> plain;
                std::vector<bool> keep;
                for (const LibraryItemPtr &candidate : qAsConst(records)) {
                    keep.push_back(!DownloadedRows::holdsId(ids, candidate->fileId));
                    if (keep.back())
                        plain << candidate;
                }
                index.keepOnly(keep);
                matches.keepOnly(records, keep, ids);
                QCOMPARE(records, plain);
                for (int i = found.size() - 1; i >= 0; --i) {
                    if (DownloadedRows::holdsId(ids, found.at(i).first->fileId))
                        found.removeAt(i);
                }
                matched.clear();
            } else if (kind == QLatin1Char('&')) {
                QVector<int> listed;
                for (const QString &id : rest.split(QLatin1Char(' ')))
                    listed << id.toInt();
                const QVector<int> ids = DownloadedRows::sortedIds(listed);
                QList<LibraryItemPtr> plain;
                QVector<int> places;
                for (int i = 0; i < records.size(); ++i) {
                    if (DownloadedRows::holdsId(ids, records.at(i)->fileId))
                        places << i;
                    else
                        plain << records.at(i);
                }
                index.removePlaces(places);
                matches.removePlaces(records, places, ids);
                QCOMPARE(records, plain);
                for (int i = found.size() - 1; i >= 0; --i) {
                    if (DownloadedRows::holdsId(ids, found.at(i).first->fileId))
                        found.removeAt(i);
                }
                matched.clear();
            } else {
                QList<LibraryItemPtr> loaded;
                for (const LibraryItemPtr &old : qAsConst(records))
                    loaded << record(old->fileId, old->title);
                records = loaded;
                index.clear();
                index.extend(records, records.size());
                matched.clear();
            }
            QVERIFY2(matches.size() == found.size(), qPrintable(where));
            for (int i = 0; i < found.size(); ++i) {
                QVERIFY2(matches.at(i) == found.at(i).first, qPrintable(where));
                QVERIFY2(matches.foundAt(i) == found.at(i).second, qPrintable(where));
            }
            QCOMPARE(matches.toList().size(), found.size());
            // The index's ids stand beside the records they cover.
            QCOMPARE(index.size(), records.size());
            for (int i = 0; i < records.size(); ++i)
                QVERIFY2(index.idAt(i) == records.at(i)->fileId, qPrintable(where));
        }
    }
};

SONGVANE_TEST_MAIN(TestSearchMatches)
#include "tst_searchmatches.moc"
