/*
 * Picks or converts the one text a record holds into the form asked for, and stores an edited text
 * so that this choice stays unambiguous. recordLyrics tries the LRC text, then the SubRip cues,
 * then the plain lines; storeEditedLyrics clears the fields that would compete with the new text.
 */
#include "lyrics/RecordLyrics.h"

#include "lyrics/ID3Info.h"
#include "lyrics/LyricTextFormats.h"

QString recordLyrics(const ID3Info &record, LyricsForm form)
{
    // The LRC text first: a record whose lyrics were edited or matched
    // holds no other form beside it.
    if (!record.syncedLyrics.isEmpty()) {
        switch (form) {
        case LyricsForm::LrcFile:
        case LyricsForm::TxtFile:
        case LyricsForm::Editable:
            return record.syncedLyrics;
        case LyricsForm::SrtFile:
            return convertSyncedLrcToSrt(record.syncedLyrics);
        case LyricsForm::Lines:
            // Stored plain lines win over stripping the stamps again.
            return !record.plainLyrics.isEmpty() ? record.plainLyrics : removeLrcTimestamp(record.syncedLyrics);
        }
    }
    if (!record.srtLyrics.isEmpty()) {
        switch (form) {
        case LyricsForm::SrtFile:
        case LyricsForm::Editable:
            return record.srtLyrics;
        case LyricsForm::LrcFile:
            return convertSrtToSyncedLrc(record.srtLyrics);
        case LyricsForm::TxtFile:
        case LyricsForm::Lines:
            return removeSrtTiming(record.srtLyrics);
        }
    }
    // Only plain lines are left here; without times they cannot become cues, so SubRip gets an
    // empty text.
    return form == LyricsForm::SrtFile ? QString() : record.plainLyrics;
}

LyricsForm lyricFileForm(const QString &lyricPath)
{
    // Only the end of the name counts: "a.LRC" is LRC, while "a.lrc.bak" falls through to SubRip.
    if (lyricPath.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive))
        return LyricsForm::LrcFile;
    if (lyricPath.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return LyricsForm::TxtFile;
    return LyricsForm::SrtFile;
}

void storeEditedLyrics(ID3Info &record, const QString &text)
{
    // Whatever is not recognised as SubRip is stored as LRC below, even lines without a stamp.
    // Each branch copies `text` before clearing, so it may refer to a field of this same record.
    if (isSrtLyrics(text)) {
        record.srtLyrics = text;
        record.syncedLyrics.clear();
        record.plainLyrics.clear();
        return;
    }
    record.syncedLyrics = text;
    record.plainLyrics = withoutLrcStamps(text);
    record.srtLyrics.clear();
}
