#include "tags/Mp4TagBytes.h"

#include <QSet>

#include <tbytevector.h>
#include <tiostream.h>

#include <algorithm>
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
    static const QSet<QByteArray> children{"hdlr", "ilst", "mhdr", "ctry", "lang"};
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

// The movie's chunk offset tables, or a movie fragment's track headers.
bool readOffsets(Walk &walk, const Atom &top, Mp4TagBytes::Tag *tag)
{
    if (top.type == "moov")
        return collect(walk, top, {"trak", "mdia", "minf", "stbl"}, {"stco", "co64"}, &tag->offsets);
    return collect(walk, top, {"traf"}, {"tfhd"}, &tag->fragments);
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

// The chunk offset table `table` with every offset behind `start` moved by
// `delta`.
bool movedOffsets(TagLib::IOStream &file, const Atom &table, qint64 start, qint64 delta, QList<Patch> *patches,
                  QString *error)
{
    const qint64 bodySize = table.size - table.headerSize;
    if (bodySize > Mp4TagBytes::kLargestBlock) {
        *error = QStringLiteral("the chunk offset table at %1 holds %2 bytes").arg(table.offset).arg(bodySize);
        return false;
    }
    const qint64 at = table.offset + table.headerSize;
    QByteArray body = readAt(file, at, bodySize);
    const int width = table.type == "co64" ? 8 : 4;
    const quint64 count = body.size() >= 8 ? number(body, 4, 4) : 0;
    if (body.size() != bodySize || body.size() < 8 || count > quint64(body.size() - 8) / quint64(width)) {
        *error = QStringLiteral("the chunk offset table at %1 does not fit its atom").arg(table.offset);
        return false;
    }
    const quint64 limit = width == 4 ? 0xFFFFFFFFull : quint64(std::numeric_limits<qint64>::max());
    for (int i = 0; i < int(count); ++i) {
        const int entry = 8 + i * width;
        const quint64 offset = number(body, entry, width);
        if (offset <= quint64(start))
            continue;
        if (offset > limit - quint64(delta)) {
            *error = QStringLiteral("a chunk offset at %1 would pass its field").arg(at + entry);
            return false;
        }
        body.replace(entry, width, numberBytes(offset + quint64(delta), width));
    }
    patches->append({at, body});
    return true;
}

// The base data offset of the track fragment header `header`, when it has
// one, moved by `delta` when it points behind `start`.
bool movedBase(TagLib::IOStream &file, const Atom &header, qint64 start, qint64 delta, QList<Patch> *patches,
               QString *error)
{
    const qint64 at = header.offset + header.headerSize;
    const QByteArray body = readAt(file, at, std::min<qint64>(16, header.size - header.headerSize));
    if (body.size() < 4 || !(number(body, 1, 3) & 1))
        return true;
    if (body.size() < 16) {
        *error = QStringLiteral("the track fragment header at %1 has no room for its base offset").arg(header.offset);
        return false;
    }
    const quint64 base = number(body, 8, 8);
    if (base <= quint64(start))
        return true;
    if (base > quint64(std::numeric_limits<qint64>::max()) - quint64(delta)) {
        *error = QStringLiteral("the base offset at %1 would pass its field").arg(at + 8);
        return false;
    }
    patches->append({at + 8, numberBytes(base + quint64(delta), 8)});
    return true;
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
        } else if (top.type == "moof" && !readOffsets(walk, top, tag)) {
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
        if (items->size() >= kMaxAtoms) {
            *error = QStringLiteral("the item list holds more than %1 items").arg(kMaxAtoms);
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
    if (data.size() + 8 <= room)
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
        for (const Atom &table : tag.offsets) {
            if (!movedOffsets(file, table, start, delta, &patches, error))
                return false;
        }
        for (const Atom &header : tag.fragments) {
            if (!movedBase(file, header, start, delta, &patches, error))
                return false;
        }
    }
    for (const Patch &patch : patches) {
        file.seek(long(patch.offset));
        file.writeBlock(TagLib::ByteVector(patch.bytes.constData(), static_cast<unsigned int>(patch.bytes.size())));
    }
    file.insert(TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size())),
                static_cast<unsigned long>(start), static_cast<unsigned long>(room));
    return true;
}
