// What a write adds where players look for it: a new cover goes ahead of a
// picture ffmpeg marked "Other"; a saved total reaches a FLAC's total field.

#include "tests/lyrics/WrittenShapes.h"
#include "tests/support/TestEnvironment.h"

class TestWrittenCoverAndTotal : public QObject, public ID3TaskFixture
{
    Q_OBJECT

private slots:
    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // ffmpeg marks an attached picture "Other" unless told: a new cover goes
    // ahead of it, so that the first attached picture, which players built
    // on libavformat show, is the new cover; the old picture stays behind.
    void newCoverGoesAheadOfOtherPicture_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("flac") << "flac";
    }

    void newCoverGoesAheadOfOtherPicture()
    {
        QFETCH(QString, suffix);
        const QString song = path(QStringLiteral("song.") + suffix);
        const QString old = path(QStringLiteral("old.png"));
        QVERIFY(writeWholeFile(old, AudioFixture::picture("PNG", QSize(20, 20), Qt::red)));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=d=1"), QStringLiteral("-i"), old,
                                         QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                         QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                         QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
                                         QStringLiteral("-metadata"), QStringLiteral("title=Song"), song}));
        const Probed made = probed(song);
        QCOMPARE(made.pictureTypes, QStringList{QStringLiteral("Other")});
        const QByteArray oldPicture = made.pictures.value(0);

        const QString chosen = path(QStringLiteral("chosen.jpg"));
        QVERIFY(writeWholeFile(chosen, AudioFixture::picture("JPEG", QSize(24, 24), Qt::blue)));
        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        info.localCover = chosen;
        QCOMPARE(write(info), 0);

        const QByteArray shown = importRead(song).cover;
        QVERIFY(!shown.isEmpty() && shown != oldPicture);
        const Probed now = probed(song);
        QCOMPARE(now.pictures, (QList<QByteArray>{shown, oldPicture}));
        QCOMPARE(now.pictureTypes, (QStringList{QStringLiteral("Cover (front)"), QStringLiteral("Other")}));
    }

    // A FLAC holding its total in a field of its own gets the saved total
    // there, beside the track number, where players read it.
    void flacTotalFieldTakesTheTotal_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("TRACKTOTAL") << "TRACKTOTAL";
        QTest::newRow("TOTALTRACKS") << "TOTALTRACKS";
    }

    void flacTotalFieldTakesTheTotal()
    {
        QFETCH(QString, field);
        const QString song = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("track"), QStringLiteral("7")).writeTo(song));
        {
            TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
            QVERIFY(file.xiphComment(true));
            file.xiphComment(true)->addField(field.toStdString(), "13", true);
            QVERIFY(file.save());
        }
        for (int round = 0; round < 2; ++round) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            info.trackMin = QStringLiteral("4");
            info.trackMax = QStringLiteral("10");
            QCOMPARE(write(info), 0);
            const ImportedValues after = importRead(song);
            QCOMPARE(after.trackMin, QStringLiteral("4"));
            QCOMPARE(after.trackMax, QStringLiteral("10"));
            TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
            const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
            QCOMPARE(fields[field.toStdString()].toString(), TagLib::String("10"));
            QCOMPARE(fields["TRACKNUMBER"].toString(), TagLib::String("4/10"));
        }
    }
};

SONGVANE_TEST_MAIN(TestWrittenCoverAndTotal)
#include "tst_writtencoverandtotal.moc"
