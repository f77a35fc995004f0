#pragma once

#include <QString>

class QFile;

// Opens the regular file at `path` (links followed) for reading in `file`,
// without blocking: a pipe or a device put in a file's place is refused,
// never waited on. False when it is no regular file or cannot be opened.
// Any thread.
bool open_regular_file(const QString &path, QFile *file);
