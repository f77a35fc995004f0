// Any bytes as a song handed to the player, measured by songPicturesRefused
// and then read by the readers whose pictures the player would show (TagLib
// for each container that takes the bytes): a song played as it is, or
// through the splices that leave its pictures out, holds no picture a
// reader finds that OutsidePicture refuses. A song refused without splices
// is not played, and not read.
#include "core/OutsidePicture.h"
#include "core/SplicedFile.h"
#include "tags/AudioContainer.h"
#include "tags/SongPictures.h"
#include "fuzz/FuzzSongFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <aifffile.h>
#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tbytevectorstream.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

namespace {

void mustBeTaken(const TagLib::ByteVector &picture)
{
    QBuffer buffer;
    buffer.setData(QByteArray(picture.data(), int(picture.size())));
    if (!buffer.open(QIODevice::ReadOnly) || !OutsidePicture::acceptedSize(&buffer).isValid())
        __builtin_trap();
}

void id3v2Pictures(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return;
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        if (const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
            mustBeTaken(picture->picture());
    }
}

void xiphPictures(TagLib::Ogg::XiphComment *comments)
{
    if (!comments)
        return;
    for (const TagLib::FLAC::Picture *picture : comments->pictureList())
        mustBeTaken(picture->data());
}

// Every reader that takes `bytes`, the container told as the player's media
// framework tells it, by where its marks stand (TagLib's own tests look for
// some anywhere in the first kilobyte): the ID3v2 tag at the start of any
// file, "fLaC" behind it, "ftyp" in the first box, "OggS" first, the RIFF
// and ASF headers.
void readersFindOnlyTakenPictures(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const qint64 streamStart = audioStreamStart(buffer);
    const bool flac = streamStart >= 0 && bytes.mid(int(streamStart), 4) == "fLaC";
    const bool ogg = bytes.startsWith("OggS");
    const auto stream = [&bytes] {
        return TagLib::ByteVectorStream(TagLib::ByteVector(bytes.constData(), unsigned(bytes.size())));
    };
    if (bytes.startsWith("ID3")) {
        auto in = stream();
        TagLib::MPEG::File file(&in, TagLib::ID3v2::FrameFactory::instance(), false);
        id3v2Pictures(file.ID3v2Tag());
    }
    {
        auto in = stream();
        if (flac && TagLib::FLAC::File::isSupported(&in)) {
            TagLib::FLAC::File file(&in, TagLib::ID3v2::FrameFactory::instance(), false);
            for (const TagLib::FLAC::Picture *picture : file.pictureList())
                mustBeTaken(picture->data());
            xiphPictures(file.xiphComment());
        }
    }
    {
        auto in = stream();
        if (TagLib::MP4::File::isSupported(&in)) {
            TagLib::MP4::File file(&in, false);
            if (file.tag() && file.tag()->contains("covr")) {
                for (const TagLib::MP4::CoverArt &cover : file.tag()->item("covr").toCoverArtList())
                    mustBeTaken(cover.data());
            }
        }
    }
    if (ogg) {
        auto in = stream();
        if (TagLib::Ogg::Vorbis::File::isSupported(&in)) {
            TagLib::Ogg::Vorbis::File file(&in, false);
            xiphPictures(file.tag());
        } else if (TagLib::Ogg::FLAC::File::isSupported(&in)) {
            TagLib::Ogg::FLAC::File file(&in, false);
            xiphPictures(file.tag());
        } else if (TagLib::Ogg::Opus::File::isSupported(&in)) {
            TagLib::Ogg::Opus::File file(&in, false);
            xiphPictures(file.tag());
        } else if (TagLib::Ogg::Speex::File::isSupported(&in)) {
            TagLib::Ogg::Speex::File file(&in, false);
            xiphPictures(file.tag());
        }
    }
    {
        auto in = stream();
        if (TagLib::RIFF::WAV::File::isSupported(&in)) {
            TagLib::RIFF::WAV::File file(&in, false);
            id3v2Pictures(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        } else if (TagLib::RIFF::AIFF::File::isSupported(&in)) {
            TagLib::RIFF::AIFF::File file(&in, false);
            id3v2Pictures(file.hasID3v2Tag() ? file.tag() : nullptr);
        }
    }
    {
        auto in = stream();
        if (TagLib::ASF::File::isSupported(&in)) {
            TagLib::ASF::File file(&in, false);
            const TagLib::ASF::AttributeListMap &attributes = file.tag()->attributeListMap();
            if (attributes.contains("WM/Picture")) {
                for (const TagLib::ASF::Attribute &attribute : attributes["WM/Picture"])
                    mustBeTaken(attribute.toPicture().picture());
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString song = fuzzSongFile(data, size);
    if (song.isEmpty())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    QVector<FileSplice> splices;
    if (!songPicturesRefused(song, &splices)) {
        readersFindOnlyTakenPictures(bytes);
        return 0;
    }
    if (splices.isEmpty())
        return 0;
    SplicedFile spliced(song, splices);
    if (!spliced.open(QIODevice::ReadOnly))
        __builtin_trap();
    readersFindOnlyTakenPictures(spliced.readAll());
    return 0;
}
