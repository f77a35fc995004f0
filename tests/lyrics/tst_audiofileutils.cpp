// The shared audio helpers: duration text, file-dialog filter and the cover
// cache path.
#include "core/FileHelpers.h"
#include "lyrics/AudioFileUtils.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Qt Test pairs each test here with the function of the same name ending in _data and runs it once
// for every row added there. snapshotPath has no rows and works on the real application data
// folder, so nothing may ask for a snapshot name before it runs.
class TestAudioFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void secondsToHms_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -5 << "00:00:00";
        // INT_MIN has no positive counterpart in an int, so a conversion that negated its input
        // first would overflow on this row.
        QTest::newRow("most negative") << INT_MIN << "00:00:00";
        QTest::newRow("zero") << 0 << "00:00:00";
        // 3661 is 3600 + 60 + 1, so a mix-up of hours, minutes and seconds or a missing leading
        // zero shows up.
        QTest::newRow("one of each") << 3661 << "01:01:01";
        QTest::newRow("last second of a day") << 86399 << "23:59:59";
        // 86400 is 24 * 3600, the first value without a text: from a whole day on the result is
        // empty, not "24:00:00".
        QTest::newRow("a whole day") << 86400 << "";
        QTest::newRow("largest") << INT_MAX << "";
    }
    void secondsToHms()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(id3::seconds_to_hms(seconds), text);
    }

    void audioFilter_data()
    {
        QTest::addColumn<QStringList>("suffixes");
        QTest::addColumn<QString>("filter");
        // Each suffix brings its own trailing blank, so an empty list leaves bare parentheses.
        QTest::newRow("none") << QStringList() << "Files()";
        QTest::newRow("one") << QStringList{"lrc"} << "Files(*.lrc )";
        QTest::newRow("audio, blank before the parenthesis")
            << id3::audio_suffix_list() << "Files(*.mp3 *.m4a *.flac *.wma )";
    }
    void audioFilter()
    {
        QFETCH(QStringList, suffixes);
        QFETCH(QString, filter);
        QCOMPARE(id3::audio_filter(suffixes), filter);
    }

    void suffixLists()
    {
        QCOMPARE(id3::audio_suffix_list(), (QStringList{"mp3", "m4a", "flac", "wma"}));
        QCOMPARE(id3::picture_suffix_list(), (QStringList{"jpg", "jpeg", "png", "bmp", "tiff"}));
    }

    // One cache name per audio file, the same in every run; the folder exists
    // as soon as a name was asked for, and removing it takes the files along.
    void snapshotPath()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/snapshot/";
        QVERIFY(!QFileInfo::exists(folder));

        const QString key = QStringLiteral("/music/Ünïcode Song.mp3");
        const QString path = id3::url_snapshot_path(key);
        QCOMPARE(path, folder + md5(key) + ".jpg");
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(id3::url_snapshot_path(key), path);
        // The two keys differ only in upper and lower case, so the key must not be folded before
        // it is hashed.
        QVERIFY(id3::url_snapshot_path(QStringLiteral("/music/ünïcode song.mp3")) != path);

        // A file inside makes the removal prove itself on a folder that is not empty.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        id3::remove_snapshot_dir();
        QVERIFY(!QFileInfo::exists(folder));
        id3::remove_snapshot_dir(); // nothing left: no harm
    }
};

SONGVANE_TEST_MAIN(TestAudioFileUtils)
#include "tst_audiofileutils.moc"
