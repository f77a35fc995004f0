#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// TagLib's reading of the head of a FLAC stream held in memory ("fLaC" and
// the metadata blocks), to compare with a byte-level reading: whether TagLib
// takes it for a FLAC stream, the text fields of the Vorbis comment it reads
// (the first block of them) and the pictures it reads.
class FlacTagLibReading
{
public:
    using Pictures = QList<QPair<int, QByteArray>>; // type and data

    explicit FlacTagLibReading(const QByteArray &head);

    bool isValid() const { return m_valid; }
    // Keys in capitals; each key's values in the order stored.
    const QMap<QString, QStringList> &fields() const { return m_fields; }
    // From the picture blocks.
    const Pictures &pictures() const { return m_pictures; }
    // From the comment's picture fields (METADATA_BLOCK_PICTURE, COVERART).
    const Pictures &commentPictures() const { return m_commentPictures; }

private:
    bool m_valid = false;
    QMap<QString, QStringList> m_fields;
    Pictures m_pictures;
    Pictures m_commentPictures;
};
