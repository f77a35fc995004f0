// Any bytes as the tags of an MP3 file (ID3v2 tags in front of its audio, an
// ID3v1 tag behind it when the bytes end with one): a tag write never reads
// outside what is there, and a write that succeeds leaves tags that read
// again, with the audio behind them as it was.
#include "fuzz/FuzzMp3Audio.h"
#include "tags/AudioTagWriter.h"
#include "tags/Id3v2TagBytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <id3v2tag.h>

// The writer adds a lyrics frame only when the write sets lyrics, which
// this target's writes never do; the lyrics frames are not linked in.
bool addUnsyncedLyricsFrame(TagLib::ID3v2::Tag *, const QString &)
{
    __builtin_trap();
}

namespace {

qint64 headSize(const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QList<Id3v2TagBytes::Tag> tags;
    qint64 size = 0;
    QString error;
    return Id3v2TagBytes::read(buffer, &tags, &size, &error) ? size : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray head(reinterpret_cast<const char *>(data), int(size));
    QByteArray id3v1;
    if (head.size() >= 128 && head.mid(head.size() - 128, 3) == "TAG") {
        id3v1 = head.right(128);
        head.chop(128);
    }
    const QByteArray before = head + fuzzMp3Audio() + id3v1;
    QTemporaryFile file;
    if (!file.open() || file.write(before) != before.size() || !file.flush())
        return 0;
    file.close();

    TagChanges changes;
    changes.title = QStringLiteral("Title");
    changes.genre = QStringLiteral("Rock");
    changes.date = QStringLiteral("1999-01-02");
    changes.trackMin = QStringLiteral("3");
    changes.lyricPath = QStringLiteral("/music/song.lrc");
    changes.cover = QByteArray("\x89PNG\r\n\x1a\ncover", 13);
    if (!writeTagChanges(file.fileName(), QStringLiteral("mp3"), changes))
        return 0;

    if (!file.open())
        __builtin_trap();
    const QByteArray after = file.readAll();
    const qint64 oldHead = headSize(before);
    const qint64 newHead = headSize(after);
    // What stands between the tags: the audio, as far as a tag that says it
    // is longer than it is leaves of it. The ID3v1 tag behind it changes.
    const int between = int(qMax<qint64>(0, before.size() - id3v1.size() - oldHead));
    if (oldHead < 0 || newHead <= 0 || after.size() - newHead != before.size() - oldHead
        || after.mid(int(newHead), between) != before.mid(int(oldHead), between)
        || (!id3v1.isEmpty() && !after.right(128).startsWith("TAG")))
        __builtin_trap();
    return 0;
}
