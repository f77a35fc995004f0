#include "lyrics/WrittenTagsCheck.h"

#include "core/Formatting.h"
#include "lyrics/SongReading.h"
#include "tags/AudioContainer.h"
#include "tags/Id3v2TagBytes.h"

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

// A write that merges an ID3v2 tag of one version into one of another, or
// writes an ID3v2.2 tag as ID3v2.3, converts its frames: the original
// release year is TOR in ID3v2.2, TORY in ID3v2.3 and TDOR in ID3v2.4, the
// people involved IPL, IPLS and TIPL. The import names such a frame by its
// id: a converted frame is the same tag under the name of either version.
// The year, date and time frames of ID3v2.2 and 2.3 (and their recording
// dates) become ID3v2.4's recording time and back; they give the date,
// which is compared as the date.
QString comparableKey(const QString &key)
{
    QString id = key;
    const bool id3v22 = key.size() == 3
        && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit() || (c >= 'A' && c <= 'Z'); });
    if (id3v22) {
        const QByteArray form = Id3v2TagBytes::id3v23FormOf(key.toLatin1());
        if (!form.isEmpty())
            id = QString::fromLatin1(form);
    }
    static const QHash<QString, QString> converted{{QStringLiteral("tory"), QStringLiteral("TDOR")},
                                                   {QStringLiteral("ipls"), QStringLiteral("TIPL")}};
    return converted.value(id.toLower(), id);
}

bool isDateFrame(const QString &key)
{
    static const QStringList frames{QStringLiteral("tyer"), QStringLiteral("tdat"), QStringLiteral("time"),
                                    QStringLiteral("trda"), QStringLiteral("tdrc")};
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

} // namespace

ImportedValues WrittenTagsCheck::expected(const ImportedValues &before, const TagChanges &changes)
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
    const QStringList before = comparable(expected.others, lyricsWritten, dateWritten, mp3);
    const QStringList now = comparable(after.others, lyricsWritten, dateWritten, mp3);
    if (before != now) {
        QStringList gone = before;
        for (const QString &tag : now)
            gone.removeOne(tag);
        QStringList added = now;
        for (const QString &tag : before)
            added.removeOne(tag);
        *why = QStringLiteral("the import reads other tags than the song held (gone: %1; new: %2)")
                   .arg(gone.join(QLatin1String(", ")).left(200), added.join(QLatin1String(", ")).left(200));
        return false;
    }
    return true;
}

namespace {

// Whether the import reads an ID3v1 tag of the MP3 `file` now and stops
// reading it once the write puts values into its ID3v2 tag: where the ID3v2
// tags in front give it no value. False when they cannot be read (the write
// then fails as well).
bool gainsId3v2Values(QIODevice &file)
{
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    return Id3v2TagBytes::read(file, &tags, &headSize, &error) && !Id3v2TagBytes::giveValues(tags);
}

} // namespace

WorkingCopyCheck WrittenTagsCheck::of(const TagChanges &changes, const QString &song)
{
    bool mp3 = false;
    bool gainsId3v2 = false;
    QFile file(song);
    if (file.open(QIODevice::ReadOnly)) {
        mp3 = sniffAudioContainer(file) == AudioContainer::Mp3;
        gainsId3v2 = mp3 && gainsId3v2Values(file);
    }
    return [changes, mp3, gainsId3v2](const QString &workingCopy, QString *why) {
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
        ImportedValues after = ImportedValues::fromTags(read.reading.tags);
        after.cover = read.reading.cover;
        ImportedValues wanted = expected(*changes.imported, changes);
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
        const bool date = !changes.date.isEmpty() || changes.clear;
        return agrees(wanted, after, lyrics, date, mp3, why);
    };
}
