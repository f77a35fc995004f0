#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace TagLib {
class IOStream;
}

// The header object at the start of an ASF (WMA) file, object by object as
// the file stores it, and the five fields of its content description object
// (title, author, copyright, description, rating) as their stored bytes.
// Nothing here interprets an object's content but the content description's.
// Sizes are read in 64 bits and each is checked against the header holding
// it; a header of more than kMaxObjects objects or kLargestHeader bytes is
// refused, and so is one whose objects state more than kMostAttributes
// attributes together (the descriptors of extended content descriptions and
// the records of metadata and metadata library objects, inside the header
// extension too), or whose header extension holds more than kMaxObjects
// objects.
class AsfHeaderBytes
{
public:
    struct Object
    {
        QByteArray guid;  // 16 bytes as stored
        QByteArray bytes; // the whole object, its GUID and size included
    };

    struct Header
    {
        qint64 size = 0;     // the header object's, as stored
        QByteArray reserved; // the two bytes behind the object count
        QList<Object> objects;
        // How many of `objects` the stored object count names; those behind
        // them filled the rest of the header.
        int counted = 0;
    };

    // Reads the header at the start of `file`: the objects its count names,
    // and whole objects filling the rest of it, which some writers leave out
    // of the count. False, with `error`, when the file starts with no header
    // object, an object does not fit it, or its objects do not fill it
    // exactly.
    static bool read(TagLib::IOStream &file, Header *header, QString *error);

    // The header object holding `header`'s objects, with its size and object
    // count made to fit them (every object counted).
    static QByteArray render(const Header &header);

    // The index of the first object of `guid` in `header`; -1 when none.
    static int indexOf(const Header &header, const QByteArray &guid);

    // The five fields of the content description object `object` (each the
    // UTF-16 bytes as stored, terminating zeros included); false, with
    // `error`, when their lengths do not fit the object.
    static bool contentDescription(const QByteArray &object, QList<QByteArray> *fields, QString *error);
    // A content description object holding the five `fields`.
    static QByteArray contentDescriptionObject(const QList<QByteArray> &fields);

    static const QByteArray kHeaderGuid;
    static const QByteArray kContentDescriptionGuid;
    static const QByteArray kExtendedContentDescriptionGuid;
    static const QByteArray kHeaderExtensionGuid;

    static constexpr int kMaxObjects = 1000;
    // Taggers write tens of attributes; each costs its reading (TagLib's)
    // some hundreds of bytes, and a header of a few megabytes may state
    // millions of them.
    static constexpr int kMostAttributes = 1 << 16;
    static constexpr qint64 kLargestHeader = 256 * 1024 * 1024;
    static constexpr int kContentDescriptionFields = 5;
};
