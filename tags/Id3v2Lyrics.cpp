/*
 * Walks the tags in file order to the first USLT frame and has TagLib decode that one frame alone.
 */
#include "tags/Id3v2Lyrics.h"

#include "tags/Id3v2TagBytes.h"

#include <QIODevice>
#include <QList>

#include <id3v2frame.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <unsynchronizedlyricsframe.h>

#include <memory>

bool firstUnsyncedLyrics(QIODevice &file, QString *text)
{
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!file.seek(0) || !Id3v2TagBytes::read(file, &tags, &headSize, &error))
        return false;
    for (const Id3v2TagBytes::Tag &tag : qAsConst(tags)) {
        for (const Id3v2TagBytes::Frame &frame : tag.frames) {
            // An ID3v2.2 tag's lyrics frames ("ULT") are read by nobody.
            if (frame.version < 3 || frame.id != "USLT")
                continue;
            TagLib::ID3v2::Header header;
            // TagLib decodes the frame's size by this version: the bytes 00 00 01 00 mean 256 in
            // ID3v2.3 but 128 in ID3v2.4.
            header.setMajorVersion(static_cast<unsigned int>(frame.version));
            const std::unique_ptr<TagLib::ID3v2::Frame> parsed(TagLib::ID3v2::FrameFactory::instance()->createFrame(
                TagLib::ByteVector(frame.bytes.constData(), static_cast<unsigned int>(frame.bytes.size())), &header));
            // Casting a null frame, or one TagLib made as another class, gives null. The search
            // then ends without trying later USLT frames, and the caller's text stays untouched.
            const auto *lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(parsed.get());
            if (!lyrics)
                return false;
            *text = QString::fromStdWString(lyrics->text().toWString());
            return true;
        }
    }
    return false;
}
