/*
 * Sorts the flat list of tag pairs into named fields in one pass, in list order, so a later title,
 * artist or path overwrites an earlier one. Lyrics and keys with no field of their own keep their
 * full text; the cover and the streams' tags stay at their defaults.
 */
#include "tags/ImportedValues.h"

#include "core/Formatting.h"

#include <QStringList>

ImportedValues ImportedValues::fromTags(const QVector<QPair<QString, QString>> &tags)
{
    ImportedValues values;
    for (const auto &tag : tags) {
        const QString key = tag.first.toLower();
        const QString value = shown_text_capped(tag.second);
        if (key == QLatin1String("title")) {
            values.title = value;
        } else if (key == QLatin1String("artist")) {
            values.artist = value;
        } else if (key == QLatin1String("album")) {
            values.album = value;
        } else if (key == QLatin1String("genre")) {
            values.genre = value;
        } else if (key == QLatin1String("date")) {
            values.date = value;
        } else if (key == QLatin1String("track")) {
            // Keeping empty parts yields at least one part even for an empty value, so at(0) is
            // valid; "3/12/5" gives 3 and 12.
            const QStringList parts = value.split(QLatin1Char('/'), Qt::KeepEmptyParts);
            values.trackMin = parts.at(0);
            if (parts.size() >= 2)
                values.trackMax = parts.at(1);
        } else if (key == QLatin1String("path")) {
            // Takes the uncapped value, since a shortened path would name another file.
            values.lyricPath = tag.second.size() <= kMaxLyricPathCharacters ? tag.second : QString();
        } else {
            // libavformat names an ID3v2 lyrics frame "lyrics-..." in lower
            // case. Which container the song is tells whether a "LYRICS"
            // key is a FLAC comment (songsLyricsFrame).
            if (tag.first.startsWith(QLatin1String("lyrics-")))
                values.unsyncedLyrics.append(tag.second);
            else if (key == QLatin1String("lyrics") && values.lyricsComment.isEmpty())
                values.lyricsComment = tag.second;
            values.others.append(tag);
        }
    }
    return values;
}
