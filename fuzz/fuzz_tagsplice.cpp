// Any bytes as an MP3 or FLAC file whose tags are written through splices
// (the head and the end of the file edited in a sample, the audio between
// copied): telling the layout never reads outside what is there, and a
// splice that is given reads back as the same file TagLib writes when it
// edits a whole copy.
#include "tags/AudioTagSplices.h"
#include "tags/AudioTagWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <id3v2tag.h>

// The writes here set no lyrics; the lyrics frames are not linked in.
bool addUnsyncedLyricsFrame(TagLib::ID3v2::Tag *, const QString &)
{
    __builtin_trap();
}

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file the splices make of `original`.
QByteArray spliced(const QByteArray &original, const QVector<FileSplice> &splices)
{
    QByteArray result;
    qint64 at = 0;
    for (const FileSplice &splice : splices) {
        if (splice.offset < at || splice.removed < 0 || splice.offset + splice.removed > original.size())
            __builtin_trap();
        result += original.mid(int(at), int(splice.offset - at));
        result += splice.inserted;
        at = splice.offset + splice.removed;
    }
    return result + original.mid(int(at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid() || size < 1)
        return 0;
    // The first byte picks the name's suffix (the layout is the bytes'),
    // whether a cover is written and whether a track total is.
    const QString suffix = data[0] & 1 ? QStringLiteral("flac") : QStringLiteral("mp3");
    const QByteArray original(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    // One name whatever the suffix: the writers are told the suffix apart.
    const QString path = folder.filePath(QStringLiteral("song"));
    if (!writeFile(path, original))
        return 0;

    TagChanges changes;
    changes.title = QStringLiteral("Title");
    changes.artist = QStringLiteral("Artist");
    changes.genre = QStringLiteral("Rock");
    changes.date = QStringLiteral("1999-12-31");
    changes.trackMin = QStringLiteral("3");
    changes.lyricPath = QStringLiteral("/music/song.lrc");
    // A cover the file may hold already, in a picture or a picture comment.
    if (data[0] & 2)
        changes.cover = QByteArray("\x89PNG\r\n\x1a\ncover", 13);
    // A total, which goes into a FLAC's total fields too.
    if (data[0] & 4)
        changes.trackMax = QStringLiteral("12");

    QVector<FileSplice> splices;
    const bool split = tagWriteSplicer(suffix, changes)(path, &splices);
    // The splicer only reads the song, and leaves nothing beside it.
    if (readFile(path) != original || QDir(folder.path()).entryList(QDir::Files).size() != 1)
        __builtin_trap();
    if (!split)
        return 0;
    const QByteArray bySplices = spliced(original, splices);

    // The same write on a whole copy.
    if (!writeTagChanges(path, suffix, changes))
        __builtin_trap();
    if (readFile(path) != bySplices)
        __builtin_trap();
    return 0;
}
