#pragma once

// A lyrics frame of the song's own, as another tagger writes it, for tests
// of what the import and the writer make of it.

#include <QFile>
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
