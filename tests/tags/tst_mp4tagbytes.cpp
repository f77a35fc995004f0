// The metadata items of an M4A file read byte by byte, and a tag write that
// keeps every item it does not set as the file stores it: items TagLib
// cannot save (a freeform name holding ':', a text that is not UTF-8, a
// second item of one name) among them, with the movie before or behind the
// audio. Files made by ffmpeg, items added byte by byte, read back by
// ffprobe and by their bytes.
#include "tags/AudioTagWriter.h"
#include "tags/CheckedFileStream.h"
#include "tags/Mp4TagBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/support/CrowdedTags.h"
#include "tests/tags/ProbedTags.h"
#include "tests/support/TestEnvironment.h"

#include <QFuture>
#include <QHash>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <mp4file.h>
#include <tbytevectorstream.h>

#include <memory>
#include <vector>

namespace {

QByteArray be(quint64 value, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = length - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

quint64 number(const QByteArray &data, int at, int length)
{
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

QByteArray atom(const QByteArray &type, const QByteArray &body)
{
    return be(quint64(body.size() + 8), 4) + type + body;
}

QByteArray dataAtom(int type, const QByteArray &payload)
{
    return atom("data", be(quint64(type), 4) + be(0, 4) + payload);
}

QByteArray textItem(const QByteArray &type, const QByteArray &value)
{
    return atom(type, dataAtom(1, value));
}

QByteArray freeformItem(const QByteArray &mean, const QByteArray &name, const QByteArray &value)
{
    return atom("----", atom("mean", be(0, 4) + mean) + atom("name", be(0, 4) + name) + dataAtom(1, value));
}

// The offsets of the atoms along `path` from the top of `file` (32-bit
// sizes, as ffmpeg writes them; meta's flags skipped); -1 for a step not
// found.
QList<int> atomPath(const QByteArray &file, const QByteArrayList &path)
{
    QList<int> offsets;
    int start = 0;
    int end = file.size();
    for (const QByteArray &type : path) {
        int found = -1;
        for (int at = start; at + 8 <= end; at += int(number(file, at, 4))) {
            if (file.mid(at + 4, 4) == type) {
                found = at;
                break;
            }
            if (number(file, at, 4) < 8)
                break;
        }
        offsets << found;
        if (found < 0)
            break;
        start = found + (type == "meta" ? 12 : 8);
        end = found + int(number(file, found, 4));
    }
    return offsets;
}

// Every chunk offset table of the movie's tracks.
QList<int> chunkOffsetTables(const QByteArray &file)
{
    QList<int> tables;
    const int moov = atomPath(file, {"moov"}).value(0);
    const int moovEnd = moov + int(number(file, moov, 4));
    for (int trak = moov + 8; trak < moovEnd; trak += int(number(file, trak, 4))) {
        if (file.mid(trak + 4, 4) != "trak")
            continue;
        const QByteArray copy = file.mid(trak, int(number(file, trak, 4)));
        const QList<int> stbl = atomPath(copy, {"trak", "mdia", "minf", "stbl"});
        if (stbl.size() < 4 || stbl.last() < 0)
            continue;
        const int at = trak + stbl.last();
        for (int child = at + 8; child < at + int(number(file, at, 4)); child += int(number(file, child, 4))) {
            if (file.mid(child + 4, 4) == "stco")
                tables << child;
        }
    }
    return tables;
}

// The base data offsets of the track fragments (tfhd atoms of moof/traf
// that hold one).
QList<int> fragmentBaseOffsets(const QByteArray &file)
{
    QList<int> offsets;
    for (int moof = 0; moof + 8 <= file.size() && number(file, moof, 4) >= 8; moof += int(number(file, moof, 4))) {
        if (file.mid(moof + 4, 4) != "moof")
            continue;
        const int end = moof + int(number(file, moof, 4));
        for (int traf = moof + 8; traf < end; traf += int(number(file, traf, 4))) {
            const int trafEnd = traf + int(number(file, traf, 4));
            for (int child = traf + 8; file.mid(traf + 4, 4) == "traf" && child < trafEnd;
                 child += int(number(file, child, 4))) {
                if (file.mid(child + 4, 4) == "tfhd" && (number(file, child + 8, 4) & 1))
                    offsets << child + 16;
            }
        }
    }
    return offsets;
}

// The top-level atoms of `file` (32-bit sizes, as ffmpeg writes them): the
// offset of each, by type.
QList<QPair<QByteArray, int>> topAtoms(const QByteArray &file)
{
    QList<QPair<QByteArray, int>> atoms;
    for (int at = 0; at + 8 <= file.size() && number(file, at, 4) >= 8; at += int(number(file, at, 4)))
        atoms.append({file.mid(at + 4, 4), at});
    return atoms;
}

// The entries of the fragment index of `file` (every tfra of its mfra,
// version 0 or 1): where each stores its movie fragment's offset, and in
// how many bytes.
QList<QPair<int, int>> fragmentIndex(const QByteArray &file)
{
    QList<QPair<int, int>> entries;
    for (const auto &top : topAtoms(file)) {
        if (top.first != "mfra")
            continue;
        const int end = top.second + int(number(file, top.second, 4));
        for (int tfra = top.second + 8; tfra + 8 <= end; tfra += int(number(file, tfra, 4))) {
            if (file.mid(tfra + 4, 4) != "tfra")
                continue;
            const int width = file.at(tfra + 8) ? 8 : 4;
            const quint64 sizes = number(file, tfra + 16, 4);
            const int stride = 2 * width + int((sizes >> 4) & 3) + int((sizes >> 2) & 3) + int(sizes & 3) + 3;
            const int count = int(number(file, tfra + 20, 4));
            for (int i = 0; i < count; ++i)
                entries.append({tfra + 24 + i * stride + width, width});
        }
    }
    return entries;
}

// Where the fragment index of `file` says the movie fragments lie.
QList<qint64> indexedFragments(const QByteArray &file)
{
    QList<qint64> offsets;
    for (const auto &entry : fragmentIndex(file))
        offsets << qint64(number(file, entry.first, entry.second));
    return offsets;
}

// `file` with `items` added at the end of its item list: the sizes of the
// list's parents grow, and so do the offsets behind it.
QByteArray withItems(QByteArray file, const QByteArray &items)
{
    const QList<int> path = atomPath(file, {"moov", "udta", "meta", "ilst"});
    if (path.size() != 4 || path.last() < 0)
        return QByteArray();
    const int ilst = path.last();
    const int at = ilst + int(number(file, ilst, 4));
    for (int table : chunkOffsetTables(file)) {
        const int count = int(number(file, table + 12, 4));
        for (int i = 0; i < count; ++i) {
            const int entry = table + 16 + 4 * i;
            const quint64 offset = number(file, entry, 4);
            if (offset > quint64(at))
                file.replace(entry, 4, be(offset + quint64(items.size()), 4));
        }
    }
    for (int base : fragmentBaseOffsets(file))
        file.replace(base, 8, be(number(file, base, 8) + quint64(items.size()), 8));
    for (const auto &entry : fragmentIndex(file))
        file.replace(entry.first, entry.second,
                     be(number(file, entry.first, entry.second) + quint64(items.size()), entry.second));
    for (int parent : path)
        file.replace(parent, 4, be(number(file, parent, 4) + quint64(items.size()), 4));
    return file.insert(at, items);
}

// A CD-database id as ripping programs store it: a name holding colons.
const QByteArray kUfidName("UFIDhttp://www.cddb.com/id3/taginfo1.html");

} // namespace

class TestMp4TagBytes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The file of each layout initTestCase made, by its layoutKey().
    QHash<QString, QString> m_made;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // ffmpeg's arguments for an M4A file with a title and a comment;
    // `movflags` may put the movie in front of the audio ("+faststart") or
    // split the audio into movie fragments (of `fragment` microseconds each
    // where given).
    static QStringList m4aArguments(const QString &movflags, int seconds, int fragment)
    {
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:a"),
                              QStringLiteral("aac"), QStringLiteral("-metadata"), QStringLiteral("title=Old title"),
                              QStringLiteral("-metadata"), QStringLiteral("comment=ffmpeg comment")};
        if (!movflags.isEmpty())
            arguments << QStringLiteral("-movflags") << movflags;
        if (fragment > 0)
            arguments << QStringLiteral("-frag_duration") << QString::number(fragment);
        return arguments;
    }

    static QString layoutKey(const QString &movflags, int seconds, int fragment)
    {
        return QStringLiteral("%1|%2|%3").arg(movflags).arg(seconds).arg(fragment);
    }

    // A copy of the file initTestCase made of that layout.
    bool makeM4a(const QString &file, const QString &movflags = QString(), int seconds = 3, int fragment = 0)
    {
        const QString made = m_made.value(layoutKey(movflags, seconds, fragment));
        QFile::remove(file);
        return !made.isEmpty() && QFile::copy(made, file)
            && QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    // Each layout is made once, all side by side: on a busy machine every
    // ffmpeg run costs seconds.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!toolPath(QStringLiteral("ffmpeg")).isEmpty() && !toolPath(QStringLiteral("ffprobe")).isEmpty());
        struct Layout
        {
            QString movflags;
            int seconds;
            int fragment;
        };
        // Three seconds whole, in front, in fragments; eight seconds in
        // fragments of one second, with absolute bases and with bases at
        // their fragment.
        const QList<Layout> layouts{{QString(), 3, 0},
                                    {QStringLiteral("+faststart"), 3, 0},
                                    {QStringLiteral("+frag_keyframe+empty_moov"), 3, 0},
                                    {QStringLiteral("+frag_keyframe+empty_moov"), 8, 1000000},
                                    {QStringLiteral("+frag_keyframe+empty_moov+default_base_moof"), 8, 1000000}};
        std::vector<std::unique_ptr<QProcess>> makers;
        for (const Layout &layout : layouts) {
            const QString made = path(QStringLiteral("made-%1.m4a").arg(makers.size()));
            makers.push_back(std::make_unique<QProcess>());
            makers.back()->start(toolPath(QStringLiteral("ffmpeg")),
                                 m4aArguments(layout.movflags, layout.seconds, layout.fragment) << made);
            m_made.insert(layoutKey(layout.movflags, layout.seconds, layout.fragment), made);
        }
        for (const auto &maker : makers) {
            QVERIFY(maker->waitForFinished(kToolWaitMs));
            QCOMPARE(maker->exitStatus(), QProcess::NormalExit);
            QCOMPARE(maker->exitCode(), 0);
        }
    }

    // Items TagLib drops or empties on its own save stay byte for byte,
    // ffprobe reads every tag the write does not set as before, and the
    // audio packets are the same (their offsets moved with the movie where
    // it lies in front of them).
    void aWriteKeepsTheItemsItDoesNotSet_data()
    {
        QTest::addColumn<QString>("movflags");
        QTest::addColumn<bool>("wideMovie");
        QTest::addColumn<QByteArray>("items");
        const QByteArray ufid = freeformItem("com.apple.iTunes", kUfidName, "3CD3N52S6214A1E60402F84C1");
        const QByteArray latin1 = textItem("\251cmt", "Bj\xf6rk, Homog\xe9nic");
        const QByteArray twice = textItem("\251grp", "first group") + textItem("\251grp", "second group");
        // Larger than the room TagLib leaves behind the list: the list grows.
        const QByteArray large = freeformItem("com.example", "notes:long", QByteArray(6000, 'n'));
        const QList<QPair<QString, QString>> layouts{{QStringLiteral("movie behind"), QString()},
                                                     {QStringLiteral("movie in front"), QStringLiteral("+faststart")},
                                                     {QStringLiteral("fragments"),
                                                      QStringLiteral("+frag_keyframe+empty_moov")}};
        for (const auto &layout : layouts) {
            const QString &where = layout.first;
            const QString &movflags = layout.second;
            QTest::newRow(qPrintable(where + QStringLiteral(", CD-database id"))) << movflags << false << ufid;
            QTest::newRow(qPrintable(where + QStringLiteral(", Latin-1 comment"))) << movflags << false << latin1;
            QTest::newRow(qPrintable(where + QStringLiteral(", two groupings"))) << movflags << false << twice;
            QTest::newRow(qPrintable(where + QStringLiteral(", all and a large one")))
                << movflags << false << ufid + latin1 + twice + large;
        }
        QTest::newRow("movie behind with a 64-bit size, all and a large one")
            << QString() << true << ufid + latin1 + twice + large;
    }

    void aWriteKeepsTheItemsItDoesNotSet()
    {
        QFETCH(QString, movflags);
        QFETCH(bool, wideMovie);
        QFETCH(QByteArray, items);
        const QString plain = path(QStringLiteral("plain.m4a"));
        QVERIFY(makeM4a(plain, movflags));
        QByteArray file = withItems(readWholeFile(plain), items);
        QVERIFY(!file.isEmpty());
        if (wideMovie) {
            // Behind the audio, so that no chunk offset moves.
            const int moov = atomPath(file, {"moov"}).value(0);
            file.replace(moov, 8, be(1, 4) + "moov" + be(number(file, moov, 4) + 8, 8));
        }
        const QString song = path(QStringLiteral("song.m4a"));
        QVERIFY(writeWholeFile(song, file));
        // ffprobe and ffmpeg read the song at once.
        QFuture<QVariantMap> probed = QtConcurrent::run(probedTags, song);
        const QByteArray audioBefore = audioHash(song);
        const QVariantMap tagsBefore = probed.result();
        QVERIFY(!audioBefore.isEmpty());

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("song.lrc"));
        changes.cover = AudioFixture::picture("PNG");
        QVERIFY(writeTagChanges(song, QStringLiteral("m4a"), changes));

        const QByteArray after = readWholeFile(song);
        QVERIFY2(after.contains(items), "the added items are not kept byte for byte");
        probed = QtConcurrent::run(probedTags, song);
        const QByteArray audioAfter = audioHash(song);
        QVariantMap tagsAfter = probed.result();
        QCOMPARE(tagsAfter.value(QStringLiteral("title")).toString(), changes.title);
        QCOMPARE(tagsAfter.value(QStringLiteral("PATH")).toString(), changes.lyricPath);
        QVariantMap expected = tagsBefore;
        expected.insert(QStringLiteral("title"), changes.title);
        expected.insert(QStringLiteral("PATH"), changes.lyricPath);
        QCOMPARE(tagsAfter, expected);
        QCOMPARE(audioAfter, audioBefore);
    }

    // A song in movie fragments, as streaming sites and ffmpeg's fragmented
    // output store it, leaves no room behind its items: the first write
    // grows the movie, and every fragment's data and every entry of the
    // fragment index move with it, whether they hold an absolute base or
    // one relative to their fragment.
    void aFragmentedSongKeepsEveryFragment_data()
    {
        QTest::addColumn<QString>("movflags");
        QTest::addColumn<bool>("cover");
        QTest::newRow("base offsets") << QStringLiteral("+frag_keyframe+empty_moov") << false;
        QTest::newRow("base offsets, with a cover") << QStringLiteral("+frag_keyframe+empty_moov") << true;
        QTest::newRow("data based on the fragment")
            << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof") << false;
    }

    void aFragmentedSongKeepsEveryFragment()
    {
        QFETCH(QString, movflags);
        QFETCH(bool, cover);
        const QString song = path(QStringLiteral("fragments.m4a"));
        QVERIFY(makeM4a(song, movflags, 8, 1000000));
        const QByteArray original = readWholeFile(song);
        int fragments = 0;
        for (const auto &top : topAtoms(original))
            fragments += top.first == "moof";
        QVERIFY2(fragments >= 8, qPrintable(QString::number(fragments)));
        QCOMPARE(indexedFragments(original).size(), fragments);
        const QByteArray audio = audioHash(song);
        QVERIFY(!audio.isEmpty());

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("fragments.lrc"));
        if (cover)
            changes.cover = AudioFixture::picture("PNG", QSize(64, 64));
        QString error;
        QVERIFY2(writeTagChanges(song, QStringLiteral("m4a"), changes, &error), qPrintable(error));

        const QByteArray after = readWholeFile(song);
        QVERIFY(after.size() > original.size());
        QCOMPARE(audioHash(song), audio);
        const QVariantMap tags = probedTags(song);
        QCOMPARE(tags.value(QStringLiteral("title")).toString(), changes.title);
        QCOMPARE(tags.value(QStringLiteral("PATH")).toString(), changes.lyricPath);
        const QList<qint64> indexed = indexedFragments(after);
        QCOMPARE(indexed.size(), fragments);
        for (qint64 moof : indexed)
            QCOMPARE(after.mid(int(moof) + 4, 4), QByteArray("moof"));
    }

    // Tables TagLib's save would rewrite past their atom (a count larger
    // than the table, or the count read from a 64-bit size taken for an
    // 8-byte header) make the write fail before anything is written.
    void aChunkOffsetTableTagLibWouldOverrunIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a count past the table") << "count";
        QTest::newRow("a 64-bit size") << "wide";
    }

    void aChunkOffsetTableTagLibWouldOverrunIsRefused()
    {
        QFETCH(QString, damage);
        const QString plain = path(QStringLiteral("table.m4a"));
        QVERIFY(makeM4a(plain));
        QByteArray file = readWholeFile(plain);
        const QList<int> tables = chunkOffsetTables(file);
        QCOMPARE(tables.size(), 1);
        const int table = tables.first();
        if (damage == QLatin1String("count")) {
            file.replace(table + 12, 4, be(number(file, table + 12, 4) + 2, 4));
        } else {
            // The movie lies behind the audio: growing it moves no offset.
            const QByteArray moov = "moov";
            const QList<int> parents = atomPath(file, {moov, "trak", "mdia", "minf", "stbl"});
            QCOMPARE(parents.size(), 5);
            for (int parent : parents)
                file.replace(parent, 4, be(number(file, parent, 4) + 8, 4));
            file.replace(table, 8, be(1, 4) + "stco" + be(number(file, table, 4) + 8, 8));
        }
        const QString song = path(QStringLiteral("table-song.m4a"));
        QVERIFY(writeWholeFile(song, file));
        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("table.lrc"));
        QString error;
        QVERIFY(!writeTagChanges(song, QStringLiteral("m4a"), changes, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(readWholeFile(song) == file);
    }

    // A write that changes the bytes an offset points at, where no move of
    // the offset could keep them (a chunk offset into the item list the
    // write rewrites), is refused instead of reported done.
    void aWriteThatMovesPointedBytesIsRefused_data()
    {
        QTest::addColumn<QString>("movflags");
        QTest::newRow("movie behind") << QString();
        QTest::newRow("movie in front") << QStringLiteral("+faststart");
    }

    void aWriteThatMovesPointedBytesIsRefused()
    {
        QFETCH(QString, movflags);
        const QString plain = path(QStringLiteral("pointed.m4a"));
        QVERIFY(makeM4a(plain, movflags));
        QByteArray file = readWholeFile(plain);
        const QList<int> list = atomPath(file, {"moov", "udta", "meta", "ilst"});
        QVERIFY(list.size() == 4 && list.last() > 0);
        const QList<int> tables = chunkOffsetTables(file);
        QCOMPARE(tables.size(), 1);
        QVERIFY(number(file, tables.first() + 12, 4) >= 1);
        file.replace(tables.first() + 16, 4, be(quint64(list.last()), 4));
        const QString song = path(QStringLiteral("pointed-song.m4a"));
        QVERIFY(writeWholeFile(song, file));

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("pointed.lrc"));
        QString error;
        QVERIFY(!writeTagChanges(song, QStringLiteral("m4a"), changes, &error));
        QVERIFY2(error.contains(QStringLiteral("points at other bytes")), qPrintable(error));
    }

    // A write that sets an item of a name the file holds twice leaves one,
    // in the place of the first.
    void aSetItemTakesThePlaceOfTheStoredOnes()
    {
        const QString plain = path(QStringLiteral("twice.m4a"));
        QVERIFY(makeM4a(plain));
        const QByteArray kept = freeformItem("com.apple.iTunes", kUfidName, "id");
        const QString song = path(QStringLiteral("twice-song.m4a"));
        QVERIFY(writeWholeFile(song, withItems(readWholeFile(plain), textItem("\251ART", "One") + kept
                                                                          + textItem("\251ART", "Two"))));
        TagChanges changes;
        changes.artist = QStringLiteral("Three");
        changes.lyricPath = path(QStringLiteral("twice.lrc"));
        QVERIFY(writeTagChanges(song, QStringLiteral("m4a"), changes));

        CheckedFileStream stream(QFile::encodeName(song));
        Mp4TagBytes::Tag tag;
        QString error;
        QVERIFY2(Mp4TagBytes::read(stream, &tag, &error), qPrintable(error));
        QByteArrayList types;
        int kept_at = -1;
        for (const Mp4TagBytes::Item &item : tag.items) {
            types << item.type;
            if (item.bytes == kept)
                kept_at = types.size() - 1;
        }
        QCOMPARE(types.count("\251ART"), 1);
        QVERIFY(kept_at > types.indexOf("\251ART"));
        QVERIFY(stream.close(&error));
    }

    // An item may hold several texts (several data atoms, as taggers store
    // several artists); the import reads the first. A write that sets the
    // value the import read (as a match does) keeps the item and every text
    // of it; another value replaces it.
    void aSetItemReadingTheSameKeepsEveryText_data()
    {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QStringList>("artists");
        const QStringList both{QStringLiteral("John Howard Payne"), QStringLiteral("Henry Bishop")};
        QTest::newRow("the first artist set") << both.first() << both;
        QTest::newRow("another artist set") << QStringLiteral("Someone Else") << QStringList{QStringLiteral("Someone Else")};
    }

    void aSetItemReadingTheSameKeepsEveryText()
    {
        QFETCH(QString, artist);
        QFETCH(QStringList, artists);
        const QString plain = path(QStringLiteral("texts.m4a"));
        QVERIFY(makeM4a(plain));
        const QString lyricPath = path(QStringLiteral("texts.lrc"));
        const QByteArray items =
            atom("\251alb", dataAtom(1, "Clari") + dataAtom(1, "The Maid of Milan"))
            + atom("\251ART", dataAtom(1, "John Howard Payne") + dataAtom(1, "Henry Bishop"))
            + atom("----", atom("mean", be(0, 4) + "com.apple.iTunes") + atom("name", be(0, 4) + "PATH")
                               + dataAtom(1, lyricPath.toUtf8()) + dataAtom(1, "/music/old.lrc"));
        const QString song = path(QStringLiteral("texts-song.m4a"));
        QVERIFY(writeWholeFile(song, withItems(readWholeFile(plain), items)));
        QCOMPARE(probedTags(song).value(QStringLiteral("artist")).toString(), QStringLiteral("John Howard Payne"));
        const QByteArray audio = audioHash(song);
        QVERIFY(!audio.isEmpty());

        TagChanges changes;
        changes.album = QStringLiteral("Clari");
        changes.artist = artist;
        changes.lyricPath = lyricPath;
        QVERIFY(writeTagChanges(song, QStringLiteral("m4a"), changes));

        QCOMPARE(audioHash(song), audio);
        QCOMPARE(probedTags(song).value(QStringLiteral("artist")).toString(), artist);
        TagLib::MP4::File file(QFile::encodeName(song).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        const auto texts = [&file](const char *key) {
            QStringList list;
            for (const TagLib::String &text : file.tag()->item(key).toStringList())
                list << QString::fromStdWString(text.toWString());
            return list;
        };
        QCOMPARE(texts("\251alb"), (QStringList{QStringLiteral("Clari"), QStringLiteral("The Maid of Milan")}));
        QCOMPARE(texts("\251ART"), artists);
        QCOMPARE(texts("----:com.apple.iTunes:PATH"), (QStringList{lyricPath, QStringLiteral("/music/old.lrc")}));
    }

    // The reader finds every item TagLib reads, by TagLib's key, and the
    // ones TagLib does not read, with their bytes as stored; 64-bit sizes
    // included.
    void readsWhatTagLibReads_data()
    {
        QTest::addColumn<bool>("wideSizes");
        QTest::newRow("32-bit sizes") << false;
        QTest::newRow("64-bit sizes of the movie and an item") << true;
    }

    void readsWhatTagLibReads()
    {
        QFETCH(bool, wideSizes);
        const QString plain = path(QStringLiteral("read.m4a"));
        QVERIFY(makeM4a(plain));
        QByteArray wideItem = textItem("\251wrt", "Composer");
        if (wideSizes)
            wideItem = be(1, 4) + "\251wrt" + be(quint64(wideItem.size() + 8), 8) + wideItem.mid(8);
        QByteArray file = withItems(readWholeFile(plain), freeformItem("com.apple.iTunes", kUfidName, "x") + wideItem);
        if (wideSizes) {
            // The movie (behind the audio here) takes a 64-bit size.
            const int moov = atomPath(file, {"moov"}).value(0);
            const quint64 size = number(file, moov, 4) + 8;
            file.replace(moov, 8, be(1, 4) + "moov" + be(size, 8));
        }
        TagLib::ByteVector bytes(file.constData(), static_cast<unsigned int>(file.size()));
        TagLib::ByteVectorStream stream(bytes);
        Mp4TagBytes::Tag tag;
        QString error;
        QVERIFY2(Mp4TagBytes::read(stream, &tag, &error), qPrintable(error));
        QCOMPARE(tag.path.size(), 4);
        QCOMPARE(tag.path.first().headerSize, wideSizes ? 16 : 8);

        QStringList keys;
        for (const Mp4TagBytes::Item &item : tag.items) {
            keys << (item.type == "----" ? QStringLiteral("----:%1:%2").arg(QString::fromUtf8(item.mean),
                                                                             QString::fromUtf8(item.name))
                                          : QString::fromLatin1(item.type));
            QVERIFY(file.contains(item.bytes));
        }
        QVERIFY(keys.contains(QStringLiteral("----:com.apple.iTunes:") + QString::fromLatin1(kUfidName)));
        QVERIFY(keys.contains(QStringLiteral("\u00A9wrt")));

        TagLib::ByteVectorStream again(bytes);
        TagLib::MP4::File parsed(&again, false);
        QVERIFY(parsed.isValid());
        const TagLib::MP4::ItemMap items = parsed.tag()->itemMap();
        for (auto it = items.begin(); it != items.end(); ++it)
            QVERIFY2(keys.contains(QString::fromStdWString(it->first.toWString())),
                     qPrintable(QString::fromStdWString(it->first.toWString())));
    }

    // Sizes that do not fit their parent, or a second movie, are refused:
    // the write then fails and the song stays as it is.
    void refusesAtomsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("an item larger than its list") << "item";
        QTest::newRow("an item smaller than its header") << "small item";
        QTest::newRow("a second movie") << "second movie";
        QTest::newRow("more items than taggers write") << "crowd";
        QTest::newRow("more atoms than a walk looks at") << "atoms";
    }

    void refusesAtomsThatDoNotFit()
    {
        QFETCH(QString, damage);
        const QString plain = path(QStringLiteral("damaged.m4a"));
        QVERIFY(makeM4a(plain));
        QByteArray file = readWholeFile(plain);
        if (damage == QLatin1String("second movie")) {
            const int moov = atomPath(file, {"moov"}).value(0);
            file += file.mid(moov, int(number(file, moov, 4)));
        } else if (damage == QLatin1String("atoms")) {
            // Empty atoms behind the movie: TagLib would hold each.
            for (int i = 0; i <= Mp4TagBytes::kMaxAtoms; ++i)
                file += be(8, 4) + "free";
        } else if (damage == QLatin1String("crowd")) {
            file = crowded_tags::m4a(file, Mp4TagBytes::kMostItems + 1);
            QVERIFY(!file.isEmpty());
        } else {
            QByteArray item = textItem("\251wrt", "Composer");
            item.replace(0, 4, be(damage == QLatin1String("item") ? 4000 : 4, 4));
            file = withItems(file, item);
        }
        TagLib::ByteVector bytes(file.constData(), static_cast<unsigned int>(file.size()));
        TagLib::ByteVectorStream stream(bytes);
        Mp4TagBytes::Tag tag;
        QString error;
        QVERIFY(!Mp4TagBytes::read(stream, &tag, &error));
        QVERIFY(!error.isEmpty());

        const QString song = path(QStringLiteral("damaged-song.m4a"));
        QVERIFY(writeWholeFile(song, file));
        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("damaged.lrc"));
        QVERIFY(!writeTagChanges(song, QStringLiteral("m4a"), changes));
    }

    // A list that grows past the room behind it makes its parents and the
    // chunk offsets behind it grow; one that shrinks leaves the rest free.
    void replacingTheListMovesWhatLiesBehind_data()
    {
        QTest::addColumn<int>("itemSize");
        QTest::addColumn<bool>("grows");
        QTest::newRow("smaller") << 10 << false;
        QTest::newRow("larger") << 20000 << true;
    }

    void replacingTheListMovesWhatLiesBehind()
    {
        QFETCH(int, itemSize);
        QFETCH(bool, grows);
        const QString song = path(QStringLiteral("replace.m4a"));
        QVERIFY(makeM4a(song, QStringLiteral("+faststart")));
        const QByteArray audio = audioHash(song);
        const qint64 before = QFileInfo(song).size();
        const QByteArray item = textItem("\251cmt", QByteArray(itemSize, 'c'));
        {
            CheckedFileStream stream(QFile::encodeName(song));
            Mp4TagBytes::Tag tag;
            QString error;
            QVERIFY2(Mp4TagBytes::read(stream, &tag, &error), qPrintable(error));
            QVERIFY2(Mp4TagBytes::replaceItemList(stream, tag, Mp4TagBytes::atom("ilst", item), &error),
                     qPrintable(error));
            QVERIFY2(stream.close(&error), qPrintable(error));
        }
        QCOMPARE(QFileInfo(song).size() > before, grows);
        QCOMPARE(probedTags(song).value(QStringLiteral("comment")).toString(), QString(itemSize, QLatin1Char('c')));
        QCOMPARE(audioHash(song), audio);
    }

    // The signature of a compressed movie box is found wherever it lies in
    // a file read block by block: across a block's end too. Bytes that only
    // come near it are no signature.
    void findsACompressedMovieAnywhere_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<qint64>("found");
        const QByteArray signature = QByteArray("dcomzlib\0\0\1\0cmvd", 16);
        const qint64 block = 1 << 20;
        for (const qint64 at : {qint64(0), block - 16, block - 15, block - 1, block, 2 * block - 8, 3 * block - 16})
            QTest::newRow(qPrintable(QStringLiteral("at %1").arg(at))) << at << signature << at;
        QTest::newRow("its last byte other") << block - 8 << signature.left(15) + 'X' << qint64(-1);
        QTest::newRow("cut by the end of the file") << 3 * block - 15 << signature.left(15) << qint64(-1);
    }

    void findsACompressedMovieAnywhere()
    {
        QFETCH(qint64, at);
        QFETCH(QByteArray, written);
        QFETCH(qint64, found);
        QByteArray file(3 << 20, 'd');
        file.replace(int(at), written.size(), written);
        TagLib::ByteVector bytes(file.constData(), static_cast<unsigned int>(file.size()));
        TagLib::ByteVectorStream stream(bytes);
        QCOMPARE(Mp4TagBytes::compressedMovie(stream), found);
    }
};

SONGVANE_TEST_MAIN(TestMp4TagBytes)
#include "tst_mp4tagbytes.moc"
