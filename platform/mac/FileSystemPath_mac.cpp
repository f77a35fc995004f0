/*
 * Decomposes a path's characters (NFD) before encoding: "é" becomes "e" plus an accent.
 */
#include "platform/FileSystemPath.h"

QByteArray file_system_name(const QString &path)
{
    return path.normalized(QString::NormalizationForm_D).toUtf8();
}
