#pragma once

// A lyrics frame of the song's own, as another tagger writes it, and what
// the import reads of a song's lyrics, for tests of what the import and the
// writer make of them.

#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/LyricsFrames.h"

#include <QFile>
#include <QPair>
#include <QString>

#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

// Gives the song at `audio` (named ".mp3" or ".flac") a lyrics frame: an MP3
// a "USLT" frame of another description and language than the writer's, a
// FLAC a "LYRICS" comment. False when it could not be saved.
inline bool addOwnLyricsFrame(const QString &audio, const QString &lyrics)
{
    const QByteArray name = QFile::encodeName(audio);
    const TagLib::String text(lyrics.toStdWString());
    if (audio.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData(), false);
        auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setDescription(TagLib::String("sung words"));
        frame->setLanguage("deu");
        frame->setText(text);
        file.ID3v2Tag(true)->addFrame(frame);
        return file.save();
    }
    TagLib::FLAC::File file(name.constData(), false);
    file.xiphComment(true)->addField("LYRICS", text);
    return file.save();
}

// What the import reads from the song: its "PATH" tag and the text of the
// lyrics frame the writer keeps lyrics in there ("unreadable" for both when
// the song cannot be read).
inline QPair<QString, QString> pathAndLyricsFrameOf(const QString &audio)
{
    const song_reading::Outcome read = song_reading::read(audio);
    if (read.status != song_reading::Status::Read)
        return {QStringLiteral("unreadable"), QStringLiteral("unreadable")};
    const ImportedValues values = WrittenTagsCheck::valuesOf(read.reading);
    return {values.lyricPath, songsLyricsFrame(audio, values)};
}
