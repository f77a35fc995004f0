// Songs whose values libavformat names by the version of the tag holding
// them, or whose headers it finds by their place, are written and read back
// with every value kept: an iTunes ID3v2.2 tag (written as ID3v2.3), the
// LAME header of the first frame behind a tag that grows, moves or appears,
// tags back to back, a tag at the end.

#include "tests/lyrics/WrittenShapes.h"
#include "tests/support/TestEnvironment.h"

class TestWrittenShapes : public QObject, public ID3TaskFixture
{
    Q_OBJECT

    QByteArray m_lame44;
    QByteArray m_lame22;
    QByteArray m_cover;

private slots:
    void initTestCase()
    {
        QTemporaryDir made;
        QVERIFY(made.isValid());
        m_lame44 = lameAudio(made.path(), 44100, "LAME3.98r");
        m_lame22 = lameAudio(made.path(), 22050, "LAME3.96r");
        QVERIFY(!m_lame44.isEmpty() && !m_lame22.isEmpty());
        m_cover = AudioFixture::picture("JPEG", QSize(16, 16), Qt::darkGreen);
    }

    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // Each shape is written three times with lyrics that grow past the
    // tag's room (the audio moves), and read back after each write: every
    // value the song held, as libavformat names it in the written tag's
    // version (`wanted`, beside the values of the fields), its cover, the
    // first frame's LAME header byte for byte where libavformat finds it
    // (the encoder it reads from it), the bytes behind the audio, and the
    // lyrics.
    void shapeIsWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("wanted"); // of the others, as read after the writes
        QTest::addColumn<QString>("encoder");    // read from the LAME header; empty: none
        QTest::addColumn<bool>("lyricsTag");     // the lyrics go into the tag too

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

    void shapeIsWrittenAndReadBack()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, wanted);
        QFETCH(QString, encoder);
        QFETCH(bool, lyricsTag);
        if (!lyricsTag)
            Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_tag"), QStringLiteral("no"));

        QByteArray head;
        QByteArray audio = m_lame44;
        QByteArray tail;
        if (shape == QLatin1String("itunes")) {
            QByteArray frames;
            const QList<QPair<QByteArray, QString>> texts{
                {"TT2", QStringLiteral("Title")},        {"TP1", QStringLiteral("Artist")},
                {"TP2", QStringLiteral("Album Artist")}, {"TCM", QStringLiteral("Composer")},
                {"TAL", QStringLiteral("Album")},        {"TT1", QStringLiteral("Grouping")},
                {"TRK", QStringLiteral("3/12")},         {"TPA", QStringLiteral("1/2")},
                {"TYE", QStringLiteral("2004")},         {"TBP", QStringLiteral("120")},
                {"TCO", QStringLiteral("Rock")},         {"TCP", QStringLiteral("1")},
                {"TT3", QStringLiteral("Subtitle")},     {"TST", QStringLiteral("Sort Title")},
                {"TSA", QStringLiteral("Sort Album")},   {"TSP", QStringLiteral("Sort Artist")},
                {"TS2", QStringLiteral("Sort Album Artist")}, {"TSC", QStringLiteral("Sort Composer")}};
            for (const auto &each : texts)
                frames += frame(2, each.first, text(each.second));
            frames += frame(2, "COM", described("iTunNORM", " 00000A2E 00000B1F"));
            frames += frame(2, "COM", described("", "Plain comment"));
            frames += frame(2, "ULT", described("", "Old words"));
            frames += frame(2, "PIC", QByteArray("\0JPG\x03\0", 6) + m_cover);
            frames += frame(2, "RVA", QByteArray("\x03\x10\x01\x00\x01\x00", 6));
            head = tag(2, frames, 512);
        } else if (shape == QLatin1String("bare 22")) {
            audio = m_lame22;
        } else if (shape == QLatin1String("toc")) {
            // A table of contents of many chapters, and no text: the import
            // reads the streams' tags, the encoder among them.
            QByteArray children;
            QByteArray chapters;
            for (int i = 0; i < 40; ++i) {
                const QByteArray id = "ch" + QByteArray::number(i);
                children += id + '\0';
                chapters += frame(4, "CHAP", id + '\0' + sizeBytes(quint32(i * 50), 4, 8)
                                                  + sizeBytes(quint32(i * 50 + 50), 4, 8) + QByteArray(8, '\xff')
                                                  + frame(4, "TIT2", text(QStringLiteral("Chapter %1").arg(i))));
            }
            const QByteArray toc = QByteArray("toc\0\x03", 5) + char(40) + children;
            head = tag(4, frame(4, "CTOC", toc) + chapters, 64);
        } else if (shape == QLatin1String("v3 dates")) {
            head = tag(3,
                       textFrame(3, "TIT2", "Title") + textFrame(3, "TCOM", "Composer") + textFrame(3, "TYER", "2004")
                           + textFrame(3, "TDAT", "0103") + jpegFrame(3, m_cover),
                       0);
        } else if (shape == QLatin1String("two tags")) {
            head = tag(4, textFrame(4, "TIT2", "Title") + textFrame(4, "TDRC", "2004"), 0)
                + tag(3, textFrame(3, "TCOM", "Composer") + textFrame(3, "TIT3", "Subtitle") + jpegFrame(3, m_cover),
                      16);
        } else if (shape == QLatin1String("appended")) {
            head = tag(4, textFrame(4, "TIT2", "Title") + textFrame(4, "TCOM", "Composer"), 32);
            tail = tag(4, textFrame(4, "TIT2", "Appended"), 0, true);
        }
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, head + audio + tail));
        const QByteArray firstFrame = lameFrame(audio);
        QVERIFY(!firstFrame.isEmpty());
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        const ImportedValues before = importRead(song);
        QCOMPARE(probed(song).audioTags.value(QStringLiteral("encoder")).toString(), encoder);

        for (int round = 1; round <= 3; ++round) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            const QString lyrics = QStringLiteral("Round %1 ").arg(round).repeated(200 * round);
            info.plainLyrics = lyrics;
            info.syncedLyrics = lyrics;
            QCOMPARE(write(info), 0);

            const QByteArray written = readWholeFile(song);
            QCOMPARE(lameFrame(written), firstFrame);
            QVERIFY(written.endsWith(tail));
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
            QCOMPARE(probed(song).audioTags.value(QStringLiteral("encoder")).toString(), encoder);

            const ImportedValues after = importRead(song);
            QCOMPARE(after.audioStreamTags, before.audioStreamTags);
            for (const auto &field : {&ImportedValues::title, &ImportedValues::artist, &ImportedValues::album,
                                      &ImportedValues::date, &ImportedValues::genre, &ImportedValues::trackMin,
                                      &ImportedValues::trackMax}) {
                if (!(before.*field).isEmpty())
                    QCOMPARE(after.*field, before.*field);
            }
            QCOMPARE(after.cover, before.cover);
            QCOMPARE(after.lyricPath, path(QStringLiteral("song.lrc")));
            const QStringList read = others(after, true);
            QCOMPARE(std::count_if(after.others.cbegin(), after.others.cend(),
                                   [](const QPair<QString, QString> &tag) {
                                       return tag.first == QLatin1String("lyrics-Lyrics-eng");
                                   }),
                     lyricsTag ? 1 : 0);
            for (const auto &each : after.others) {
                if (each.first == QLatin1String("lyrics-Lyrics-eng"))
                    QCOMPARE(each.second, lyrics);
            }
            for (const QString &each : wanted)
                QVERIFY2(read.contains(each),
                         qPrintable(each + QStringLiteral(" not in ") + read.join(QLatin1String(", ")).left(2000)));
        }
        if (shape == QLatin1String("itunes")) {
            QCOMPARE(importRead(song).date, QStringLiteral("2004"));
            QCOMPARE(probed(song).pictures, QList<QByteArray>{m_cover});
        }
    }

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
