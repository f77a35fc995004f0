#include "platform/FileSystemPath.h"

#include <QtGlobal>

#ifndef Q_OS_MACOS

QString file_system_path(const QString &path)
{
    return path;
}

#endif
