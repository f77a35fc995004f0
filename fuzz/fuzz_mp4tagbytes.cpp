// Any bytes as an MP4 file: the first signature of a compressed movie box
// is found where a plain search finds it; reading its item list and the
// places its offset tables point at never reads outside what is there, and
// a list put back in
// its place (with a 32-bit size, so larger or smaller than the stored one)
// reads back as the same items, the file still read whole, with every
// offset that points outside the replaced list moved along with what it
// points at.
#include "tags/Mp4TagBytes.h"

#include <QString>

#include <tbytevector.h>
#include <tbytevectorstream.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TagLib::ByteVector bytes(reinterpret_cast<const char *>(data), static_cast<unsigned int>(size));
    TagLib::ByteVectorStream file(bytes);
    qint64 signature = -1;
    for (size_t at = 0; signature < 0 && at + 16 <= size; ++at) {
        if (std::memcmp(data + at, "dcomzlib", 8) == 0 && std::memcmp(data + at + 12, "cmvd", 4) == 0)
            signature = qint64(at);
    }
    if (Mp4TagBytes::compressedMovie(file) != signature)
        __builtin_trap();
    Mp4TagBytes::Tag tag;
    QString error;
    if (!Mp4TagBytes::read(file, &tag, &error))
        return 0;
    QVector<Mp4TagBytes::Place> places;
    const bool pointed = Mp4TagBytes::places(file, tag, &places, &error);
    const QVector<quint64> before = pointed ? Mp4TagBytes::placeBytes(file, places) : QVector<quint64>();
    if (tag.path.size() != 4)
        return 0;
    QByteArray body;
    for (const Mp4TagBytes::Item &item : tag.items)
        body += item.bytes;
    const qint64 length = file.length();
    // A list that grows may pass the 32-bit fields of its parents: refused.
    if (!Mp4TagBytes::replaceItemList(file, tag, Mp4TagBytes::atom("ilst", body), &error))
        return 0;
    Mp4TagBytes::Tag again;
    if (!Mp4TagBytes::read(file, &again, &error) || again.path.size() != 4
        || again.items.size() != tag.items.size())
        __builtin_trap();
    for (int i = 0; i < tag.items.size(); ++i) {
        if (again.items.at(i).bytes != tag.items.at(i).bytes)
            __builtin_trap();
    }
    if (!pointed)
        return 0;

    // Every offset behind the list moves with it; every other stays.
    const qint64 start = tag.path.at(3).offset;
    const qint64 delta = file.length() - length;
    QVector<Mp4TagBytes::Place> moved;
    if (!Mp4TagBytes::places(file, again, &moved, &error) || moved.size() != places.size())
        __builtin_trap();
    std::vector<qint64> changed; // the fields the write changed, where they stood
    for (int i = 0; i < places.size(); ++i) {
        const Mp4TagBytes::Place &place = places.at(i);
        if (place.field < 0)
            continue; // worked out from a base that may have moved
        if (moved.at(i).target != (place.target > start ? place.target + delta : place.target))
            __builtin_trap();
        if (moved.at(i).target != place.target)
            changed.push_back(place.field);
    }
    std::sort(changed.begin(), changed.end());

    // And it points at the same bytes, unless the write changed them: they
    // lie in the movie (the list, its parents' sizes, the tracks' tables) or
    // in a moved field.
    const Mp4TagBytes::Atom &movie = tag.path.first();
    const auto rewritten = [&](qint64 target) {
        if (target < movie.offset + movie.size && target + Mp4TagBytes::kPlaceBytes > movie.offset)
            return true;
        const auto field = std::lower_bound(changed.begin(), changed.end(), target - 7);
        return field != changed.end() && *field < target + Mp4TagBytes::kPlaceBytes;
    };
    const QVector<quint64> after = Mp4TagBytes::placeBytes(file, moved);
    for (int i = 0; i < places.size(); ++i) {
        if (places.at(i).field >= 0 && !rewritten(places.at(i).target) && after.at(i) != before.at(i))
            __builtin_trap();
    }
    return 0;
}
