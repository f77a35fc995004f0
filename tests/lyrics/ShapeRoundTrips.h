#pragma once

#include "tests/lyrics/WrittenShapes.h"

// A song's shape written three times and read back, shared by the
// executables that run its rows (each a share of the shapes, so that none
// runs long on a busy machine): the LAME audio and the cover the shapes
// hold, the table's columns, and the round trip of one row.
class ShapeRoundTrips : public ID3TaskFixture
{
protected:
    QByteArray m_lame44;
    QByteArray m_lame22;
    QByteArray m_cover;

    // For initTestCase().
    void makeAudio()
    {
        QTemporaryDir made;
        QVERIFY(made.isValid());
        m_lame44 = lameAudio(made.path(), 44100, "LAME3.98r");
        m_lame22 = lameAudio(made.path(), 22050, "LAME3.96r");
        QVERIFY(!m_lame44.isEmpty() && !m_lame22.isEmpty());
        m_cover = AudioFixture::picture("JPEG", QSize(16, 16), Qt::darkGreen);
    }

    // For the rows' _data function, before its rows.
    static void addShapeColumns()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("wanted"); // of the others, as read after the writes
        QTest::addColumn<QString>("encoder");    // read from the LAME header; empty: none
        QTest::addColumn<bool>("lyricsTag");     // the lyrics go into the tag too
    }

    // Each shape is written three times with lyrics that grow past the
    // tag's room (the audio moves), and read back after each write: every
    // value the song held, as libavformat names it in the written tag's
    // version (`wanted`, beside the values of the fields), its cover, the
    // first frame's LAME header byte for byte where libavformat finds it
    // (the encoder it reads from it), the bytes behind the audio, and the
    // lyrics.
    void writeAndReadBackShape()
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
};
