/*
 * Has TagLib parse a FLAC head from memory once, in the constructor, and copies the results into
 * Qt containers, so that no TagLib object outlives that call.
 */
#include "tags/FlacTagLibReading.h"

#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2framefactory.h>
#include <tbytevectorstream.h>
#include <xiphcomment.h>

namespace {

QByteArray bytes(const TagLib::ByteVector &data)
{
    // The explicit length keeps zero bytes inside image data.
    return QByteArray(data.data(), int(data.size()));
}

FlacTagLibReading::Pictures picturesOf(const TagLib::List<TagLib::FLAC::Picture *> &list)
{
    FlacTagLibReading::Pictures pictures;
    for (const TagLib::FLAC::Picture *picture : list)
        pictures.append({int(picture->type()), bytes(picture->data())});
    return pictures;
}

} // namespace

FlacTagLibReading::FlacTagLibReading(const QByteArray &head)
{
    TagLib::ByteVectorStream stream(TagLib::ByteVector(head.constData(), static_cast<unsigned int>(head.size())));
    // The file does not own the stream, so the stream is declared first and destroyed last. The
    // false skips the audio properties.
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    m_valid = file.isValid();
    if (!m_valid)
        return;
    m_pictures = picturesOf(file.pictureList());
    // Without a comment block the pictures read above stay, and only the fields and comment
    // pictures are empty.
    if (!file.hasXiphComment())
        return;
    TagLib::Ogg::XiphComment *comment = file.xiphComment();
    const TagLib::Ogg::FieldListMap fields = comment->fieldListMap();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QStringList values;
        for (const TagLib::String &value : it->second)
            values.append(QString::fromStdWString(value.toWString()));
        m_fields.insert(QString::fromStdWString(it->first.toWString()), values);
    }
    m_commentPictures = picturesOf(comment->pictureList());
}
