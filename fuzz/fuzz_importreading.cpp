// Any bytes as the stored forms the tag writer reads values from the way
// the import reads them: an ID3v2 text frame's body (its first text, a
// genre number in it, the date of year, day and time frames), an MP4 item
// atom (a numbered genre, a track, a text). Reading never goes outside what
// is there, and what is read is consistent: an item names a genre or a
// track only when it is one, a number past the genres names none.
#include "tags/ImportReading.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    QString text;
    if (ImportReading::id3FirstText(bytes, &text)) {
        // A genre frame reads as its text, or as the name of a genre.
        const QString genre = ImportReading::id3Genre(text);
        bool named = false;
        for (int number = 0; number <= 191 && !named; ++number)
            named = genre == ImportReading::genreName(number);
        if (!genre.isNull() && genre != text && !named)
            __builtin_trap();
        ImportReading::id3Date(text, text.mid(4), text.right(4), text);
        ImportReading::trackReadsAs(text, text.section(QLatin1Char('/'), 0, 0), text.section(QLatin1Char('/'), 1, 1));
    }
    // A stored track text always reads as the two parts the import splits
    // it into.
    const QString stored = QString::fromLatin1(bytes.left(64));
    if (!ImportReading::trackReadsAs(stored, stored.section(QLatin1Char('/'), 0, 0),
                                     stored.section(QLatin1Char('/'), 1, 1)))
        __builtin_trap();

    const QString genre = ImportReading::mp4Genre(bytes);
    if (!genre.isNull() && (bytes.mid(4, 4) != "gnre" || genre.isEmpty()))
        __builtin_trap();
    const QString track = ImportReading::mp4Track(bytes);
    if (!track.isNull() && (bytes.mid(4, 4) != "trkn" || track.isEmpty()))
        __builtin_trap();
    ImportReading::mp4Text(bytes);
    return 0;
}
