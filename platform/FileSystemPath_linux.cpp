/*
 * Leaves the encoding to Qt's own file-name encoder, without normalising anything.
 */
#include "platform/FileSystemPath.h"

#include <QtGlobal>

#ifndef Q_OS_MACOS

#include <QFile>

QByteArray file_system_name(const QString &path)
{
    return QFile::encodeName(path);
}

#endif
