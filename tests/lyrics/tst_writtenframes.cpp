// ID3v2 frames a write must keep as they were meant: the text frames of an
// ID3v2.2 tag written as ID3v2.3, and tags and chapters stored
// unsynchronised.

#include "tests/lyrics/WrittenShapes.h"
#include "tests/support/TestEnvironment.h"

class TestWrittenFrames : public QObject, public ID3TaskFixture
{
    Q_OBJECT

    QByteArray m_lame44;
    QByteArray m_cover;

private slots:
    void initTestCase()
    {
        QTemporaryDir made;
        QVERIFY(made.isValid());
        m_lame44 = lameAudio(made.path(), 44100, "LAME3.98r");
        QVERIFY(!m_lame44.isEmpty());
        m_cover = AudioFixture::picture("JPEG", QSize(16, 16), Qt::darkGreen);
    }

    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // An ID3v2.2 tag is written as ID3v2.3 with lyrics, each text frame as
    // its ID3v2.3 counterpart of the same meaning, beside the frame of the
    // field it could be taken for: TagLib reads each as the field it was
    // (its own name for it), the import reads each value under the name of
    // the counterpart.
    void id3v22TextFramesKeepTheirMeaning_data()
    {
        // For each frame: its ID3v2.2 id, its value, its ID3v2.3 id, TagLib's
        // name of the field (none where TagLib has none), the import's name.
        QTest::addColumn<QByteArrayList>("frames");
        QTest::newRow("lyricist beside the original lyricist")
            << QByteArrayList{"TXT", "Lyricist",          "TEXT", "LYRICIST",         "TEXT",
                              "TOL", "Original lyricist", "TOLY", "ORIGINALLYRICIST", "TOLY"};
        QTest::newRow("original artist beside the original album")
            << QByteArrayList{"TOA", "Original artist", "TOPE", "ORIGINALARTIST", "TOPE",
                              "TOT", "Original album",  "TOAL", "ORIGINALALBUM",  "TOAL"};
        QTest::newRow("composer") << QByteArrayList{"TCM", "Composer", "TCOM", "COMPOSER", "composer"};
        QTest::newRow("recording dates beside the year")
            << QByteArrayList{"TRD", "2003", "TRDA", "", "TRDA", "TYE", "2004", "TYER", "DATE", "date"};
        QTest::newRow("the other text frames")
            << QByteArrayList{"TT1", "Grouping",  "TIT1", "WORK",             "grouping",
                              "TT3", "Subtitle",  "TIT3", "SUBTITLE",         "TIT3",
                              "TP2", "Band",      "TPE2", "ALBUMARTIST",      "album_artist",
                              "TP3", "Conductor", "TPE3", "CONDUCTOR",        "performer",
                              "TP4", "Remixer",   "TPE4", "REMIXER",          "TPE4",
                              "TPA", "1/2",       "TPOS", "DISCNUMBER",       "disc",
                              "TPB", "Label",     "TPUB", "LABEL",            "publisher",
                              "TCR", "2004 Us",   "TCOP", "COPYRIGHT",        "copyright",
                              "TEN", "Encoder",   "TENC", "ENCODEDBY",        "encoded_by",
                              "TSS", "Settings",  "TSSE", "ENCODING",         "encoder",
                              "TLA", "eng",       "TLAN", "LANGUAGE",         "language",
                              "TKE", "Am",        "TKEY", "INITIALKEY",       "TKEY",
                              "TBP", "120",       "TBPM", "BPM",              "TBPM",
                              "TMT", "CD",        "TMED", "MEDIA",            "TMED",
                              "TFT", "MPG/3",     "TFLT", "FILETYPE",         "TFLT",
                              "TOF", "old.mp3",   "TOFN", "ORIGINALFILENAME", "TOFN",
                              "TOR", "1999",      "TORY", "ORIGINALDATE",     "TORY",
                              "TDY", "5",         "TDLY", "PLAYLISTDELAY",    "TDLY",
                              "TRC", "USX9P0000001", "TSRC", "ISRC",          "TSRC",
                              "TSI", "1234",      "TSIZ", "",                 "TSIZ"};
    }

    void id3v22TextFramesKeepTheirMeaning()
    {
        QFETCH(QByteArrayList, frames);
        QByteArray tagFrames = frame(2, "TT2", text(QStringLiteral("Title")));
        for (int i = 0; i + 4 < frames.size(); i += 5)
            tagFrames += frame(2, frames[i], text(QString::fromLatin1(frames[i + 1])));
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, tag(2, tagFrames, 64) + m_lame44));

        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        const QString lyrics = QStringLiteral("Words of the song");
        info.plainLyrics = lyrics;
        info.syncedLyrics = lyrics;
        QCOMPARE(write(info), 0);

        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<Id3v2TagBytes::Tag> written;
        qint64 headSize = 0;
        QString error;
        QVERIFY2(Id3v2TagBytes::read(file, &written, &headSize, &error), qPrintable(error));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().version, 3);
        QByteArrayList ids;
        for (const Id3v2TagBytes::Frame &each : written.first().frames)
            ids << each.id;

        TagLib::MPEG::File mpeg(QFile::encodeName(song).constData(), false);
        QVERIFY(mpeg.ID3v2Tag());
        const TagLib::PropertyMap properties = mpeg.ID3v2Tag()->properties();
        const ImportedValues read = importRead(song);
        const QStringList readOthers = others(read, true);
        for (int i = 0; i + 4 < frames.size(); i += 5) {
            const QString value = QString::fromLatin1(frames[i + 1]);
            const QByteArray &id = frames[i + 2];
            QVERIFY2(ids.count(id) == 1, qPrintable(frames[i] + " as " + ids.join(' ')));
            if (!frames[i + 3].isEmpty()) {
                const TagLib::StringList values = properties[frames[i + 3].constData()];
                QVERIFY2(values.size() == 1 && QString::fromStdWString(values.front().toWString()) == value,
                         qPrintable(frames[i] + " not read by TagLib as " + frames[i + 3]));
            }
            const QString key = QString::fromLatin1(frames[i + 4]);
            if (key == QLatin1String("date"))
                QCOMPARE(read.date, value);
            else
                QVERIFY2(readOthers.contains(key + QLatin1Char('=') + value),
                         qPrintable(key + QLatin1Char('=') + value + QStringLiteral(" not in ")
                                    + readOthers.join(QLatin1String(", "))));
        }
        QVERIFY(readOthers.contains(QStringLiteral("lyrics-Lyrics-eng=") + lyrics));
    }

    // Tags stored unsynchronised, as a tagger that unsynchronises writes
    // them: each UTF-16 text's byte order mark FF FE is a false sync (stored
    // FF 00 FE), so is a JPEG's first marker. The import reads every value
    // and the cover as TagLib does, and a match's write, then the editor's
    // Save, land with their lyrics, read back by TagLib and by the import;
    // the values, the cover and the audio stay. Latin-1 texts without a
    // cover, holding no false sync, are the controls.
    void unsynchronisedTagIsReadAndWritten_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("tagFlags");
        QTest::addColumn<int>("frameFlags"); // of each ID3v2.4 frame
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<bool>("cover");
        QTest::newRow("ID3v2.3 unsynchronised, UTF-16, a cover") << 3 << 0x80 << 0 << true << true;
        QTest::newRow("ID3v2.3 unsynchronised, Latin-1") << 3 << 0x80 << 0 << false << false;
        QTest::newRow("ID3v2.3 unsynchronised, Latin-1, a cover") << 3 << 0x80 << 0 << false << true;
        QTest::newRow("ID3v2.4 tag and frames unsynchronised, UTF-16, a cover")
            << 4 << 0x80 << 0x02 << true << true;
        QTest::newRow("ID3v2.4 tag and frames unsynchronised, Latin-1") << 4 << 0x80 << 0x02 << false << false;
        QTest::newRow("ID3v2.4 frames unsynchronised stating their lengths, UTF-16")
            << 4 << 0 << 0x03 << true << false;
        QTest::newRow("ID3v2.2 unsynchronised, UTF-16, a cover") << 2 << 0x80 << 0 << true << true;
    }

    void unsynchronisedTagIsReadAndWritten()
    {
        QFETCH(int, version);
        QFETCH(int, tagFlags);
        QFETCH(int, frameFlags);
        QFETCH(bool, utf16);
        QFETCH(bool, cover);
        const bool v2 = version == 2;
        QList<QPair<QByteArray, QByteArray>> frames{
            {v2 ? "TT2" : "TIT2", encodedText(QStringLiteral("Title"), utf16)},
            {v2 ? "TP1" : "TPE1", encodedText(QStringLiteral("Artist"), utf16)},
            {v2 ? "TAL" : "TALB", encodedText(QStringLiteral("Album"), utf16)},
            {v2 ? "COM" : "COMM", commentBody(QStringLiteral("Comment"), utf16)}};
        if (cover) {
            frames.append({v2 ? "PIC" : "APIC", v2 ? QByteArray("\0JPG\x03\0", 6) + m_cover
                                                   : QByteArray("\0image/jpeg\0\x03\0", 14) + m_cover});
        }
        const QByteArray shownCover = cover ? m_cover : QByteArray();
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, unsynchronisedTag(version, tagFlags, frameFlags, frames) + m_lame44));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QVERIFY(!packets.isEmpty());
        const QStringList wanted{QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                 QStringLiteral("Comment")};
        QCOMPARE(valuesTagLibReads(song), wanted);
        const auto importValues = [&song]() {
            const ImportedValues read = importRead(song);
            QString comment;
            for (const auto &tag : read.others) {
                if (tag.first == QLatin1String("comment"))
                    comment = tag.second;
            }
            return QStringList{read.title, read.artist, read.album, comment};
        };
        QCOMPARE(importValues(), wanted);
        QCOMPARE(importRead(song).cover, shownCover);

        const QStringList rounds{QStringLiteral("[00:01.00]Matched words"), QStringLiteral("[00:01.00]Saved words")};
        for (const QString &lyrics : rounds) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            QCOMPARE(info.artist, QStringLiteral("Artist"));
            info.plainLyrics = lyrics;
            info.syncedLyrics = lyrics;
            if (lyrics == rounds.first())
                info.state = StateMatched;
            else
                info.searchKind = SearchKindEditorSave;
            QCOMPARE(write(info), 0);

            QCOMPARE(valuesTagLibReads(song), wanted);
            QCOMPARE(lyricsTagLibReads(song), QStringList{lyrics});
            QCOMPARE(importValues(), wanted);
            const ImportedValues after = importRead(song);
            QCOMPARE(after.cover, shownCover);
            QVERIFY2(others(after, true).contains(QStringLiteral("lyrics-Lyrics-eng=") + lyrics),
                     qPrintable(others(after, true).join(QLatin1String(", ")).left(2000)));
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
        }
    }

    // A podcast of 20 chapters, each with a title and a picture of 75 KB
    // (1.5 MB of tag, nothing compressed), stored unsynchronised by each
    // chapter's flag or by the tag's: a match's write and the editor's Save
    // land, and TagLib reads every chapter, its title and its picture as it
    // did before; the audio stays as it was.
    void unsynchronisedChaptersAreKept_data()
    {
        QTest::addColumn<bool>("byTagFlag");
        QTest::newRow("by the chapters' flags") << false;
        QTest::newRow("by the tag's flag") << true;
    }

    void unsynchronisedChaptersAreKept()
    {
        QFETCH(bool, byTagFlag);
        const int kChapters = 20;
        const QString song = path(QStringLiteral("podcast.mp3"));
        QVERIFY(writeWholeFile(song, unsynchronisedPodcastTag(kChapters, 75000, byTagFlag) + m_lame44));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QStringList chapters;
        for (int i = 1; i <= kChapters; ++i) {
            const QByteArray digest = QCryptographicHash::hash(chapterPicture(i, 75000), QCryptographicHash::Sha1);
            chapters << QStringLiteral("c%1|Chapter %1|").arg(i) + QString::fromLatin1(digest.toHex());
        }
        QCOMPARE(chaptersTagLibReads(song), chapters);

        for (const int searchKind : {int(SearchKindNone), int(SearchKindEditorSave)}) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            QCOMPARE(info.title, QStringLiteral("Podcast"));
            info.plainLyrics = QStringLiteral("Words");
            info.syncedLyrics = QStringLiteral("[00:01.00]Words");
            info.state = StateMatched;
            info.searchKind = searchKind;
            QCOMPARE(write(info), 0);
            QCOMPARE(chaptersTagLibReads(song), chapters);
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
            QCOMPARE(importRead(song).title, QStringLiteral("Podcast"));
        }
    }
};

SONGVANE_TEST_MAIN(TestWrittenFrames)
#include "tst_writtenframes.moc"
