// Any bytes as a song handed to the player: measuring its pictures reads
// what is there and no more; the splices it gives lie inside the file, in
// order, without overlapping, and the file read through them is exactly the
// file with the splices made, whatever pieces it is read in. A Matroska
// file keeps its length (its attachments become void elements).
#include "core/SplicedFile.h"
#include "tags/SongPictures.h"
#include "fuzz/FuzzSongFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString song = fuzzSongFile(data, size);
    if (song.isEmpty())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    QVector<FileSplice> splices;
    const bool refused = songPicturesRefused(song, &splices);
    if (!refused && !splices.isEmpty())
        __builtin_trap();
    QByteArray expected;
    qint64 at = 0;
    for (const FileSplice &splice : qAsConst(splices)) {
        if (splice.offset < at || splice.removed < 0 || splice.offset + splice.removed > bytes.size())
            __builtin_trap();
        expected += bytes.mid(int(at), int(splice.offset - at)) + splice.inserted;
        at = splice.offset + splice.removed;
    }
    expected += bytes.mid(int(at));
    if (bytes.startsWith("\x1A\x45\xDF\xA3") && expected.size() != bytes.size())
        __builtin_trap();

    SplicedFile spliced(song, splices);
    if (!spliced.open(QIODevice::ReadOnly) || spliced.size() != expected.size())
        __builtin_trap();
    // Pieces of sizes the input chooses, from the start and from its middle.
    for (const qint64 from : {qint64(0), qint64(expected.size() / 2)}) {
        if (!spliced.seek(from))
            __builtin_trap();
        QByteArray read;
        int step = 0;
        while (!spliced.atEnd()) {
            const int length = 1 + (size > 0 ? data[step++ % size] : 0) * 7;
            const QByteArray piece = spliced.read(length);
            if (piece.isEmpty())
                __builtin_trap();
            read += piece;
        }
        if (read != expected.mid(int(from)))
            __builtin_trap();
    }
    return 0;
}
