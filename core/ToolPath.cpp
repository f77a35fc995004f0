/*
 * Finds an executable by name: a test override wins, then a file beside the application, then
 * PATH.
 */
#include "core/ToolPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

QMutex overridesMutex;
QHash<QString, QString> overrides;

} // namespace

QString tool_path(const QString &name)
{
    {
        // The inner block frees the mutex before the file system is searched; it guards only the
        // table.
        QMutexLocker lock(&overridesMutex);
        const auto it = overrides.constFind(name);
        if (it != overrides.constEnd())
            return it.value();
    }

    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    // A folder or a non-executable file of that name falls through to PATH.
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable(name);
}

void set_tool_path_override(const QString &name, const QString &path)
{
    QMutexLocker lock(&overridesMutex);
    if (path.isEmpty())
        overrides.remove(name);
    else
        overrides.insert(name, path);
}
