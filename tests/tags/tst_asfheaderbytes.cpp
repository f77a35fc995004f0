// The header objects of a WMA file read byte by byte, and a tag write that
// adds no field to its content description that the file did not hold and
// the write does not set (TagLib's own save writes all five, empty ones as a
// terminating zero, which readers take for an empty value). Files made by
// ffmpeg, read back by their bytes and by ffprobe.
#include "tags/AsfHeaderBytes.h"
#include "tests/support/CrowdedTags.h"
#include "tags/AudioTagWriter.h"
#include "tests/core/TestFiles.h"
#include "tests/tags/ProbedTags.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <asffile.h>
#include <tbytevectorstream.h>

namespace {

// The length 16 has to be passed because both GUIDs hold a zero byte at index 10; without it the
// byte array would end there, at ten bytes. The two differ in their first byte alone, 0x30 and
// 0x33.
const QByteArray kHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray kContentDescriptionGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

// The lengths of the five content description fields of `file` (title,
// author, copyright, description, rating); empty without that object.
QList<int> contentDescriptionLengths(const QByteArray &file)
{
    // The header object takes 30 bytes before its first child: a 16-byte GUID, an 8-byte size, a
    // 4-byte count and 2 more bytes. The length check must come before the count is read at byte
    // 24.
    if (!file.startsWith(kHeaderGuid) || file.size() < 30)
        return {};
    const quint32 count = qFromLittleEndian<quint32>(file.constData() + 24);
    qint64 at = 30;
    // The walk stops at the count or at the end of the file, whichever comes first. The 24 bytes
    // asked for are an object's GUID and size, so both can be read before they are used.
    for (quint32 i = 0; i < count && at + 24 <= file.size(); ++i) {
        const quint64 size = qFromLittleEndian<quint64>(file.constData() + at + 16);
        // 34 is the 24-byte object header plus five 16-bit lengths, so the loop below stays inside
        // the file.
        if (file.mid(int(at), 16) == kContentDescriptionGuid && at + 34 <= file.size()) {
            QList<int> lengths;
            // The lengths count bytes of UTF-16 with the terminating zero: "Old" is 4 units, so 8.
            // A field that is there but empty would give 2, and an absent one gives 0, which is
            // the difference these tests look for.
            for (int field = 0; field < 5; ++field)
                lengths << qFromLittleEndian<quint16>(file.constData() + at + 24 + 2 * field);
            return lengths;
        }
        // An object's size includes its own 24 bytes. A smaller one, zero above all, would leave
        // the walk on the same spot or in the middle of an object.
        if (size < 24)
            break;
        at += qint64(size);
    }
    // The empty list stands for "no such object", which the rows tell apart from an object with
    // five zero lengths.
    return {};
}

} // namespace

class TestAsfHeaderBytes : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class, so files stay until the object goes; rows that use the
    // same name overwrite the file of the row before.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Encodes two seconds of a sine tone as WMA, with `tags` given as "name=value". The -y lets
    // ffmpeg overwrite the file an earlier data row left under the same name; without it the
    // second row would fail.
    bool makeWma(const QString &file, const QStringList &tags)
    {
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                              QStringLiteral("wmav2")};
        for (const QString &tag : tags)
            arguments << QStringLiteral("-metadata") << tag;
        // The output file goes last, since ffmpeg applies the options in front of a file name to
        // that file.
        return runTool(QStringLiteral("ffmpeg"), arguments << file);
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this before the test functions and skips them when it fails, so a machine
        // without the two tools gives one clear failure here.
        QVERIFY(m_dir.isValid());
        QVERIFY(!toolPath(QStringLiteral("ffmpeg")).isEmpty() && !toolPath(QStringLiteral("ffprobe")).isEmpty());
    }

    // The content description keeps the fields it had, gets the ones the
    // write sets, and no empty one besides; a file without one gets one
    // only for a field the write sets.
    void aWriteAddsNoEmptyField_data()
    {
        // An empty `title` means that the write leaves the title alone. `before` and `after` are
        // lists as contentDescriptionLengths() returns them, so an empty list expects no content
        // description at all.
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        const QString comment = QStringLiteral("comment=wma comment");
        // "New title" in UTF-16 with its terminating zero: 20 bytes.
        QTest::newRow("title and comment, new title")
            << QStringList{QStringLiteral("title=Old"), comment} << "New title" << QList<int>{8, 0, 0, 0, 0}
            << QList<int>{20, 0, 0, 0, 0};
        // The comment does not show in the lengths: `before` is 8 for "Old" and then four zeros.
        // That the comment survives is therefore checked through ffprobe and not through this
        // object.
        QTest::newRow("title and comment, title kept")
            << QStringList{QStringLiteral("title=Old"), comment} << "" << QList<int>{8, 0, 0, 0, 0}
            << QList<int>{8, 0, 0, 0, 0};
        // "Someone" is 7 letters and a terminating zero, 8 units of 2 bytes, so 16 in the second
        // field. The new title must fill the first field and leave that 16 as it is.
        QTest::newRow("author only, new title") << QStringList{QStringLiteral("artist=Someone")} << "New title"
                                                << QList<int>{0, 16, 0, 0, 0} << QList<int>{20, 16, 0, 0, 0};
        // The song starts without a content description, so the write has to make one, with the
        // title's 20 bytes and nothing in the other four fields.
        QTest::newRow("comment only, new title")
            << QStringList{comment} << "New title" << QList<int>() << QList<int>{20, 0, 0, 0, 0};
        // The write still sets an album and a lyric path here, but neither belongs to the five
        // fields, so no content description may appear.
        QTest::newRow("comment only, title kept") << QStringList{comment} << "" << QList<int>() << QList<int>();
    }

    void aWriteAddsNoEmptyField()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, title);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        const QString song = path(QStringLiteral("song.wma"));
        QVERIFY(makeWma(song, tags));
        // Pins what ffmpeg itself wrote. If that changed, the lengths after the write would no
        // longer show what the write did.
        QCOMPARE(contentDescriptionLengths(readWholeFile(song)), before);
        const QVariantMap tagsBefore = probedTags(song);

        TagChanges changes;
        changes.title = title;
        // Album and lyric path are set in every row, so the file is rewritten even where the title
        // is kept.
        changes.album = QStringLiteral("New album");
        changes.lyricPath = path(QStringLiteral("song.lrc"));
        QVERIFY(writeTagChanges(song, QStringLiteral("wma"), changes));

        QCOMPARE(contentDescriptionLengths(readWholeFile(song)), after);
        // ffprobe reads every tag as before but those the write sets, and
        // none empty.
        const QVariantMap tagsAfter = probedTags(song);
        // Album and PATH need no exception here, because no row gives its song either of them
        // beforehand. The key is part of both compared strings so that a failure names the tag.
        for (auto it = tagsBefore.cbegin(); it != tagsBefore.cend(); ++it) {
            if (it.key() != QLatin1String("title") || title.isEmpty())
                QCOMPARE(it.key() + QLatin1Char('=') + tagsAfter.value(it.key()).toString(),
                         it.key() + QLatin1Char('=') + it.value().toString());
        }
        if (!title.isEmpty())
            QCOMPARE(tagsAfter.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(tagsAfter.value(QStringLiteral("PATH")).toString(), changes.lyricPath);
        // Goes over the tags after the write, so it also catches an empty tag that was not there
        // before, which the loop over the old tags would miss.
        for (auto it = tagsAfter.cbegin(); it != tagsAfter.cend(); ++it)
            QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
    }

    // ffmpeg writes a WMA with chapters with one object more than the
    // header counts: the objects that fill the rest of the header are read,
    // and a write keeps them byte for byte, counted; the chapters, the audio
    // and every tag the write does not set read as before.
    void uncountedObjectsAreKept()
    {
        const QString metadata = path(QStringLiteral("chapters.txt"));
        // With a time base of 1/1000 the chapters run from 0 to 1 s and from 1 to 2 s, which fills
        // the two-second tone made below.
        QVERIFY(writeWholeFile(metadata, ";FFMETADATA1\ntitle=Old\nartist=Someone\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=First\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Second\n"));
        const QString song = path(QStringLiteral("chapters.wma"));
        // Inputs count from 0, so the 1 after -map_metadata and -map_chapters names the text file,
        // while the audio comes from input 0.
        QVERIFY(runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"),
                         QStringLiteral("-i"), metadata, QStringLiteral("-map_metadata"), QStringLiteral("1"),
                         QStringLiteral("-map_chapters"), QStringLiteral("1"), QStringLiteral("-c:a"),
                         QStringLiteral("wmav2"), song}));
        const QStringList chapterEntries{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_chapters"),
                                         QStringLiteral("-of"), QStringLiteral("compact"), song};
        QByteArray chapters;
        QVERIFY(runTool(QStringLiteral("ffprobe"), chapterEntries, &chapters));
        // Without this check, two outputs that both lack chapters would compare equal after the
        // write.
        QVERIFY(chapters.contains("title=Second"));
        const QByteArray audio = audioHash(song);
        QVERIFY(!audio.isEmpty());

        const QByteArray file = readWholeFile(song);
        // Declared outside the block below because the loop at the end compares the written
        // objects with these.
        AsfHeaderBytes::Header stored;
        {
            TagLib::ByteVector whole(file.constData(), static_cast<unsigned int>(file.size()));
            TagLib::ByteVectorStream stream(whole);
            QString error;
            QVERIFY2(AsfHeaderBytes::read(stream, &stored, &error), qPrintable(error));
        }
        // The case under test must really be there: if ffmpeg counted its objects in full, the
        // rest would pass without testing anything.
        QVERIFY(stored.counted < stored.objects.size());
        // `counted` repeats the file's own count field, while `objects` holds what was found,
        // including the uncounted ones behind it.
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 24), quint32(stored.counted));
        // Rendered again, every object is counted and nothing else changes.
        QByteArray counted = file.left(int(stored.size));
        // Builds the little-endian 32-bit count at byte 24 from one byte and three zeros, so nine
        // objects give 09 00 00 00. This holds for up to 255 objects. The header's size stays,
        // since the uncounted objects already lay within it.
        counted.replace(24, 4, QByteArray(1, char(stored.objects.size())) + QByteArray(3, '\0'));
        QCOMPARE(AsfHeaderBytes::render(stored), counted);

        TagChanges changes;
        // The artist is left out on purpose of the comparison below: it has to come through both
        // writes as "Someone".
        changes.title = QStringLiteral("New title");
        changes.album = QStringLiteral("New album");
        changes.lyricPath = path(QStringLiteral("chapters.lrc"));
        // The second round writes into the result of the first, whose count is already complete.
        // It must neither lose the once uncounted objects nor disturb the chapters.
        for (int write = 0; write < 2; ++write) {
            QString error;
            QVERIFY2(writeTagChanges(song, QStringLiteral("wma"), changes, &error), qPrintable(error));
            QByteArray chaptersAfter;
            QVERIFY(runTool(QStringLiteral("ffprobe"), chapterEntries, &chaptersAfter));
            // The ffprobe arguments are the same as before, so its whole output can be compared as
            // text, times and titles together.
            QCOMPARE(chaptersAfter, chapters);
            QCOMPARE(audioHash(song), audio);
            const QVariantMap tags = probedTags(song);
            QCOMPARE(tags.value(QStringLiteral("title")).toString(), changes.title);
            QCOMPARE(tags.value(QStringLiteral("artist")).toString(), QStringLiteral("Someone"));
            QCOMPARE(tags.value(QStringLiteral("album")).toString(), changes.album);
            QCOMPARE(tags.value(QStringLiteral("PATH")).toString(), changes.lyricPath);

            const QByteArray written = readWholeFile(song);
            TagLib::ByteVector whole(written.constData(), static_cast<unsigned int>(written.size()));
            TagLib::ByteVectorStream stream(whole);
            AsfHeaderBytes::Header header;
            QVERIFY2(AsfHeaderBytes::read(stream, &header, &error), qPrintable(error));
            // After a write the count field and the objects found must agree; for the stored
            // header they did not.
            QCOMPARE(header.counted, header.objects.size());
            // Indexes from `stored.counted` upwards are the objects the count left out. They are
            // looked up by GUID because their place may differ in the new header, and the test for
            // a found index comes first so that at() is not called with -1.
            for (int i = stored.counted; i < stored.objects.size(); ++i)
                QVERIFY(AsfHeaderBytes::indexOf(header, stored.objects.at(i).guid) >= 0
                        && header.objects.at(AsfHeaderBytes::indexOf(header, stored.objects.at(i).guid)).bytes
                            == stored.objects.at(i).bytes);
        }
    }

    // An attribute may hold several values (as taggers store several
    // genres); the import reads one of them. A write that sets the value the
    // import read (as a match does) keeps every value; another value
    // replaces them.
    void aSetAttributeReadingTheSameKeepsEveryValue_data()
    {
        // True sets each tag to the value ffprobe read, false sets a value the file does not hold.
        QTest::addColumn<bool>("same");
        QTest::newRow("the value read set") << true;
        QTest::newRow("another value set") << false;
    }

    void aSetAttributeReadingTheSameKeepsEveryValue()
    {
        QFETCH(bool, same);
        const QString song = path(QStringLiteral("values.wma"));
        QVERIFY(makeWma(song, {QStringLiteral("title=Home, Sweet Home"), QStringLiteral("album=Clari")}));
        const QStringList genres{QStringLiteral("Folk"), QStringLiteral("Opera")};
        const QStringList albums{QStringLiteral("Clari"), QStringLiteral("The Maid of Milan")};
        const QString lyricPath = path(QStringLiteral("values.lrc"));
        const QStringList paths{lyricPath, QStringLiteral("/music/old.lrc")};
        // Makes one attribute per value, so two genres become two attributes under one name
        // instead of one joined string.
        const auto attributes = [](const QStringList &values) {
            TagLib::ASF::AttributeList list;
            for (const QString &value : values)
                list.append(TagLib::ASF::Attribute(TagLib::String(value.toStdWString())));
            return list;
        };
        {
            // The second argument skips the audio properties, which are not needed to set tags.
            // The block closes the file before ffprobe and the writer open it.
            TagLib::ASF::File file(QFile::encodeName(song).constData(), false);
            QVERIFY(file.isValid() && file.tag());
            file.tag()->setAttribute("WM/Genre", attributes(genres));
            file.tag()->setAttribute("WM/AlbumTitle", attributes(albums));
            file.tag()->setAttribute("PATH", attributes(paths));
            QVERIFY(file.save());
        }
        // The import reads one value of each, the one ffprobe reads.
        const QVariantMap before = probedTags(song);
        // Which of the two genres ffprobe reports is left open; the test takes whichever it is and
        // uses it below.
        QVERIFY(genres.contains(before.value(QStringLiteral("genre")).toString()));
        // Opens the file anew on each call, so it returns what is on disk at that moment. An
        // unreadable file gives an empty list.
        const auto values = [&song](const char *name) {
            TagLib::ASF::File file(QFile::encodeName(song).constData(), false);
            QStringList list;
            if (file.isValid() && file.tag()) {
                for (const TagLib::ASF::Attribute &attribute : file.tag()->attribute(name))
                    list << QString::fromStdWString(attribute.toString().toWString());
            }
            return list;
        };
        const QStringList genresBefore = values("WM/Genre");
        const QStringList albumsBefore = values("WM/AlbumTitle");
        const QStringList pathsBefore = values("PATH");
        // Makes sure that both genres were stored. Otherwise the comparison for the kept values
        // could pass on a list with nothing to lose.
        QCOMPARE(genresBefore.size(), 2);
        const QByteArray audio = audioHash(song);
        QVERIFY(!audio.isEmpty());

        TagChanges changes;
        // In the row that sets the same, the three values come from `before`, the way an import
        // followed by a match would hand them back.
        changes.genre = same ? before.value(QStringLiteral("genre")).toString() : QStringLiteral("Ballad");
        changes.album = same ? before.value(QStringLiteral("album")).toString() : QStringLiteral("Songs");
        changes.lyricPath =
            same ? before.value(QStringLiteral("PATH")).toString() : path(QStringLiteral("other.lrc"));
        QVERIFY(writeTagChanges(song, QStringLiteral("wma"), changes));

        QCOMPARE(audioHash(song), audio);
        const QVariantMap after = probedTags(song);
        // Holds for both rows: with kept values the reader must still pick the same one as before,
        // with replaced ones it finds the new value.
        QCOMPARE(after.value(QStringLiteral("genre")).toString(), changes.genre);
        QCOMPARE(after.value(QStringLiteral("album")).toString(), changes.album);
        QCOMPARE(after.value(QStringLiteral("PATH")).toString(), changes.lyricPath);
        // When the value is the one already read, both values must remain in their order; "Ballad"
        // instead must leave a list of one, without Folk or Opera.
        QCOMPARE(values("WM/Genre"), same ? genresBefore : QStringList{changes.genre});
        QCOMPARE(values("WM/AlbumTitle"), same ? albumsBefore : QStringList{changes.album});
        QCOMPARE(values("PATH"), same ? pathsBefore : QStringList{changes.lyricPath});
    }

    // Objects that do not fit the header, or a header that does not fit
    // the file, are refused.
    void refusesObjectsThatDoNotFit_data()
    {
        // `bytes` overwrites the file at `offset`. A negative offset means no overwriting: that
        // row gets its file from crowded_tags::wma() instead. The first row puts 0xFFFFFF, about
        // 16 MB, into the header's size at byte 16.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // The header object's size, then the first object's size.
        QTest::newRow("header beyond the file") << 16 << QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8);
        // The first object begins at byte 30 and its size lies 16 bytes further on. The value
        // written is 0xFFFF, 65,535 bytes, more than the small header of this song holds.
        QTest::newRow("object beyond the header") << 30 + 16 << QByteArray("\xff\xff\x00\x00\x00\x00\x00\x00", 8);
        // Size 0x10 is 16, less than the 24 bytes that an object's GUID and size take up
        // themselves.
        QTest::newRow("object below its own header") << 30 + 16 << QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00", 8);
        // Raises the count at byte 24 to 0x40, 64 objects, while the header's size and contents
        // stay as they were.
        QTest::newRow("more objects than there are") << 24 << QByteArray("\x40\x00\x00\x00", 4);
        // Two more extended content descriptions of 65,535 attributes each.
        QTest::newRow("more attributes than taggers write") << -1 << QByteArray();
    }

    void refusesObjectsThatDoNotFit()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        const QString song = path(QStringLiteral("damaged.wma"));
        QVERIFY(makeWma(song, {QStringLiteral("title=Old")}));
        QByteArray file = readWholeFile(song);
        {
            // The file is first read undamaged, so the refusal further down can be put down to the
            // damage.
            TagLib::ByteVector whole(file.constData(), static_cast<unsigned int>(file.size()));
            TagLib::ByteVectorStream stream(whole);
            AsfHeaderBytes::Header header;
            QString error;
            QVERIFY2(AsfHeaderBytes::read(stream, &header, &error), qPrintable(error));
            // Reading and rendering must give back the same header, count included, as this song
            // has no uncounted objects.
            QCOMPARE(AsfHeaderBytes::render(header), file.left(int(header.size)));
        }
        // The overwriting rows replace as many bytes as they insert, so the file keeps its length
        // and the other offsets stay valid.
        if (offset < 0)
            file = crowded_tags::wma(file, 2);
        else
            file.replace(offset, bytes.size(), bytes);
        TagLib::ByteVector damaged(file.constData(), static_cast<unsigned int>(file.size()));
        TagLib::ByteVectorStream stream(damaged);
        AsfHeaderBytes::Header header;
        QString error;
        // A refusal has two parts, the false result and a message for the user; either one missing
        // fails the row.
        QVERIFY(!AsfHeaderBytes::read(stream, &header, &error));
        QVERIFY(!error.isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestAsfHeaderBytes)
#include "tst_asfheaderbytes.moc"
