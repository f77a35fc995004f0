#pragma once

#include <QByteArray>
#include <QString>

// The bytes that name a file to a library that opens it by a C string
// (TagLib). On macOS names are kept decomposed, so the path goes in Unicode
// normalisation form D, as UTF-8. Elsewhere (Linux) names are plain byte
// strings: the path goes unchanged, in the encoding Qt uses for file names;
// a form-D spelling of a composed name would be another, missing file there.
QByteArray file_system_name(const QString &path);
