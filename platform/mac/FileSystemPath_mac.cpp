#include "platform/FileSystemPath.h"

QString file_system_path(const QString &path)
{
    return path.normalized(QString::NormalizationForm_D);
}
