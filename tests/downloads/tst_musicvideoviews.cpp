// The music and video tabs keep their kind's finished records, newest
// first, number their positions, show a first window of rows and report
// their counts.
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/MusicWd.h"
#include "downloads/NoFilesYet.h"
#include "downloads/VideoWd.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QSignalSpy>

namespace {
LibraryItemPtr record(int fileId, int kind)
{
    LibraryItemPtr item(new LibraryItem);
    item->fileId = fileId;
    item->medialocation = kind;
    return item;
}

template <typename View>
void checkView(int fileType, int kind, int LibraryItem::*position)
{
    View view;
    auto *panel = view.template findChild<NoFilesYet *>();
    QSignalSpy counts(&view, &View::sUpdateTableWidgetCount);
    view.loadDbLibraryItemVec({});
    QCOMPARE(counts.takeLast(), QVariantList({fileType, 0}));
    QVERIFY(!panel->isHidden());

    view.loadDbLibraryItemVec({record(30, kind), record(20, kind)});
    QCOMPARE(counts.takeLast(), QVariantList({fileType, 2}));
    QVERIFY(panel->isHidden());

    // Still downloading, or another kind: not taken, nothing reported.
    view.onArchivesLibraryItem(record(40, kind | FILE_DOWNLOADING));
    view.onArchivesLibraryItem(record(41, kind == FILE_MUSIC ? FILE_VIDEO : FILE_MUSIC));
    view.onArchivesLibraryItem(LibraryItemPtr());
    QCOMPARE(counts.count(), 0);

    view.onArchivesLibraryItem(record(50, kind));
    QCOMPARE(counts.takeLast(), QVariantList({fileType, 3}));
    QList<int> ids;
    QList<int> positions;
    for (const LibraryItemPtr &item : view.libraryItems()) {
        ids << item->fileId;
        positions << (*item).*position;
    }
    QCOMPARE(ids, QList<int>({50, 30, 20}));
    QCOMPARE(positions, QList<int>({0, 1, 2}));
}

// The rows of the view's list, top to bottom: "<fileId>:<number shown>".
template <typename View>
QStringList rows(View &view)
{
    QStringList shown;
    QListWidget *list = view.listWidget();
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(i)));
        shown << QStringLiteral("%1:%2").arg(row->fileId()).arg(
            row->template findChild<QLabel *>(QStringLiteral("downloadedIndex"))->text());
    }
    return shown;
}

template <typename View>
void checkRows(int kind)
{
    View view;
    QList<LibraryItemPtr> records;
    for (int i = 0; i < 20; ++i)
        records << record(100 - i, kind);
    view.loadDbLibraryItemVec(records);
    QStringList shown = rows(view);
    QCOMPARE(shown.size(), 15);
    QCOMPARE(shown.first(), QStringLiteral("100:01"));
    QCOMPARE(shown.last(), QStringLiteral("86:15"));

    // A full window shows a new record only when the user scrolls up.
    view.onArchivesLibraryItem(record(200, kind));
    shown = rows(view);
    QCOMPARE(shown.first(), QStringLiteral("100:02"));

    // With room, the new record comes in at the top.
    View small;
    small.loadDbLibraryItemVec({record(10, kind)});
    small.onArchivesLibraryItem(record(11, kind));
    QCOMPARE(rows(small), QStringList({"11:01", "10:02"}));

    // Another tab cleared the new mark of a record of this kind.
    auto *index = small.listWidget()->itemWidget(small.listWidget()->item(1))->template findChild<QLabel *>(
        QStringLiteral("downloadedIndex"));
    QVERIFY(!index->styleSheet().isEmpty());
    LibraryItemPtr other = record(10, kind == FILE_MUSIC ? FILE_VIDEO : FILE_MUSIC);
    small.onNotNewFile(other.data());
    QVERIFY(!index->styleSheet().isEmpty());
    small.onNotNewFile(small.libraryItems().at(1).data());
    QCOMPARE(index->styleSheet(), QString());
}
} // namespace

class TestMusicVideoViews : public QObject
{
    Q_OBJECT

private slots:
    void musicTab() { checkView<MusicWd>(1, FILE_MUSIC, &LibraryItem::musicListIndex); }
    void videoTab() { checkView<VideoWd>(2, FILE_VIDEO, &LibraryItem::videoListIndex); }
    void musicRows() { checkRows<MusicWd>(FILE_MUSIC); }
    void videoRows() { checkRows<VideoWd>(FILE_VIDEO); }
};

SONGVANE_TEST_MAIN(TestMusicVideoViews)
#include "tst_musicvideoviews.moc"
