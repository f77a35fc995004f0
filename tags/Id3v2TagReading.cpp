#include "tags/Id3v2TagReading.h"

#include <id3v2extendedheader.h>
#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>

Id3v2TagReading::Id3v2TagReading(const QByteArray &tag)
{
    const int headerSize = int(TagLib::ID3v2::Header::size());
    if (tag.size() < headerSize)
        return;
    header()->setData(TagLib::ByteVector(tag.constData(), static_cast<unsigned int>(headerSize)));
    const qint64 bodySize = header()->tagSize();
    if (bodySize == 0 || bodySize > tag.size() - headerSize)
        return;
    const TagLib::ByteVector body(tag.constData() + headerSize, static_cast<unsigned int>(bodySize));
    parse(body);

    // Where parse() began: behind an extended header that fits the body.
    qint64 decodedSize = bodySize;
    if (header()->unsynchronisation() && header()->majorVersion() <= 3)
        decodedSize = TagLib::ID3v2::SynchData::decode(body).size();
    if (header()->extendedHeader() && extendedHeader() && extendedHeader()->size() <= decodedSize)
        m_firstFrameAt = extendedHeader()->size();
    for (const TagLib::ID3v2::Frame *frame : frameList())
        m_frameSizes.append(frame->size());
}
