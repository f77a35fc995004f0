#pragma once

#include <QByteArray>
#include <QtEndian>

// An unsigned number of `length` bytes (1 to 4) at `at` in `bytes`, its
// most significant byte first (bigEndianAt) or last (littleEndianAt). The
// caller has checked that the bytes are there.
inline quint32 bigEndianAt(const QByteArray &bytes, qint64 at, int length)
{
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint32(quint8(bytes.at(int(at + i))));
    return value;
}

inline quint32 littleEndianAt(const QByteArray &bytes, qint64 at, int length)
{
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint32(quint8(bytes.at(int(at + i))));
    return value;
}

// The four bytes of `value`, most significant first.
inline QByteArray bigEndianBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The four bytes of `value`, least significant first.
inline QByteArray littleEndianBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
