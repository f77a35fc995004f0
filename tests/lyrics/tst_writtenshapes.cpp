// Songs whose values libavformat names by the version of the tag holding
// them, or whose headers it finds by their place, are written and read back
// with every value kept: an iTunes ID3v2.2 tag (written as ID3v2.3), an
// MPEG-2 song's LAME header with no tag in front; a copy whose first frame
// libavformat no longer finds is refused.

#include "tests/lyrics/ShapeRoundTrips.h"
#include "tests/support/TestEnvironment.h"

class TestWrittenShapes : public QObject, public ShapeRoundTrips
{
    Q_OBJECT

private slots:
    void initTestCase() { makeAudio(); }

    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // Each shape below is written three times and read back
    // (ShapeRoundTrips::writeAndReadBackShape()).
    void shapeIsWrittenAndReadBack_data()
    {
        addShapeColumns();

        QTest::newRow("iTunes ID3v2.2, LAME frame")
            << "itunes"
            << QStringList{QStringLiteral("album_artist=Album Artist"), QStringLiteral("composer=Composer"),
                           QStringLiteral("grouping=Grouping"), QStringLiteral("disc=1/2"),
                           QStringLiteral("TBPM=120"), QStringLiteral("compilation=1"),
                           QStringLiteral("TIT3=Subtitle"), QStringLiteral("title-sort=Sort Title"),
                           QStringLiteral("album-sort=Sort Album"), QStringLiteral("artist-sort=Sort Artist"),
                           QStringLiteral("TSO2=Sort Album Artist"), QStringLiteral("TSOC=Sort Composer"),
                           QStringLiteral("iTunNORM= 00000A2E 00000B1F"), QStringLiteral("comment=Plain comment")}
            << "LAME3.98r" << true;
        // Its lyrics frame, which libavformat reads in no ID3v2.2 tag, is
        // read once written as ID3v2.3.
        QTest::newRow("iTunes ID3v2.2, lyrics not in the tag")
            << "itunes"
            << QStringList{QStringLiteral("composer=Composer"), QStringLiteral("title-sort=Sort Title"),
                           QStringLiteral("lyrics-eng=Old words")}
            << "LAME3.98r" << false;
        QTest::newRow("MPEG-2 LAME frame, no tag") << "bare 22" << QStringList() << "LAME3.96r" << true;
    }

    void shapeIsWrittenAndReadBack() { writeAndReadBackShape(); }

    // A copy whose first frame libavformat no longer finds is refused, also
    // where the import read that frame's encoder as one of the streams'
    // tags before and reads the container's tags now.
    void aFirstFrameNoLongerFoundIsRefused()
    {
        ImportedValues before;
        before.othersOfStreams = true;
        before.others = {{QStringLiteral("encoder"), QStringLiteral("LAME3.96r")}};
        before.audioStreamTags = before.others;
        TagChanges changes;
        changes.title = QStringLiteral("Title");
        const ImportedValues wanted = WrittenTagsCheck::expected(before, changes);
        ImportedValues after;
        after.title = QStringLiteral("Title");
        after.audioStreamTags = before.audioStreamTags;
        QString why;
        QVERIFY2(WrittenTagsCheck::agrees(wanted, after, false, false, true, &why), qPrintable(why));
        after.audioStreamTags.clear();
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, true, &why));
        QVERIFY2(why.contains(QLatin1String("gone: encoder=LAME3.96r")), qPrintable(why));
        // The container's tags are compared as the container's: one the
        // write did not make is no more expected than before.
        after.audioStreamTags = before.audioStreamTags;
        after.others = {{QStringLiteral("comment"), QStringLiteral("stray")}};
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, true, &why));
        QVERIFY2(why.contains(QLatin1String("new: comment=stray")), qPrintable(why));
    }
};

SONGVANE_TEST_MAIN(TestWrittenShapes)
#include "tst_writtenshapes.moc"
