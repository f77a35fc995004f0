#pragma once

#include <QByteArray>
#include <QString>

// Resource files and server replies are read as C strings were: UTF-8 up to
// the first NUL byte, anything after it ignored.
inline QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}
