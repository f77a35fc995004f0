// What the tag writer takes the import to read from a stored value agrees
// with what the real import (AudioFileParseWork, through libavformat) reads
// from a song holding it: ID3v2 genres stored as numbers, dates spread over
// the ID3v2.3 frames, the texts of frames in every encoding. Where the
// writer does not know the reading it says so (a null text) and never
// guesses.
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3Info.h"
#include "tags/ImportReading.h"
#include "tags/Mp4TagBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "core/ByteOrder.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <asfattribute.h>
#include <tfilestream.h>

#include <memory>

// Builds small song files holding one stored value each, runs the real import over them and
// compares the record it makes with the answer ImportReading gives for the same value.
// initTestCase() prepares tagless MPEG audio and a template M4A song. importedMp3() and
// importedM4a() put the bytes under test into a fresh copy, and imported() runs the import and
// deletes the copy. Most tables hold no expected text but a flag telling whether a reading must be
// known, since the import supplies the expected value. asfValues() alone runs no import and
// compares with fixed texts.
class TestImportReading : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object goes, which also clears the copies left
    // behind by the early returns of the helpers.
    QTemporaryDir m_dir;
    QByteArray m_audio; // MPEG frames without tags
    QString m_m4a;      // an M4A song with an item list
    // Shared by both helpers, so no two copies get the same name within a run: song1.mp3 may be
    // followed by song2.m4a.
    int m_files = 0;

    // Deletes the file at `path` after the import, so callers must pass a throwaway copy and not
    // m_m4a. Anything but exactly one added song gives an empty record, which can look like a song
    // without tags; a test that expects empty fields has to tell the two apart itself.
    ID3Info imported(const QString &path)
    {
        AudioFileParseWork importer;
        QSignalSpy added(&importer, &AudioFileParseWork::sFileAdded);
        importer.getID3Metadata(path, 1);
        QFile::remove(path);
        if (added.size() != 1)
            return ID3Info();
        // The signal carries a raw pointer and nobody else here takes it, so this frees the record
        // once its contents have been copied into the return value.
        const std::unique_ptr<ID3Info> record(added.first().at(0).value<ID3Info *>());
        return *record;
    }

    // The record the real import makes of an M4A song whose item list
    // holds `item` alone.
    ID3Info importedM4a(const QByteArray &item)
    {
        const QString path = m_dir.filePath(QStringLiteral("song%1.m4a").arg(++m_files));
        if (!QFile::copy(m_m4a, path))
            return ID3Info();
        {
            // The stream lives only in this inner block, so the file is closed before imported()
            // opens it again and deletes it.
            TagLib::FileStream stream(QFile::encodeName(path).constData());
            Mp4TagBytes::Tag tag;
            QString error;
            // The order matters: read() fills `tag`, which replaceItemList() needs to find the old
            // list. The short circuit keeps a failed read from leading to a write.
            if (!Mp4TagBytes::read(stream, &tag, &error)
                || !Mp4TagBytes::replaceItemList(stream, tag, Mp4TagBytes::atom("ilst", item), &error))
                return ID3Info();
        }
        return imported(path);
    }

    // The record the real import makes of an MP3 file whose ID3v2 tag
    // holds `frames`.
    ID3Info importedMp3(int version, const QList<QByteArray> &frames)
    {
        QByteArray body;
        for (const QByteArray &f : frames)
            body += f;
        // Zero bytes after the last frame are ID3v2 padding, so the frames end before the tag does
        // and the audio follows the padding.
        body += QByteArray(16, '\0');
        const QString path = m_dir.filePath(QStringLiteral("song%1.mp3").arg(++m_files));
        if (!writeWholeFile(path, id3v2Tag(version, 0, body) + m_audio))
            return ID3Info();
        return imported(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("plain.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(0.2).writeTo(path));
        const QByteArray file = readWholeFile(path);
        // Cuts off the tag the fixture's file begins with, so that the tag importedMp3() puts in
        // front is the one the import meets first.
        m_audio = file.mid(id3v2Size(file));
        QVERIFY(!m_audio.isEmpty());
        m_m4a = m_dir.filePath(QStringLiteral("plain.m4a"));
        // The title makes sure there is an item list in the template; importedM4a() swaps that
        // list for the item under test, so "Song" should not show up in the records.
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(0.2).tag(QStringLiteral("title"), QStringLiteral("Song"))
                    .writeTo(m_m4a));
    }

    // Every ID3v1 genre number the import names, by the name it gives; a
    // number whose name this does not know reads as unknown.
    void genreNumbers()
    {
        // Mismatches are gathered and compared once after the loop, so a single run lists all the
        // numbers that differ instead of stopping at the first.
        QStringList disagreements;
        int unknown = 0;
        for (int number = 0; number <= 191; ++number) {
            const ID3Info record =
                importedMp3(3, {id3v2Frame(3, "TCON", latin1Text("(" + QByteArray::number(number) + ")"))});
            const QString name = ImportReading::genreName(number);
            if (name.isNull())
                ++unknown;
            else if (record.genre != name)
                disagreements << QStringLiteral("%1: %2, not %3").arg(number).arg(record.genre, name);
        }
        QCOMPARE(disagreements, QStringList());
        // Pins the number of gaps. Without it, a genreName() that returned null for everything
        // would leave the list of disagreements empty and pass.
        QCOMPARE(unknown, 1);
        QVERIFY(ImportReading::genreName(-1).isNull());
        QVERIFY(ImportReading::genreName(192).isNull());
    }

    void genreTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("known");
        QTest::newRow("number in parentheses") << QByteArray("(17)") << true;
        QTest::newRow("number alone") << QByteArray("17") << true;
        QTest::newRow("number and name") << QByteArray("(17)Rock") << true;
        QTest::newRow("number and another name") << QByteArray("(17)Jazz") << true;
        QTest::newRow("a name that starts with a number") << QByteArray("2 Tone") << true;
        QTest::newRow("blanks and a sign") << QByteArray(" +17") << true;
        QTest::newRow("minus zero") << QByteArray("-0") << true;
        QTest::newRow("a negative number") << QByteArray("-5") << true;
        QTest::newRow("leading zeros") << QByteArray("(0017)") << true;
        QTest::newRow("the last number") << QByteArray("(191)") << true;
        QTest::newRow("past the last number") << QByteArray("(192)") << true;
        QTest::newRow("a remix") << QByteArray("(RX)") << true;
        QTest::newRow("a parenthesis and then a number") << QByteArray("(x)17") << true;
        QTest::newRow("a name") << QByteArray("Synthwave") << true;
        // This is 2^32 + 17, so a reader that kept only the low 32 bits would take it for 17. The
        // expected answer is null, and the import is not asked.
        QTest::newRow("a number too long to read") << QByteArray("4294967313") << false;
    }

    // A genre frame's text, as the import reads it.
    void genreTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, known);
        const QString reading = ImportReading::id3Genre(QString::fromLatin1(text));
        // Null alone means "not known". An empty text that is not null counts as a known reading
        // and goes on to the comparison with the import.
        QCOMPARE(!reading.isNull(), known);
        if (known)
            QCOMPARE(importedMp3(3, {id3v2Frame(3, "TCON", latin1Text(text))}).genre, reading);
    }

    void dates_data()
    {
        // A null byte array leaves that frame out of the tag. TDAT holds day then month, so "3112"
        // is 31 December, and TIME holds hour then minute.
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("year");
        QTest::addColumn<QByteArray>("dayMonth");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("recordingTime");
        QTest::newRow("year") << 3 << QByteArray("1999") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("year and day") << 3 << QByteArray("1999") << QByteArray("3112") << QByteArray() << QByteArray();
        QTest::newRow("year, day and time")
            << 3 << QByteArray("1999") << QByteArray("3112") << QByteArray("2359") << QByteArray();
        QTest::newRow("year and time") << 3 << QByteArray("1999") << QByteArray() << QByteArray("2359") << QByteArray();
        QTest::newRow("ID3v2.4 year and day")
            << 4 << QByteArray("1999") << QByteArray("3112") << QByteArray() << QByteArray();
        // Half a TDAT: a day without its month. The row fixes no expected date, only that
        // id3Date() treats the fragment as the import does.
        QTest::newRow("a short day") << 3 << QByteArray("1999") << QByteArray("31") << QByteArray() << QByteArray();
        QTest::newRow("recording time")
            << 4 << QByteArray() << QByteArray() << QByteArray() << QByteArray("1999-12-31");
        QTest::newRow("recording time in ID3v2.3")
            << 3 << QByteArray() << QByteArray() << QByteArray() << QByteArray("1999-12-31");
        QTest::newRow("year before recording time")
            << 3 << QByteArray("1999") << QByteArray() << QByteArray() << QByteArray("2001-01-01");
        QTest::newRow("a short year and recording time")
            << 3 << QByteArray("99") << QByteArray() << QByteArray() << QByteArray("2001-01-01");
    }

    // The date frames of a tag, as the import joins them.
    void dates()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, year);
        QFETCH(QByteArray, dayMonth);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, recordingTime);
        QList<QByteArray> frames;
        // TDRC goes in ahead of the other frames, so in the rows with both a year and a recording
        // time it stands first in the tag.
        if (!recordingTime.isNull())
            frames << id3v2Frame(version, "TDRC", latin1Text(recordingTime));
        if (!year.isNull())
            frames << id3v2Frame(version, "TYER", latin1Text(year));
        if (!dayMonth.isNull())
            frames << id3v2Frame(version, "TDAT", latin1Text(dayMonth));
        if (!time.isNull())
            frames << id3v2Frame(version, "TIME", latin1Text(time));
        // Keeps null as null, so id3Date() sees a frame that is missing and not one that is
        // present but empty.
        const auto text = [](const QByteArray &bytes) {
            return bytes.isNull() ? QString() : QString::fromLatin1(bytes);
        };
        // id3Date() is not told the tag version, so its one answer for given texts has to fit
        // ID3v2.3 and ID3v2.4 tags alike.
        QCOMPARE(importedMp3(version, frames).date,
                 ImportReading::id3Date(text(year), text(dayMonth), text(time), text(recordingTime)));
    }

    void frameTexts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // The first byte of a body names the encoding. The length is given because the literal
        // holds zero bytes, which would otherwise cut it to nothing; the reading stops at the
        // second zero, before "second".
        QTest::newRow("Latin-1") << QByteArray("\0Bj\xf6rk\0second", 13) << true;
        // The first text ends at the two zero bytes after 6b00. What follows has an odd number of
        // bytes, but that does not spoil the first text, unlike the odd row further down, where
        // the stray byte belongs to it.
        QTest::newRow("UTF-16 with a little-endian mark")
            << QByteArray::fromHex("01fffe42006a00f60072006b0000004200420000") << true;
        QTest::newRow("UTF-16 with a big-endian mark") << QByteArray::fromHex("01feff0042006a00f60072006b") << true;
        QTest::newRow("UTF-16 big-endian") << QByteArray::fromHex("020042006a00f60072006b0000") << true;
        QTest::newRow("UTF-8") << QByteArray("\3Bj\xc3\xb6rk", 7) << true;
        // Encoding 1 relies on the mark for its byte order. Without one, 42 00 could be "B" or the
        // character U+4200, so the answer must be "not readable".
        QTest::newRow("UTF-16 without a mark") << QByteArray::fromHex("0142006a00") << false;
        QTest::newRow("UTF-16 of an odd length") << QByteArray::fromHex("01fffe42006a") << false;
        QTest::newRow("no known encoding") << QByteArray("\7Bjork", 6) << false;
        QTest::newRow("no body") << QByteArray() << false;
    }

    // The first text of a frame in every encoding, as the import reads it.
    void frameTexts()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QString text;
        QCOMPARE(ImportReading::id3FirstText(body, &text), readable);
        // Unreadable bodies are not put to the import, as no agreement is claimed for them. The
        // tag is ID3v2.4 because encodings 2 and 3 are defined only from that version on.
        if (readable)
            QCOMPARE(importedMp3(4, {id3v2Frame(4, "TIT2", body)}).title, text);
    }

    void trackTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("trackMin");
        QTest::addColumn<QString>("trackMax");
        QTest::addColumn<bool>("readsAs");
        QTest::newRow("track") << "3" << "3" << "" << true;
        QTest::newRow("track and total") << "3/12" << "3" << "12" << true;
        QTest::newRow("an empty total") << "3/" << "3" << "" << true;
        QTest::newRow("more behind a second slash") << "3/12/5" << "3" << "12" << true;
        // Texts are compared, not numbers: "03" and "3" name the same track, yet the import does
        // not give "3" for it.
        QTest::newRow("a leading zero is another text") << "03" << "3" << "" << false;
        QTest::newRow("another total") << "3/12" << "3" << "11" << false;
        QTest::newRow("a total stored, none written") << "3/12" << "3" << "" << false;
    }

    // How the import splits a stored track text into the record's two.
    void trackTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, trackMin);
        QFETCH(QString, trackMax);
        QFETCH(bool, readsAs);
        QCOMPARE(ImportReading::trackReadsAs(stored, trackMin, trackMax), readsAs);
        const ID3Info record = importedMp3(3, {id3v2Frame(3, "TRCK", latin1Text(stored.toLatin1()))});
        // The same flag judges the import's record, so trackReadsAs() cannot say yes where the
        // import splits the text differently, nor no where it agrees. A missing total compares
        // equal to "".
        QCOMPARE(record.trackMin == trackMin && record.trackMax == trackMax, readsAs);
    }

    void mp4Items_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("text");
        // Builds an item with one data atom inside. The data atom has 16 bytes before its payload
        // (size, "data", kind, four zeros) and the item adds 8 more, so a two-byte payload gives
        // sizes 18 and 26.
        const auto item = [](const char *type, quint32 kind, const QByteArray &payload) {
            const QByteArray data = bigEndianBytes(quint32(16 + payload.size())) + "data" + bigEndianBytes(kind)
                + QByteArray(4, '\0') + payload;
            return bigEndianBytes(quint32(8 + data.size())) + QByteArray(type, 4) + data;
        };
        // The stored number is one above the ID3v1 number: 0x0012 is 18, which stands for ID3v1's
        // 17, Rock. That leaves 0 free to mean no genre.
        QTest::newRow("genre 18") << item("gnre", 0, QByteArray::fromHex("0012")) << "Rock" << "" << "";
        QTest::newRow("genre 1") << item("gnre", 0, QByteArray::fromHex("0001")) << "Blues" << "" << "";
        QTest::newRow("genre 0 names none") << item("gnre", 0, QByteArray::fromHex("0000")) << "" << "" << "";
        QTest::newRow("genre 192 names none") << item("gnre", 0, QByteArray::fromHex("00c0")) << "" << "" << "";
        // 0x0112 is 274 as a whole, but only the low byte 0x12 counts, so it still gives 18 and
        // Rock.
        QTest::newRow("the high byte is not read") << item("gnre", 0, QByteArray::fromHex("0112")) << "Rock" << ""
                                                   << "";
        QTest::newRow("genre of one byte") << item("gnre", 0, QByteArray::fromHex("12")) << "" << "" << "";
        // The track is in the third and fourth bytes and the total in the fifth and sixth: 0003
        // and 000c give "3/12". The next rows show that the last two bytes may be absent, and that
        // a missing or zero total leaves just "3".
        QTest::newRow("track and total") << item("trkn", 0, QByteArray::fromHex("00000003000c0000")) << "" << "3/12"
                                         << "";
        QTest::newRow("track of six bytes") << item("trkn", 0, QByteArray::fromHex("00000003000c")) << "" << "3/12"
                                            << "";
        QTest::newRow("track of four bytes") << item("trkn", 0, QByteArray::fromHex("00000003")) << "" << "3" << "";
        QTest::newRow("track without total") << item("trkn", 0, QByteArray::fromHex("0000000300000000")) << "" << "3"
                                             << "";
        QTest::newRow("a text") << item("\xa9gen", 1, QByteArray("Rock\0more", 9)) << "" << "" << "Rock";
        // An empty text column makes mp4Items() skip the comparison with the import's genre, so
        // this row asks only that mp4Text() return null.
        QTest::newRow("a text of another kind") << item("\xa9gen", 2, QByteArray("Rock")) << "" << "" << "";
        QTest::newRow("an older text") << item("\xa9gen", 0, QByteArray("Rock")) << "" << "" << "Rock";
        QTest::newRow("an older text past ASCII") << item("\xa9gen", 0, QByteArray("Ro\x8ak")) << "" << "" << "";
        // The size field still says 26 while the array now has 27 bytes.
        QTest::newRow("a size that is not the item's")
            << item("gnre", 0, QByteArray::fromHex("0012")).append('x') << "" << "" << "";
        // Offset 12 is the inner atom's type: 8 bytes of item header, then the 4-byte inner size.
        // The sizes stay right, so only the missing "data" name can make the readers refuse it.
        QTest::newRow("no data atom") << item("gnre", 0, QByteArray::fromHex("0012")).replace(12, 4, "name") << ""
                                      << "" << "";
    }

    // MP4 items read by their bytes as the import reads them; where nothing
    // is read (or it is not known what), a null text.
    void mp4Items()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, genre);
        QFETCH(QString, track);
        QFETCH(QString, text);
        // An item whose size is not its own is read here as no item; in a
        // file, the import reads it with what follows.
        const bool whole = bigEndianAt(item, 0, 4) == quint32(item.size());
        const ID3Info record = importedM4a(item);
        // A failed set-up or import returns an empty record, which would satisfy the rows that
        // expect no genre or track. A filled path shows that a song was really imported.
        QVERIFY(!record.path.isEmpty());
        if (!whole) {
            QVERIFY(ImportReading::mp4Genre(item).isNull());
            return;
        }
        // Checked by item type because a \xa9gen text also lands in record.genre, while the genre
        // column is empty for those rows.
        if (item.mid(4, 4) == "gnre")
            QCOMPARE(record.genre, genre);
        if (item.mid(4, 4) == "trkn")
            QCOMPARE(record.trackMax.isEmpty() ? record.trackMin : record.trackMin + '/' + record.trackMax, track);
        if (!text.isEmpty())
            QCOMPARE(record.genre, text);
        // mp4Genre() and mp4Track() are asked about all whole items, so each must also turn down
        // the types it does not read: a trkn item must give a null genre.
        QCOMPARE(ImportReading::mp4Genre(item), genre.isEmpty() ? QString() : genre);
        QCOMPARE(ImportReading::mp4Track(item), track.isEmpty() ? QString() : track);
        if (item.mid(4, 4) == "\xa9gen")
            QCOMPARE(ImportReading::mp4Text(item), text.isEmpty() ? QString() : text);
        // QString compares null and empty as equal, so the comparisons above cannot tell them
        // apart. These checks hold the readers to a null text where nothing is read.
        QCOMPARE(ImportReading::mp4Genre(item).isNull(), genre.isEmpty());
        QCOMPARE(ImportReading::mp4Track(item).isNull(), track.isEmpty());
        if (item.mid(4, 4) == "\xa9gen")
            QCOMPARE(ImportReading::mp4Text(item).isNull(), text.isEmpty());
    }

    void asfValues()
    {
        QCOMPARE(ImportReading::asfValue(TagLib::ASF::Attribute(TagLib::String("3/12"))), QStringLiteral("3/12"));
        QCOMPARE(ImportReading::asfValue(TagLib::ASF::Attribute(3u)), QStringLiteral("3"));
        // The largest 32-bit unsigned value; passing through a signed int would turn it into "-1".
        QCOMPARE(ImportReading::asfValue(TagLib::ASF::Attribute(4294967295u)), QStringLiteral("4294967295"));
        QCOMPARE(ImportReading::asfValue(TagLib::ASF::Attribute(3ull)), QStringLiteral("3"));
        QCOMPARE(ImportReading::asfValue(TagLib::ASF::Attribute(static_cast<unsigned short>(3))), QStringLiteral("3"));
        // Booleans and raw bytes have no reading as text here, even when the bytes spell a digit,
        // so the answer is null and not "1" or "3".
        QVERIFY(ImportReading::asfValue(TagLib::ASF::Attribute(true)).isNull());
        QVERIFY(ImportReading::asfValue(TagLib::ASF::Attribute(TagLib::ByteVector("3"))).isNull());
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a source file
// and not in a header; without it, the class's meta-object code would be missing at link time.
SONGVANE_TEST_MAIN(TestImportReading)
#include "tst_importreading.moc"
