#pragma once

#include <QString>

// The spelling of a path that the platform's file system stores. On macOS
// names are kept decomposed (Unicode normalisation form D), so a path is
// turned into form D before it goes to a library that opens it by its bytes;
// elsewhere (Linux) names are plain byte strings and the path is returned
// unchanged: a form-D spelling of a composed name would be another, missing
// file there.
QString file_system_path(const QString &path);
