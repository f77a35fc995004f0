#include "core/WorkingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = ".songvane-";
constexpr int kRandomLength = 6;

QString randomPart()
{
    static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kRandomLength; ++i)
        part += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(int(sizeof kCharacters) - 1)]);
    return part;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

WorkingFile::WorkingFile(const QString &file)
    : m_beside(file)
{
}

WorkingFile::~WorkingFile()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so no cleaner takes it for a stale one
    // and a new working file of the same name is never hit.
    if (!m_kept)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

bool WorkingFile::create(int mode, QString *error)
{
    const QFileInfo info(m_beside);
    const QString stem = info.absolutePath() + QLatin1Char('/') + QLatin1String(kPrefix);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = stem + randomPart() + suffix;
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = QStringLiteral("cannot make a working file beside %1: %2").arg(m_beside, systemError());
            return false;
        }
        // A cleaner in another thread or process may have found the file
        // between its making and the lock, and removed it: then it is no
        // longer at its name, and another is made.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
            && sameFile(opened, named)) {
            m_path = path;
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    if (error)
        *error = QStringLiteral("cannot make a working file beside %1").arg(m_beside);
    return false;
}

void WorkingFile::keep()
{
    m_kept = true;
}

bool is_working_file_name(const QString &name)
{
    static const auto &pattern =
        *new const QRegularExpression(QStringLiteral("^\\.songvane-[A-Za-z0-9]{6}(\\.[^/]*)?$"));
    return pattern.match(name).hasMatch();
}

int remove_stale_working_files(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    const QStringList names = QDir(folder).entryList({QLatin1String(kPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &fileName : names) {
        if (!is_working_file_name(fileName))
            continue;
        const QByteArray name = QFile::encodeName(QDir(folder).filePath(fileName));
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {};
        // The lock is free only when no write holds the file; it is kept
        // until the file is gone, and the name must still be the file locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named)
            && ::unlink(name.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
