// The music and video tabs keep their kind's finished records, newest
// first, number their positions and report their counts.
#include "downloads/MusicWd.h"
#include "downloads/NoFilesYet.h"
#include "downloads/VideoWd.h"
#include "tests/support/TestEnvironment.h"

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
} // namespace

class TestMusicVideoViews : public QObject
{
    Q_OBJECT

private slots:
    void musicTab() { checkView<MusicWd>(1, FILE_MUSIC, &LibraryItem::musicListIndex); }
    void videoTab() { checkView<VideoWd>(2, FILE_VIDEO, &LibraryItem::videoListIndex); }
};

SONGVANE_TEST_MAIN(TestMusicVideoViews)
#include "tst_musicvideoviews.moc"
