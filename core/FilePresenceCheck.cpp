#include "core/FilePresenceCheck.h"

#include "core/FileHelpers.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An absolute path without "." or ".." parts, doubled or trailing "/" or a
// NUL: the kernel finds the same entry Qt would, and its folder is the text
// before its last "/".
bool isPlainPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2 || path.endsWith(QLatin1Char('/'))
        || path.contains(QChar(0)) || path.contains(QLatin1String("//")) || path.contains(QLatin1String("/./"))
        || path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/."))
        || path.endsWith(QLatin1String("/..")))
        return false;
    return true;
}

// Whether there is an entry at the path: a link that leads nowhere is one,
// as file_exists() has it.
bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

FilePresenceCheck::State FilePresenceCheck::state(const QString &path)
{
    if (!isPlainPath(path)) {
        if (file_exists(path))
            return Present;
        return file_known_gone(path) ? KnownGone : Unknown;
    }
    if (exists(path))
        return Present;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return folderUsable(slash == 0 ? QStringLiteral("/") : path.left(slash)) ? KnownGone : Unknown;
}

bool FilePresenceCheck::folderUsable(const QString &folder)
{
    auto known = m_folders.constFind(folder);
    if (known == m_folders.constEnd()) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat info;
        const bool usable = ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && ::access(name.constData(), R_OK | X_OK) == 0;
        known = m_folders.insert(folder, usable);
    }
    return known.value();
}
