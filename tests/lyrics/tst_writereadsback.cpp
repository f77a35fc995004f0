// A lyrics write agrees with what the import reads: a value is compared with
// the import's own reading of the song, a changed one reaches every frame
// the import reads it from, the written copy is read back before it takes
// the song's place, an M4A move is proven by the demuxer's index, and a
// chosen cover becomes the one the import shows.

#include "lyrics/ID3Task.h"
#include "lyrics/PacketIndex.h"
#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/ImportedValues.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <asffile.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <xiphcomment.h>

namespace {

struct Read
{
    bool ok = false;
    ImportedValues values;
};

Read importRead(const QString &path)
{
    Read read;
    const song_reading::Outcome outcome = song_reading::read(path);
    read.ok = outcome.status == song_reading::Status::Read && outcome.reading.kind == SongFileReading::Kind::Song;
    read.values = ImportedValues::fromTags(outcome.reading.tags);
    read.values.cover = outcome.reading.cover;
    return read;
}

QString id3Text(const QString &path, const char *id)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.ID3v2Tag())
        return QString();
    const TagLib::ID3v2::FrameList frames = file.ID3v2Tag()->frameList(id);
    return frames.isEmpty() ? QString() : QString::fromStdWString(frames.front()->toString().toWString());
}

bool addUserText(const QString &path, const char *description, const QString &value)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(description);
    frame->setText(TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8));
    file.ID3v2Tag(true)->addFrame(frame);
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

} // namespace

class TestWriteReadsBack : public QObject, public ID3TaskFixture
{
    Q_OBJECT

private slots:
    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // A date the user saves is what the import reads next, whichever frame
    // it reads it from; a date it reads already changes no date frame, and
    // neither does a write that changes nothing (an Auto Match). Songs made
    // by ffmpeg: ID3v2.4 with TDRC and then TDRL (the import reads the
    // later), a user text frame "DATE", WMA with and without WM/Year.
    void savedDateReadsBack_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("date");   // as the user saves it; empty: as imported
        QTest::addColumn<QString>("wanted"); // the date the import reads after
        QTest::newRow("TDRC+TDRL, saved") << "tdrl" << "2010" << "2010";
        QTest::newRow("TDRC+TDRL, saved as TDRC holds") << "tdrl" << "2001" << "2001";
        QTest::newRow("TDRC+TDRL, unchanged") << "tdrl" << QString() << "2005";
        QTest::newRow("ID3v2.3 with TDRL, saved") << "tdrl v3" << "2010" << "2010";
        QTest::newRow("TXXX DATE, saved") << "txxx" << "2010" << "2010";
        QTest::newRow("TXXX DATE, unchanged") << "txxx" << QString() << "1999";
        QTest::newRow("WMA date and WM/Year, saved") << "wma both" << "2010" << "2010";
        QTest::newRow("WMA WM/Year alone, saved") << "wma year" << "2010" << "2010";
        QTest::newRow("WMA WM/Year alone, unchanged") << "wma year" << QString() << QString();
    }

    void savedDateReadsBack()
    {
        QFETCH(QString, shape);
        QFETCH(QString, date);
        QFETCH(QString, wanted);
        const bool wma = shape.startsWith(QLatin1String("wma"));
        const QString song = path(wma ? QStringLiteral("song.wma") : QStringLiteral("song.mp3"));
        AudioFixture fixture(wma ? AudioFixture::Wma : AudioFixture::Mp3);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old"));
        if (shape.startsWith(QLatin1String("tdrl"))) {
            fixture.tag(QStringLiteral("date"), QStringLiteral("2001")).id3Frame("TDRL", QStringLiteral("2005"));
            if (shape.endsWith(QLatin1String("v3")))
                fixture.id3v23();
        } else if (shape == QLatin1String("txxx")) {
            fixture.tag(QStringLiteral("date"), QStringLiteral("2001"));
        } else if (shape == QLatin1String("wma both")) {
            fixture.tag(QStringLiteral("date"), QStringLiteral("2001")).tag(QStringLiteral("WM/Year"),
                                                                            QStringLiteral("1999"));
        } else {
            fixture.tag(QStringLiteral("WM/Year"), QStringLiteral("1999"));
        }
        QVERIFY(fixture.writeTo(song));
        if (shape == QLatin1String("txxx"))
            QVERIFY(addUserText(song, "DATE", QStringLiteral("1999")));
        const QString tdrcBefore = wma ? QString() : id3Text(song, "TDRC");

        ID3Info info = imported(song);
        QCOMPARE(info.id > 0, true);
        if (!date.isEmpty())
            info.date = date;
        QCOMPARE(write(info), 0);

        const Read after = importRead(song);
        QVERIFY(after.ok);
        QCOMPARE(after.values.date, wanted);
        if (date.isEmpty() && !wma)
            QCOMPARE(id3Text(song, "TDRC"), tdrcBefore); // an unchanged date changes no frame
        if (wma && !date.isEmpty()) {
            TagLib::ASF::File file(QFile::encodeName(song).constData(), false);
            QVERIFY(file.tag());
            const TagLib::ASF::AttributeList years = file.tag()->attribute("WM/Year");
            QCOMPARE(years.size(), 1u);
            QCOMPARE(QString::fromStdWString(years.front().toString().toWString()), date);
        }
    }

    // The import reads a FLAC TRACK field beside TRACKNUMBER as the track
    // too, the later one deciding: a saved track reaches both.
    void flacTrackFieldTakesTheTrack()
    {
        const QString song = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("track"), QStringLiteral("3")).writeTo(song));
        {
            TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
            QVERIFY(file.xiphComment(true));
            file.xiphComment(true)->addField("TRACK", "7", false);
            QVERIFY(file.save());
        }
        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        info.trackMin = QStringLiteral("9");
        QCOMPARE(write(info), 0);
        QCOMPARE(importRead(song).values.trackMin, QStringLiteral("9"));
        TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
        const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
        QCOMPARE(fields["TRACKNUMBER"].toString(), TagLib::String("9"));
        QCOMPARE(fields["TRACK"].toString(), TagLib::String("9"));
    }

    // The working copy is read back before it takes the song's place: one
    // that the import reads otherwise than meant is refused with its reason,
    // and the song stays as it was.
    void aCopyReadOtherwiseIsRefused()
    {
        ImportedValues before;
        before.title = QStringLiteral("Old");
        before.others = {{QStringLiteral("comment"), QStringLiteral("kept")}};
        TagChanges changes;
        changes.title = QStringLiteral("New");
        changes.lyricPath = QStringLiteral("/a/b.lrc");
        const ImportedValues wanted = WrittenTagsCheck::expected(before, changes);
        QCOMPARE(wanted.title, QStringLiteral("New"));
        ImportedValues after = wanted;
        QString why;
        QVERIFY(WrittenTagsCheck::agrees(wanted, after, false, false, false, &why));
        after.title = QStringLiteral("Old");
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, false, &why));
        QVERIFY2(why.contains(QLatin1String("title")), qPrintable(why));
        after = wanted;
        after.others.clear();
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, false, &why));
        QVERIFY2(why.contains(QLatin1String("comment=kept")), qPrintable(why));

        // An MP3's ID3v2 year and time frames may be merged into the
        // recording time as the tag changes version; another format's tag of
        // such a name is compared as any other.
        ImportedValues timed = wanted;
        timed.others.append({QStringLiteral("TIME"), QStringLiteral("1200")});
        after = wanted;
        QVERIFY(WrittenTagsCheck::agrees(timed, after, false, false, true, &why));
        QVERIFY(!WrittenTagsCheck::agrees(timed, after, false, false, false, &why));
        QVERIFY2(why.contains(QLatin1String("TIME=1200")), qPrintable(why));
    }

    // The import reads an MP3's ID3v1 tag where its ID3v2 tags give no value:
    // none, one another tagger emptied, one holding a picture alone. A write
    // puts every value into the ID3v2 tag, so that the import reads the song
    // as it did; the ID3v1 tag and the audio stay byte for byte.
    void mp3ReadFromItsId3v1Tag_data()
    {
        QTest::addColumn<QString>("head");
        QTest::newRow("no ID3v2 tag") << QString();
        QTest::newRow("emptied ID3v2 tag") << "empty";
        QTest::newRow("ID3v2 tag with a picture alone") << "picture";
    }

    void mp3ReadFromItsId3v1Tag()
    {
        QFETCH(QString, head);
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).id3v1Only()
                    .tag(QStringLiteral("title"), QStringLiteral("Old title"))
                    .tag(QStringLiteral("artist"), QStringLiteral("Old artist"))
                    .tag(QStringLiteral("album"), QStringLiteral("Old album"))
                    .tag(QStringLiteral("date"), QStringLiteral("1999"))
                    .tag(QStringLiteral("comment"), QStringLiteral("Kept"))
                    .writeTo(song));
        // Four bytes of `n`, 7 bits each (synchsafe) or 8.
        const auto number = [](int n, int bits) {
            QByteArray bytes;
            for (int shift = 3 * bits; shift >= 0; shift -= bits)
                bytes.append(char((n >> shift) & ((1 << bits) - 1)));
            return bytes;
        };
        QByteArray frames;
        if (head == QLatin1String("picture")) {
            const QByteArray body = QByteArray("\0image/jpeg\0\x03\0", 14) + AudioFixture::picture("JPEG");
            frames = "APIC" + number(body.size(), 8) + QByteArray(2, '\0') + body;
        }
        if (!head.isEmpty()) {
            const QByteArray tag = QByteArray("ID3\x03\0\0", 6) + number(frames.size() + 256, 7) + frames
                + QByteArray(256, '\0');
            QVERIFY(writeWholeFile(song, tag + readWholeFile(song)));
        }
        const QByteArray id3v1 = readWholeFile(song).right(128);
        QVERIFY(id3v1.startsWith("TAG"));
        const QByteArray audio = AudioFixture::audioStreamHash(song);
        const Read before = importRead(song);
        QVERIFY(before.ok);
        QCOMPARE(before.values.title, QStringLiteral("Old title"));

        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        info.plainLyrics = QStringLiteral("words");
        QCOMPARE(write(info), 0);

        const Read after = importRead(song);
        QVERIFY(after.ok);
        for (const auto &field : {&ImportedValues::title, &ImportedValues::artist, &ImportedValues::album,
                                  &ImportedValues::date, &ImportedValues::genre, &ImportedValues::trackMin})
            QCOMPARE(after.values.*field, before.values.*field);
        QCOMPARE(after.values.lyricPath, path(QStringLiteral("song.lrc")));
        QCOMPARE(readWholeFile(song).right(128), id3v1);
        QCOMPARE(AudioFixture::audioStreamHash(song), audio);
    }

    // A faststart M4A whose tags hold the letters of a chunk offset table
    // ("Westcoast", "Costco", "Disco64", an e-mail "westcott", a lyric path
    // through such a folder) is written, twice, with a movie that grows: the
    // demuxer finds every audio packet where it was, moved along, and the
    // packets read the same.
    void faststartM4aWithTableLettersIsWritten()
    {
        const QString folder = path(QStringLiteral("Westcoast stco co64"));
        QVERIFY(QDir().mkpath(folder));
        const QString song = folder + QStringLiteral("/song.m4a");
        const QString made = path(QStringLiteral("made.m4a"));
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(5)
                    .tag(QStringLiteral("album"), QStringLiteral("Westcoast Classics"))
                    .tag(QStringLiteral("artist"), QStringLiteral("Costco Singers"))
                    .tag(QStringLiteral("title"), QStringLiteral("Disco64"))
                    .writeTo(made));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-i"), made, QStringLiteral("-c"), QStringLiteral("copy"),
                                         QStringLiteral("-map_metadata"), QStringLiteral("0"),
                                         QStringLiteral("-metadata"), QStringLiteral("email=westcott@example.invalid"),
                                         QStringLiteral("-movflags"),
                                         QStringLiteral("+faststart+use_metadata_tags"), song}));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QVERIFY(!packets.isEmpty());
        const packet_index::Outcome first = packet_index::read(song);
        QVERIFY2(first.read, qPrintable(first.why));
        QVERIFY(!first.entries.isEmpty());

        for (const QString &title : {QStringLiteral("Disco64 and a title long enough to make the movie grow"),
                                     QStringLiteral("Disco64 stco co64, grown once more to move the audio again")}) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            info.title = title;
            QCOMPARE(write(info), 0);
            const Read after = importRead(song);
            QCOMPARE(after.values.title, title);
            QCOMPARE(after.values.album, QStringLiteral("Westcoast Classics"));
            QVERIFY(after.values.lyricPath.startsWith(folder));
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
        }
        const packet_index::Outcome last = packet_index::read(song);
        QVERIFY(last.read);
        QCOMPARE(last.entries.size(), first.entries.size());
        const qint64 shift = last.entries.first().position - first.entries.first().position;
        QVERIFY(shift > 0);
        for (int i = 0; i < first.entries.size(); ++i) {
            QCOMPARE(last.entries.at(i).position, first.entries.at(i).position + shift);
            QCOMPARE(last.entries.at(i).size, first.entries.at(i).size);
        }
    }

    // A cover chosen from the song's back cover becomes the cover the import
    // shows; one the import shows already changes no picture.
    void backCoverChosenBecomesTheCover_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("mp3") << int(AudioFixture::Mp3);
        QTest::newRow("flac") << int(AudioFixture::Flac);
        QTest::newRow("m4a") << int(AudioFixture::M4a);
        QTest::newRow("wma") << int(AudioFixture::Wma);
    }

    void backCoverChosenBecomesTheCover()
    {
        QFETCH(int, format);
        const auto kind = AudioFixture::Format(format);
        const QByteArray front = AudioFixture::picture("JPEG", QSize(16, 16), Qt::red);
        const QByteArray back = AudioFixture::picture("JPEG", QSize(24, 24), Qt::blue);
        QVERIFY(front != back);
        const QString song = path(QStringLiteral("song.") + AudioFixture::suffix(kind));
        QVERIFY(AudioFixture(kind).tag(QStringLiteral("title"), QStringLiteral("Old")).attachedCover(front)
                    .addPicture(back, 4).writeTo(song));
        QCOMPARE(importRead(song).values.cover, front);

        const QString coverFile = path(QStringLiteral("chosen.jpg"));
        QVERIFY(writeWholeFile(coverFile, back));
        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        info.localCover = coverFile;
        QCOMPARE(write(info), 0);
        QCOMPARE(importRead(song).values.cover, back);

        // Chosen again: the import shows it already, nothing changes.
        const QByteArray written = readWholeFile(song);
        info = imported(song);
        info.localCover = coverFile;
        QCOMPARE(write(info), 0);
        QCOMPARE(readWholeFile(song), written);
    }
};

SONGVANE_TEST_MAIN(TestWriteReadsBack)
#include "tst_writereadsback.moc"
