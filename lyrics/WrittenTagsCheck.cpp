#include "lyrics/WrittenTagsCheck.h"

#include "core/Formatting.h"
#include "lyrics/SongReading.h"
#include "tags/AudioContainer.h"
#include "tags/Id3v2TagBytes.h"

#include <unsynchronizedlyricsframe.h>

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

QString shownDifference(const char *field, const QString &expected, const QString &read)
{
    constexpr int kShown = 80;
    return QStringLiteral("the import reads the %1 \"%2\", not \"%3\"")
        .arg(QLatin1String(field), read.left(kShown), expected.left(kShown));
}

// libavformat names the text frames it knows by what they hold ("TCOM" is
// "composer"), and names the others by their id, whichever version of
// ID3v2 holds them (an ID3v2.3 tag's "TSOA" is "album-sort" too).
QString libavformatName(const QString &id)
{
    static const auto &names = *new const QHash<QString, QString>{
        {QStringLiteral("TALB"), QStringLiteral("album")},
        {QStringLiteral("TCOM"), QStringLiteral("composer")},
        {QStringLiteral("TCON"), QStringLiteral("genre")},
        {QStringLiteral("TCOP"), QStringLiteral("copyright")},
        {QStringLiteral("TENC"), QStringLiteral("encoded_by")},
        {QStringLiteral("TIT2"), QStringLiteral("title")},
        {QStringLiteral("TLAN"), QStringLiteral("language")},
        {QStringLiteral("TPE1"), QStringLiteral("artist")},
        {QStringLiteral("TPE2"), QStringLiteral("album_artist")},
        {QStringLiteral("TPE3"), QStringLiteral("performer")},
        {QStringLiteral("TPOS"), QStringLiteral("disc")},
        {QStringLiteral("TPUB"), QStringLiteral("publisher")},
        {QStringLiteral("TRCK"), QStringLiteral("track")},
        {QStringLiteral("TSSE"), QStringLiteral("encoder")},
        {QStringLiteral("TCMP"), QStringLiteral("compilation")},
        {QStringLiteral("TDEN"), QStringLiteral("creation_time")},
        {QStringLiteral("TSOA"), QStringLiteral("album-sort")},
        {QStringLiteral("TSOP"), QStringLiteral("artist-sort")},
        {QStringLiteral("TSOT"), QStringLiteral("title-sort")},
        {QStringLiteral("TIT1"), QStringLiteral("grouping")},
    };
    return names.value(id, id);
}

// A write that merges an ID3v2 tag of one version into one of another, or
// writes an ID3v2.2 tag as ID3v2.3, converts its frames: the original
// release year is TOR in ID3v2.2, TORY in ID3v2.3 and TDOR in ID3v2.4, the
// people involved IPL, IPLS and TIPL, the composer TCM becomes TCOM, the
// lyricist TXT becomes TEXT. The import names such a frame by its id, or by
// the name libavformat gives the id: a converted frame is the same tag
// under the name of either version, here the name the import gives the
// frame the write makes of it (id3v22TextFrameWrittenAs, the writer's own
// conversion). The year, date and time frames of ID3v2.2 and 2.3 (and
// their recording dates) become ID3v2.4's recording time and back; they
// give the date, which is compared as the date.
QString comparableKey(const QString &key)
{
    QString id = key;
    const bool id3v22 = key.size() == 3
        && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit() || (c >= 'A' && c <= 'Z'); });
    if (id3v22) {
        const QByteArray form = id3v22TextFrameWrittenAs(key.toLatin1());
        if (!form.isEmpty())
            id = QString::fromLatin1(form);
    }
    static const auto &converted = *new const QHash<QString, QString>{
        {QStringLiteral("tory"), QStringLiteral("TDOR")},
        {QStringLiteral("ipls"), QStringLiteral("TIPL")},
    };
    return libavformatName(converted.value(id.toLower(), id));
}

bool isTrackTotalKey(const QString &key)
{
    return key.compare(QLatin1String("TRACKTOTAL"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("TOTALTRACKS"), Qt::CaseInsensitive) == 0;
}

bool isDateFrame(const QString &key)
{
    static const auto &frames = *new const QStringList{
        QStringLiteral("tyer"), QStringLiteral("tdat"), QStringLiteral("time"), QStringLiteral("trda"),
        QStringLiteral("tdrc")
    };
    return frames.contains(key.toLower());
}

// The other tags in an order that does not depend on the order a writer
// stored them in, without those the write may change.
QStringList comparable(const QVector<QPair<QString, QString>> &tags, bool lyricsWritten, bool dateWritten, bool mp3)
{
    QStringList list;
    for (const auto &tag : tags) {
        const QString key = tag.first.toLower();
        if (lyricsWritten && key.startsWith(QLatin1String("lyrics")))
            continue;
        if (dateWritten && key == QLatin1String("wm/year"))
            continue;
        const QString converted = mp3 ? comparableKey(tag.first) : tag.first;
        if (mp3 && isDateFrame(converted))
            continue;
        list.append(converted + QLatin1Char('=') + tag.second);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// "gone: ...; new: ..." between two sorted lists.
QString listDifference(const QStringList &before, const QStringList &now)
{
    QStringList gone = before;
    for (const QString &tag : now)
        gone.removeOne(tag);
    QStringList added = now;
    for (const QString &tag : before)
        added.removeOne(tag);
    return QStringLiteral("gone: %1; new: %2")
        .arg(gone.join(QLatin1String(", ")).left(200), added.join(QLatin1String(", ")).left(200));
}

} // namespace

ImportedValues WrittenTagsCheck::valuesOf(const SongFileReading &reading)
{
    ImportedValues values = ImportedValues::fromTags(reading.tags);
    values.cover = reading.cover;
    values.othersOfStreams = reading.tagsOfStreams;
    values.audioStreamTags = reading.audioStreamTags;
    return values;
}

ImportedValues WrittenTagsCheck::expected(const ImportedValues &before, const TagChanges &changes, bool totalFields)
{
    ImportedValues expected = before;
    const auto field = [&changes](QString *value, const QString &set) {
        if (!set.isEmpty())
            *value = shown_text_capped(set);
        else if (changes.clear)
            value->clear();
    };
    field(&expected.title, changes.title);
    field(&expected.artist, changes.artist);
    field(&expected.album, changes.album);
    field(&expected.genre, changes.genre);
    field(&expected.date, changes.date);
    if (!changes.trackMin.isEmpty() || changes.clear) {
        expected.trackMin = shown_text_capped(changes.trackMin);
        expected.trackMax = shown_text_capped(changes.trackMax);
    }
    if (totalFields && !changes.trackMin.isEmpty() && !changes.trackMax.isEmpty()) {
        for (auto &tag : expected.others) {
            if (isTrackTotalKey(tag.first))
                tag.second = shown_text_capped(changes.trackMax);
        }
    }
    expected.lyricPath =
        changes.lyricPath.size() <= ImportedValues::kMaxLyricPathCharacters ? changes.lyricPath : QString();
    // The chosen cover stays as it is where the import shows it already;
    // else the picture made of it becomes the one shown.
    if (!changes.cover.isEmpty() && changes.cover != before.cover)
        expected.cover = changes.encodeCover ? changes.encodeCover(changes.cover) : changes.cover;
    return expected;
}

bool WrittenTagsCheck::agrees(const ImportedValues &expected, const ImportedValues &after, bool lyricsWritten,
                              bool dateWritten, bool mp3, QString *why)
{
    const struct
    {
        const char *name;
        const QString &expected;
        const QString &read;
    } fields[] = {{"title", expected.title, after.title},
                  {"artist", expected.artist, after.artist},
                  {"album", expected.album, after.album},
                  {"genre", expected.genre, after.genre},
                  {"date", expected.date, after.date},
                  {"track number", expected.trackMin, after.trackMin},
                  {"track total", expected.trackMax, after.trackMax},
                  {"lyric file path", expected.lyricPath, after.lyricPath}};
    for (const auto &field : fields) {
        if (field.expected != field.read) {
            *why = shownDifference(field.name, field.expected, field.read);
            return false;
        }
    }
    if (expected.cover != after.cover) {
        *why = QStringLiteral("the import shows another cover (%1 bytes, not %2)")
                   .arg(after.cover.size())
                   .arg(expected.cover.size());
        return false;
    }
    // Where the import read the streams' tags, the container holding none,
    // a write gives the container tags: those the import reads then. The
    // streams keep theirs, compared below.
    const QVector<QPair<QString, QString>> none;
    const bool behindContainer = expected.othersOfStreams && !after.othersOfStreams;
    const QStringList before =
        comparable(behindContainer ? none : expected.others, lyricsWritten, dateWritten, mp3);
    const QStringList now = comparable(after.others, lyricsWritten, dateWritten, mp3);
    if (before != now) {
        *why = QStringLiteral("the import reads other tags than the song held (%1)").arg(listDifference(before, now));
        return false;
    }
    // An MP3's first frame, where libavformat reads the encoder from its
    // LAME header, is found as before.
    const QStringList audioBefore = comparable(expected.audioStreamTags, false, false, false);
    const QStringList audioNow = comparable(after.audioStreamTags, false, false, false);
    if (audioBefore != audioNow) {
        *why = QStringLiteral("the import reads other tags of the audio stream than the song held (%1)")
                   .arg(listDifference(audioBefore, audioNow));
        return false;
    }
    return true;
}

namespace {

// The lyrics the import reads once a write carries the ID3v2.2 lyrics
// frames of `tags` into the ID3v2.3 tag it writes: libavformat reads lyrics
// from USLT frames alone, an ID3v2.2 tag's ULT frames (and those some
// players wrote into ID3v2.3 tags under that id) it passes over. Named as
// libavformat names them: "lyrics-", the description and a '-' where it has
// one, then the language.
QVector<QPair<QString, QString>> lyricsReadOnceConverted(const QList<Id3v2TagBytes::Tag> &tags)
{
    QVector<QPair<QString, QString>> lyrics;
    for (const Id3v2TagBytes::Tag &tag : tags) {
        for (const Id3v2TagBytes::Frame &frame : tag.frames) {
            const bool unread = (frame.version == 2 && frame.id == "ULT") || frame.storedId.startsWith("ULT");
            if (!unread || (frame.flags() & 0xff) != 0)
                continue;
            const QByteArray bytes = Id3v2TagBytes::frame(4, "USLT", 0, frame.body()).bytes;
            const TagLib::ID3v2::UnsynchronizedLyricsFrame read(
                TagLib::ByteVector(bytes.constData(), uint(bytes.size())));
            const QString description = QString::fromStdWString(read.description().toWString());
            const QString language = QString::fromLatin1(read.language().data(), int(read.language().size()));
            const QString key = QStringLiteral("lyrics-") + (description.isEmpty() ? QString() : description + '-')
                + language;
            lyrics.append({key, QString::fromStdWString(read.text().toWString())});
        }
    }
    return lyrics;
}

} // namespace

WorkingCopyCheck WrittenTagsCheck::of(const TagChanges &changes, const QString &song)
{
    bool mp3 = false;
    bool flac = false;
    // Whether the import reads an ID3v1 tag of the MP3 now and stops reading
    // it once the write puts values into its ID3v2 tag: where the ID3v2 tags
    // in front give it no value. False when they cannot be read (the write
    // then fails as well).
    bool gainsId3v2 = false;
    QVector<QPair<QString, QString>> convertedLyrics;
    QFile file(song);
    if (file.open(QIODevice::ReadOnly)) {
        const AudioContainer container = sniffAudioContainer(file);
        mp3 = container == AudioContainer::Mp3;
        flac = container == AudioContainer::Flac;
        QList<Id3v2TagBytes::Tag> tags;
        qint64 headSize = 0;
        QString error;
        if (mp3 && Id3v2TagBytes::read(file, &tags, &headSize, &error)) {
            gainsId3v2 = !Id3v2TagBytes::giveValues(tags);
            convertedLyrics = lyricsReadOnceConverted(tags);
        }
    }
    return [changes, mp3, flac, gainsId3v2, convertedLyrics](const QString &workingCopy, QString *why) {
        if (!changes.imported) {
            *why = QStringLiteral("the song was not read before the write");
            return false;
        }
        const song_reading::Outcome read = song_reading::read(workingCopy);
        if (read.status != song_reading::Status::Read) {
            *why = QStringLiteral("the import cannot read the written song: ") + read.why;
            return false;
        }
        if (read.reading.kind != SongFileReading::Kind::Song) {
            *why = QStringLiteral("the import no longer reads the written song as a song");
            return false;
        }
        const ImportedValues after = valuesOf(read.reading);
        ImportedValues wanted = expected(*changes.imported, changes, flac);
        // The import reads an MP3's ID3v1 tag only where its ID3v2 tags give
        // no value: once the write puts values there, the ID3v1 comment
        // (which stays in that tag) is no longer read. The values the write
        // sets go into the ID3v2 tag and are compared as the fields above.
        if (gainsId3v2) {
            wanted.others.erase(std::remove_if(wanted.others.begin(), wanted.others.end(),
                                               [](const QPair<QString, QString> &tag) {
                                                   return tag.first.compare(QLatin1String("comment"),
                                                                            Qt::CaseInsensitive) == 0;
                                               }),
                                wanted.others.end());
        }
        const bool lyrics = !changes.lyrics.isEmpty() || changes.clear;
        if (!lyrics)
            wanted.others += convertedLyrics;
        const bool date = !changes.date.isEmpty() || changes.clear;
        return agrees(wanted, after, lyrics, date, mp3, why);
    };
}
