#include "tags/Mp4TagBytes.h"

#include "core/CompressedMovieSignature.h"

#include <QSet>

#include <tbytevector.h>
#include <tiostream.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using Atom = Mp4TagBytes::Atom;

// Room left behind an item list that had to grow, for the next edit.
const int kPaddingForGrowth = 1024;

quint64 number(const QByteArray &data, int at, int length)
{
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

QByteArray numberBytes(quint64 value, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = length - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

QByteArray readAt(TagLib::IOStream &file, qint64 offset, qint64 size)
{
    file.seek(long(offset));
    const TagLib::ByteVector block = file.readBlock(static_cast<unsigned long>(size));
    return QByteArray(block.data(), int(block.size()));
}

QString typeName(const QByteArray &type)
{
    return QString::fromLatin1(type.toHex());
}

// The header of the atom at `offset` in `head` (its first 16 bytes or as
// many as there are), where its parent leaves `room` bytes for it.
bool atomHeader(const QByteArray &head, qint64 offset, qint64 room, Atom *atom, QString *error)
{
    if (room < 8 || head.size() < 8) {
        *error = QStringLiteral("the %1 bytes at %2 form no atom").arg(room).arg(offset);
        return false;
    }
    quint64 size = number(head, 0, 4);
    int headerSize = 8;
    if (size == 1) {
        if (room < 16 || head.size() < 16) {
            *error = QStringLiteral("the atom at %1 has no room for its 64-bit size").arg(offset);
            return false;
        }
        size = number(head, 8, 8);
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(room);
    }
    if (size < quint64(headerSize) || size > quint64(room)) {
        *error = QStringLiteral("the atom %1 at %2 takes %3 bytes, where its parent leaves %4")
                     .arg(typeName(head.mid(4, 4)))
                     .arg(offset)
                     .arg(size)
                     .arg(room);
        return false;
    }
    atom->type = head.mid(4, 4);
    atom->offset = offset;
    atom->size = qint64(size);
    atom->headerSize = headerSize;
    return true;
}

// A walk through the atoms of a file, counting them.
struct Walk
{
    TagLib::IOStream &file;
    QString *error;
    int atoms = 0;

    // Hands every atom from `start` to `end` to `visit`, in order, until it
    // says false. False when an atom does not fit.
    bool children(qint64 start, qint64 end, const std::function<bool(const Atom &)> &visit)
    {
        for (qint64 at = start; at < end;) {
            Atom atom;
            if (!next(at, end, &atom))
                return false;
            if (!visit(atom))
                return false;
            at += atom.size;
        }
        return true;
    }

    bool next(qint64 at, qint64 end, Atom *atom)
    {
        if (++atoms > Mp4TagBytes::kMaxAtoms) {
            *error = QStringLiteral("the file holds more than %1 atoms").arg(Mp4TagBytes::kMaxAtoms);
            return false;
        }
        return atomHeader(readAt(file, at, std::min<qint64>(16, end - at)), at, end - at, atom, error);
    }

    // The atoms of `type` among the children of `parent`.
    bool find(const Atom &parent, const QByteArray &type, QList<Atom> *found)
    {
        return children(parent.offset + parent.headerSize, parent.offset + parent.size, [&](const Atom &child) {
            if (child.type == type)
                found->append(child);
            return true;
        });
    }
};

// Where the children of a "meta" atom start: behind its version and flags,
// unless (as some writers store it) a child follows the header directly.
qint64 metaChildren(TagLib::IOStream &file, const Atom &meta)
{
    static const auto &children = *new const QSet<QByteArray>{"hdlr", "ilst", "mhdr", "ctry", "lang"};
    const qint64 start = meta.offset + meta.headerSize;
    const QByteArray head = readAt(file, start, 8);
    if (head.size() == 8 && children.contains(head.mid(4, 4)))
        return start;
    return start + 4;
}

bool readItemList(Walk &walk, const Atom &moov, Mp4TagBytes::Tag *tag)
{
    QList<Atom> udta;
    if (!walk.find(moov, "udta", &udta))
        return false;
    if (udta.isEmpty())
        return true;
    tag->path.append(udta.first());
    QList<Atom> meta;
    if (!walk.find(udta.first(), "meta", &meta))
        return false;
    if (meta.isEmpty())
        return true;
    tag->path.append(meta.first());
    const qint64 start = metaChildren(walk.file, meta.first());
    if (start > meta.first().offset + meta.first().size) {
        *walk.error = QStringLiteral("the meta atom at %1 has no room for its flags").arg(meta.first().offset);
        return false;
    }
    QList<Atom> children;
    if (!walk.children(start, meta.first().offset + meta.first().size, [&](const Atom &child) {
            children.append(child);
            return true;
        }))
        return false;
    for (int i = 0; i < children.size(); ++i) {
        if (children[i].type != "ilst")
            continue;
        const Atom &ilst = children[i];
        tag->path.append(ilst);
        if (i + 1 < children.size() && children[i + 1].type == "free")
            tag->padding = children[i + 1];
        const qint64 bodySize = ilst.size - ilst.headerSize;
        if (bodySize > Mp4TagBytes::kLargestBlock) {
            *walk.error = QStringLiteral("the item list holds %1 bytes").arg(bodySize);
            return false;
        }
        const QByteArray body = readAt(walk.file, ilst.offset + ilst.headerSize, bodySize);
        if (body.size() != bodySize) {
            *walk.error = QStringLiteral("the item list at %1 cannot be read").arg(ilst.offset);
            return false;
        }
        return Mp4TagBytes::parseItems(body, &tag->items, walk.error);
    }
    return true;
}

// The atoms of `types` at the end of `path` (each of its steps taken in every
// atom of that type) below `parent`.
bool collect(Walk &walk, const Atom &parent, const QList<QByteArray> &path, const QSet<QByteArray> &types,
             QList<Atom> *found)
{
    return walk.children(parent.offset + parent.headerSize, parent.offset + parent.size, [&](const Atom &child) {
        if (path.isEmpty()) {
            if (types.contains(child.type))
                found->append(child);
            return true;
        }
        if (child.type != path.first())
            return true;
        return collect(walk, child, path.mid(1), types, found);
    });
}

// The movie's tracks and their tables of chunk offsets and auxiliary
// information offsets.
bool readOffsets(Walk &walk, const Atom &moov, Mp4TagBytes::Tag *tag)
{
    return collect(walk, moov, {}, {"trak"}, &tag->tracks)
        && collect(walk, moov, {"trak", "mdia", "minf", "stbl"}, {"stco", "co64", "saio"}, &tag->offsets);
}

QByteArray freeAtom(qint64 size)
{
    return Mp4TagBytes::atom("free", QByteArray(int(size - 8), '\0'));
}

struct Patch
{
    qint64 offset;
    QByteArray bytes;
};

using Place = Mp4TagBytes::Place;

// The body of the atom `table`, read whole, as long as it is not larger
// than kLargestBlock.
bool tableBody(TagLib::IOStream &file, const Atom &table, QByteArray *body, QString *error)
{
    const qint64 size = table.size - table.headerSize;
    if (size > Mp4TagBytes::kLargestBlock) {
        *error = QStringLiteral("the %1 atom at %2 holds %3 bytes")
                     .arg(typeName(table.type))
                     .arg(table.offset)
                     .arg(size);
        return false;
    }
    *body = readAt(file, table.offset + table.headerSize, size);
    if (body->size() != size) {
        *error = QStringLiteral("the %1 atom at %2 cannot be read").arg(typeName(table.type)).arg(table.offset);
        return false;
    }
    return true;
}

// Collects the places a file points at, up to kMaxPlaces.
struct PlaceList
{
    QVector<Place> *places;
    QString *error;

    bool add(qint64 field, int width, qint64 target)
    {
        if (places->size() >= Mp4TagBytes::kMaxPlaces) {
            *error = QStringLiteral("the file points at more than %1 places").arg(Mp4TagBytes::kMaxPlaces);
            return false;
        }
        places->append({field, width, target});
        return true;
    }

    // The field of `width` bytes at `at` in `body`, stored at `field` in the
    // file.
    bool addField(const QByteArray &body, int at, qint64 field, int width)
    {
        const quint64 target = number(body, at, width);
        if (target > quint64(std::numeric_limits<qint64>::max())) {
            *error = QStringLiteral("the offset at %1 lies past the end of any file").arg(field);
            return false;
        }
        return add(field, width, qint64(target));
    }

    // The `count` entries of `stride` bytes from `at` in the body of
    // `table`, each holding a field of `width` bytes `in` bytes into it:
    // false when they do not fit the body.
    bool addTable(const Atom &table, const QByteArray &body, int at, quint64 count, int stride, int in, int width)
    {
        if (at > body.size() || count > quint64(body.size() - at) / quint64(stride)) {
            *error = QStringLiteral("the %1 atom at %2 counts %3 entries, more than it has room for")
                         .arg(typeName(table.type))
                         .arg(table.offset)
                         .arg(count);
            return false;
        }
        const qint64 start = table.offset + table.headerSize;
        for (quint64 i = 0; i < count; ++i) {
            const int entry = at + int(i) * stride + in;
            if (!addField(body, entry, start + entry, width))
                return false;
        }
        return true;
    }

    bool noRoom(const Atom &table)
    {
        *error = QStringLiteral("the %1 atom at %2 has no room for its header")
                     .arg(typeName(table.type))
                     .arg(table.offset);
        return false;
    }
};

// A table of the movie's tracks: chunk offsets (stco: 32-bit, co64: 64-bit)
// or auxiliary information offsets (saio, absolute in the movie).
bool trackPlaces(TagLib::IOStream &file, const Atom &table, PlaceList &list)
{
    QByteArray body;
    if (!tableBody(file, table, &body, list.error))
        return false;
    int at = 4;
    int width = table.type == "co64" ? 8 : 4;
    if (table.type == "saio") {
        if (body.size() >= 4 && (number(body, 1, 3) & 1))
            at += 8; // the information's type and its parameter
        width = body.size() >= 1 && body.at(0) != 0 ? 8 : 4;
    }
    if (body.size() < at + 4)
        return list.noRoom(table);
    return list.addTable(table, body, at + 4, number(body, at, 4), width, 0, width);
}

// The entries of a fragment index table (tfra), each pointing at a movie
// fragment: 32-bit in version 0, 64-bit in version 1.
bool indexPlaces(TagLib::IOStream &file, const Atom &table, PlaceList &list)
{
    QByteArray body;
    if (!tableBody(file, table, &body, list.error))
        return false;
    if (body.size() < 16)
        return list.noRoom(table);
    const int width = body.at(0) != 0 ? 8 : 4;
    const quint64 sizes = number(body, 8, 4);
    // Each entry: a time and the offset, then the numbers of the track
    // fragment, the track run and the sample, of 1 to 4 bytes each.
    const int stride = 2 * width + int((sizes >> 4) & 3) + int((sizes >> 2) & 3) + int(sizes & 3) + 3;
    return list.addTable(table, body, 16, number(body, 12, 4), stride, width, width);
}

// The base data offsets of a movie fragment's track fragments and the data
// of their track runs.
bool fragmentPlaces(Walk &walk, const Atom &moof, PlaceList &list)
{
    bool first = true;
    return walk.children(moof.offset + moof.headerSize, moof.offset + moof.size, [&](const Atom &traf) {
        if (traf.type != "traf")
            return true;
        // Without a base data offset, a track fragment's data starts at its
        // movie fragment where it says so or is the first; else where the
        // data of the one before ends, which only its samples' sizes tell.
        qint64 base = -1;
        const bool resolved = walk.children(traf.offset + traf.headerSize, traf.offset + traf.size,
                                            [&](const Atom &child) {
            if (child.type != "tfhd" && child.type != "trun")
                return true;
            const qint64 at = child.offset + child.headerSize;
            const QByteArray body = readAt(walk.file, at, std::min<qint64>(16, child.size - child.headerSize));
            if (body.size() < 4)
                return true;
            const quint64 flags = number(body, 1, 3);
            if (child.type == "tfhd") {
                if (flags & 1) {
                    if (body.size() < 16) {
                        *walk.error = QStringLiteral("the track fragment header at %1 has no room for its base offset")
                                          .arg(child.offset);
                        return false;
                    }
                    if (!list.addField(body, 8, at + 8, 8))
                        return false;
                    base = list.places->last().target;
                } else if ((flags & 0x20000) || first) {
                    base = moof.offset;
                }
                return true;
            }
            if (!(flags & 1) || base < 0)
                return true;
            if (body.size() < 12) {
                *walk.error = QStringLiteral("the track run at %1 has no room for its data offset").arg(child.offset);
                return false;
            }
            const qint64 offset = qint32(quint32(number(body, 8, 4)));
            const bool fits = offset < 0 || base <= std::numeric_limits<qint64>::max() - offset;
            return list.add(-1, 0, fits ? base + offset : -1);
        });
        first = false;
        return resolved;
    });
}

// The `patches` that write `targets` into the fields of `places` where
// they change.
bool placePatches(const QVector<Place> &places, const QVector<qint64> &targets, QList<Patch> *patches,
                  QString *error)
{
    if (places.size() != targets.size()) {
        *error = QStringLiteral("the file points at %1 places, where %2 were expected")
                     .arg(places.size())
                     .arg(targets.size());
        return false;
    }
    for (int i = 0; i < places.size(); ++i) {
        const Place &place = places.at(i);
        if (place.field < 0 || targets.at(i) == place.target)
            continue;
        const quint64 limit = place.width == 4 ? 0xFFFFFFFFull : quint64(std::numeric_limits<qint64>::max());
        if (targets.at(i) < 0 || quint64(targets.at(i)) > limit) {
            *error = QStringLiteral("the offset at %1 would pass its field").arg(place.field);
            return false;
        }
        const QByteArray bytes = numberBytes(quint64(targets.at(i)), place.width);
        // Neighbouring fields (a table's entries) are written in one go.
        if (!patches->isEmpty() && patches->last().offset + patches->last().bytes.size() == place.field)
            patches->last().bytes += bytes;
        else
            patches->append({place.field, bytes});
    }
    return true;
}

void writePatches(TagLib::IOStream &file, const QList<Patch> &patches)
{
    for (const Patch &patch : patches) {
        file.seek(long(patch.offset));
        file.writeBlock(TagLib::ByteVector(patch.bytes.constData(), static_cast<unsigned int>(patch.bytes.size())));
    }
}

} // namespace

bool Mp4TagBytes::read(TagLib::IOStream &file, Tag *tag, QString *error)
{
    *tag = Tag();
    Walk walk{file, error};
    const qint64 end = file.length();
    bool movie = false;
    for (qint64 at = 0; at < end;) {
        Atom top;
        if (!walk.next(at, end, &top)) {
            // Bytes behind the movie that form no atom (an old tag, zeros)
            // end the walk, as they end TagLib's.
            if (movie && walk.atoms <= kMaxAtoms) {
                error->clear();
                return true;
            }
            return false;
        }
        if (top.type == "moov") {
            if (movie) {
                *error = QStringLiteral("the file holds a second movie at %1").arg(top.offset);
                return false;
            }
            movie = true;
            tag->path.append(top);
            if (!readItemList(walk, top, tag) || !readOffsets(walk, top, tag))
                return false;
        } else if (top.type == "moof") {
            tag->fragments.append(top);
        } else if (top.type == "mdat") {
            tag->media.append(top);
        } else if (top.type == "mfra" && !collect(walk, top, {}, {"tfra"}, &tag->index)) {
            return false;
        }
        at += top.size;
    }
    if (!movie) {
        *error = QStringLiteral("the file holds no movie");
        return false;
    }
    return true;
}

bool Mp4TagBytes::parseItems(const QByteArray &body, QList<Item> *items, QString *error)
{
    items->clear();
    for (qint64 at = 0; at < body.size();) {
        if (items->size() >= kMostItems) {
            *error = QStringLiteral("the item list holds more than %1 items, more than any tagger writes")
                         .arg(kMostItems);
            return false;
        }
        Atom atom;
        if (!atomHeader(body.mid(int(at), 16), at, body.size() - at, &atom, error))
            return false;
        Item item;
        item.type = atom.type;
        item.bytes = body.mid(int(at), int(atom.size));
        if (item.type == "----") {
            // The first "mean" and "name" children, behind their version
            // and flags.
            for (qint64 child = atom.headerSize; child < atom.size;) {
                Atom part;
                if (!atomHeader(item.bytes.mid(int(child), 16), at + child, atom.size - child, &part, error))
                    return false;
                const QByteArray text = item.bytes.mid(int(child + part.headerSize + 4),
                                                       int(std::max<qint64>(part.size - part.headerSize - 4, 0)));
                if (part.type == "mean" && item.mean.isNull())
                    item.mean = text.isNull() ? QByteArray("") : text;
                else if (part.type == "name" && item.name.isNull())
                    item.name = text.isNull() ? QByteArray("") : text;
                child += part.size;
            }
        }
        items->append(item);
        at += atom.size;
    }
    return true;
}

QByteArray Mp4TagBytes::atom(const QByteArray &type, const QByteArray &body)
{
    return numberBytes(quint64(body.size() + 8), 4) + type + body;
}

bool Mp4TagBytes::replaceItemList(TagLib::IOStream &file, const Tag &tag, const QByteArray &ilst, QString *error)
{
    if (tag.path.size() < 4) {
        *error = QStringLiteral("the file has no item list");
        return false;
    }
    const Atom &list = tag.path.at(3);
    const qint64 start = list.offset;
    const qint64 room = list.size + (tag.padding.type.isEmpty() ? 0 : tag.padding.size);
    QByteArray data = ilst;
    qint64 delta = 0;
    // The room left is filled with a free atom, as long as that is not
    // larger than a list may be (the free atom a file stores behind its
    // list may take gigabytes, more than a block in memory can): else the
    // list takes the usual room for growth, and the rest of the old room
    // goes.
    if (data.size() + 8 <= room && room - data.size() <= kLargestBlock)
        data += freeAtom(room - data.size());
    else if (data.size() != room) {
        data += freeAtom(kPaddingForGrowth);
        delta = data.size() - room;
    }

    // Every field a new size changes is worked out before anything is
    // written, so that a field that cannot take it leaves the file alone.
    QList<Patch> patches;
    if (delta != 0) {
        for (int i = 0; i < 3; ++i) {
            const Atom &parent = tag.path.at(i);
            const quint64 size = quint64(parent.size) + quint64(delta);
            if (parent.headerSize == 16) {
                patches.append({parent.offset + 8, numberBytes(size, 8)});
            } else if (size > 0xFFFFFFFFull) {
                *error = QStringLiteral("the atom %1 would outgrow its 32-bit size").arg(typeName(parent.type));
                return false;
            } else {
                patches.append({parent.offset, numberBytes(size, 4)});
            }
        }
        QVector<Place> pointed;
        if (!places(file, tag, &pointed, error))
            return false;
        QVector<qint64> targets;
        targets.reserve(pointed.size());
        for (const Place &place : pointed)
            targets.append(place.target > start ? place.target + delta : place.target);
        if (!placePatches(pointed, targets, &patches, error))
            return false;
    }
    writePatches(file, patches);
    file.insert(TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size())),
                static_cast<unsigned long>(start), static_cast<unsigned long>(room));
    return true;
}

bool Mp4TagBytes::places(TagLib::IOStream &file, const Tag &tag, QVector<Place> *places, QString *error)
{
    places->clear();
    PlaceList list{places, error};
    for (const Atom &table : tag.offsets) {
        if (!trackPlaces(file, table, list))
            return false;
    }
    Walk walk{file, error};
    for (const Atom &moof : tag.fragments) {
        if (!fragmentPlaces(walk, moof, list))
            return false;
    }
    for (const Atom &table : tag.index) {
        if (!indexPlaces(file, table, list))
            return false;
    }
    return true;
}

qint64 Mp4TagBytes::compressedMovie(TagLib::IOStream &file)
{
    return media_formats::CompressedMovieSignature::firstInFile(
        file.length(), [&file](qint64 from, std::uint8_t *buffer, qint64 size) {
            const QByteArray bytes = readAt(file, from, size);
            std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
            return qint64(bytes.size());
        });
}

bool Mp4TagBytes::pointPlaces(TagLib::IOStream &file, const QVector<Place> &places,
                              const QVector<qint64> &targets, QString *error)
{
    QList<Patch> patches;
    if (!placePatches(places, targets, &patches, error))
        return false;
    writePatches(file, patches);
    return true;
}

QVector<quint64> Mp4TagBytes::placeBytes(TagLib::IOStream &file, const QVector<Place> &places)
{
    QVector<quint64> prints;
    prints.reserve(places.size());
    const qint64 length = file.length();
    for (const Place &place : places) {
        const QByteArray bytes = place.target >= 0 && place.target < length
            ? readAt(file, place.target, std::min<qint64>(kPlaceBytes, length - place.target))
            : QByteArray();
        // FNV-1a over the length and the bytes
        quint64 print = 14695981039346656037ull;
        for (const char byte : QByteArray(1, char(bytes.size())) + bytes)
            print = (print ^ quint8(byte)) * 1099511628211ull;
        prints.append(print);
    }
    return prints;
}
