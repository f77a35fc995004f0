// The LAME header of a song's first frame, which libavformat finds by its
// place, stays as it was behind a tag that grows and moves the audio: a
// table of contents, an ID3v2.3 tag without padding, tags back to back, a
// tag at the end too.

#include "tests/lyrics/ShapeRoundTrips.h"
#include "tests/support/TestEnvironment.h"

class TestWrittenTagPlaces : public QObject, public ShapeRoundTrips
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

        QTest::newRow("ID3v2.4 table of contents, LAME frame")
            << "toc" << QStringList() << "LAME3.98r" << true;
        QTest::newRow("ID3v2.3 dates, no padding, LAME frame")
            << "v3 dates" << QStringList{QStringLiteral("composer=Composer")} << "LAME3.98r" << true;
        QTest::newRow("ID3v2.4 in front of ID3v2.3")
            << "two tags" << QStringList{QStringLiteral("composer=Composer"), QStringLiteral("TIT3=Subtitle")}
            << "LAME3.98r" << true;
        QTest::newRow("ID3v2.4 tag at the end too")
            << "appended" << QStringList{QStringLiteral("composer=Composer")} << "LAME3.98r" << true;
    }

    void shapeIsWrittenAndReadBack() { writeAndReadBackShape(); }
};

SONGVANE_TEST_MAIN(TestWrittenTagPlaces)
#include "tst_writtentagplaces.moc"
