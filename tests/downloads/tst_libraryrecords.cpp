// A tab's records (LibraryRecords) as the model's removals reach them, a
// group of ids at a time: after every step the records, their places and
// the title index's ids are what a plain list would hold, wherever the
// group's records lie; and a Delete All in groups looks at each record a
// bounded number of times, not once for every group.
#include "downloads/DownloadedRows.h"
#include "downloads/LibraryRecords.h"
#include "tests/support/TestEnvironment.h"

#include <QtTest>

#include <algorithm>

namespace {

LibraryItemPtr record(int fileId)
{
    LibraryItemPtr made(new LibraryItem);
    made->fileId = fileId;
    made->title = QStringLiteral("Song %1").arg(fileId);
    return made;
}

QList<LibraryItemPtr> recordsWithIds(int count)
{
    QList<LibraryItemPtr> records;
    for (int id = 0; id < count; ++id)
        records << record(id);
    return records;
}

} // namespace

class TestLibraryRecords : public QObject
{
    Q_OBJECT

private slots:
    // Steps over the records of ids 0..19 (id 5 listed a second time, after
    // id 12): "*id id ..." removeMany of those ids; "-id" removeOne; "+id" a
    // record put first; "/" the titles folded (the list loaded unfolded).
    void removalsLeaveWhatAPlainListLeaves_data()
    {
        QTest::addColumn<bool>("folded");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("groups in the list's order")
            << true << QStringList{"*0 1 2 3", "*4 5 6", "*7 8 9 10 11 12", "*13 14 15 16 17 18 19"};
        QTest::newRow("groups in order, a record staying between them")
            << true << QStringList{"*0 2 3", "*4 6", "*8 9 10", "*11 13 14", "*15 16 19"};
        QTest::newRow("a group before the last one's end (wrapping round)")
            << true << QStringList{"*10 11 12", "*0 1 2", "*18 19", "*3 17 4", "*13"};
        QTest::newRow("scattered ids, ids not listed, a group of nothing")
            << true << QStringList{"*19 0 7 13 40", "*41 42", "*", "*1 18 6 12", "*14"};
        QTest::newRow("an id listed twice goes with both records")
            << true << QStringList{"*4 5", "*13 6", "*5"};
        QTest::newRow("arrivals and single removals between groups")
            << true << QStringList{"*0 1 2", "+100", "*3 4", "-6", "+101", "*100 101 7 8", "-5", "*9 10 5", "+102",
                                   "*102"};
        QTest::newRow("titles not folded yet, then folded")
            << false << QStringList{"*0 1 2", "*5 9", "/", "*3 4", "*6 7 8", "+100", "*100 10"};
    }

    void removalsLeaveWhatAPlainListLeaves()
    {
        QFETCH(bool, folded);
        QFETCH(QStringList, steps);
        QList<LibraryItemPtr> plain = recordsWithIds(20);
        plain.insert(13, record(5));
        LibraryRecords records(&LibraryItem::allListIndex, &LibraryItem::allSearchIndex);
        if (folded) {
            records.take(plain, false);
        } else {
            for (int i = 0; i < plain.size(); ++i)
                plain.at(i)->allListIndex = i;
            records.set(plain, false);
        }
        for (const QString &step : qAsConst(steps)) {
            const QString where = QStringLiteral("after \"%1\"").arg(step);
            const QChar kind = step.at(0);
            const QString rest = step.mid(1);
            if (kind == QLatin1Char('*')) {
                QVector<int> listed;
                for (const QString &id : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    listed << id.toInt();
                const QVector<int> ids = DownloadedRows::sortedIds(listed);
                int first = -1;
                QList<LibraryItemPtr> kept;
                for (int i = 0; i < plain.size(); ++i) {
                    if (!DownloadedRows::holdsId(ids, plain.at(i)->fileId))
                        kept << plain.at(i);
                    else if (first < 0)
                        first = i;
                }
                plain = kept;
                QVERIFY2(records.removeMany(ids) == first, qPrintable(where));
            } else if (kind == QLatin1Char('-')) {
                const int id = rest.toInt();
                int place = -1;
                for (int i = 0; i < plain.size() && place < 0; ++i) {
                    if (plain.at(i)->fileId == id)
                        place = i;
                }
                if (place >= 0)
                    plain.removeAt(place);
                QVERIFY2(records.removeOne(id) == place, qPrintable(where));
            } else if (kind == QLatin1Char('+')) {
                const LibraryItemPtr arrived = record(rest.toInt());
                plain.prepend(arrived);
                records.prepend(arrived);
            } else {
                while (records.fold(4)) {
                }
            }
            QVERIFY2(records.records() == plain, qPrintable(where));
            QVector<int> ids;
            for (int i = 0; i < plain.size(); ++i) {
                ids << plain.at(i)->fileId;
                QVERIFY2(plain.at(i)->allListIndex == i, qPrintable(where));
                // The first record of its id, found through the index's ids.
                const int id = plain.at(i)->fileId;
                const auto first = std::find_if(plain.cbegin(), plain.cend(),
                                                [id](const LibraryItemPtr &listed) { return listed->fileId == id; });
                QVERIFY2(records.recordWithId(id) == *first, qPrintable(where));
            }
            QVERIFY2(records.fileIds() == ids, qPrintable(where));
        }
    }

    // A Delete All in groups of 256 ids in the list's order, of every
    // record and of every other one (the rest staying at the front as the
    // groups pass them): each record is looked at a few times at most,
    // however many groups there are.
    void aDeleteAllLooksAtEachRecordAFewTimes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("every");
        QTest::newRow("every record, 2,000") << 2000 << 1;
        QTest::newRow("every record, 20,000") << 20000 << 1;
        QTest::newRow("every other record, 20,000") << 20000 << 2;
    }

    void aDeleteAllLooksAtEachRecordAFewTimes()
    {
        QFETCH(int, count);
        QFETCH(int, every);
        const QList<LibraryItemPtr> all = recordsWithIds(count);
        LibraryRecords records(&LibraryItem::allListIndex, &LibraryItem::allSearchIndex);
        records.take(all, false);
        QVector<int> removed;
        for (int id = 0; id < count; id += every)
            removed << id;
        for (int from = 0; from < removed.size(); from += 256)
            records.removeMany(DownloadedRows::sortedIds(removed.mid(from, 256)));
        QVector<int> staying;
        for (int id = 0; id < count; ++id) {
            if (id % every != 0)
                staying << id;
        }
        QCOMPARE(records.fileIds(), staying);
        QVERIFY2(records.recordsVisited() <= 2 * qint64(count),
                 qPrintable(QStringLiteral("%1 records looked at").arg(records.recordsVisited())));
    }
};

SONGVANE_TEST_MAIN(TestLibraryRecords)
#include "tst_libraryrecords.moc"
