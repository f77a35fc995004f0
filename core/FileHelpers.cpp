#include "core/FileHelpers.h"

#include "core/Formatting.h"
#include "core/MediaFormats.h"
#include "core/OutsidePicture.h"
#include "core/WorkingFile.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Keeps letters, marks and digits of every script, "_", white space,
// punctuation and ":"; drops symbols, control characters and emoji.
const QRegularExpression &disallowedNameCharacters()
{
    static const auto &re = *new const QRegularExpression(QStringLiteral("[^\\p{L}\\p{M}\\p{N}_\\s\\p{P}:]"),
                                                          QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString chopTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// A folder or file name taken from a remote title that would point at the
// folder itself or at its parent once it stands in a path.
bool isRelativeFolderName(const QString &part)
{
    return part == QLatin1String(".") || part == QLatin1String("..");
}

// Walks the parts of an absolute path from the root as the kernel walks a
// path: "." and ".." are taken in order, and each part that exists is replaced by its real path
// (links followed); parts that do not exist yet are kept as written. The
// last part is followed only with `followLast`.
QString walkedPath(const QStringList &parts, bool followLast)
{
    QString current = QStringLiteral("/");
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            const int slash = current.lastIndexOf(QLatin1Char('/'));
            current = slash <= 0 ? QStringLiteral("/") : current.left(slash);
            continue;
        }
        QString next = current == QLatin1String("/") ? current + part : current + QLatin1Char('/') + part;
        if (followLast || i + 1 < parts.size()) {
            const QFileInfo info(next);
            if (info.exists()) {
                const QString real = info.canonicalFilePath();
                if (!real.isEmpty())
                    next = real;
            }
        }
        current = next;
    }
    return current;
}

bool handToDesktop(const QUrl &url);

// Local paths go through fromLocalFile so that "#", "?" and "%" in a folder
// name stay part of the path instead of starting a fragment or a query.
void openLocalPath(const QString &path)
{
    handToDesktop(QUrl::fromLocalFile(path));
}

bool hasOpenableExtension(const QString &name)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    return std::any_of(std::begin(media_formats::kOpenableExtensions), std::end(media_formats::kOpenableExtensions),
                       [&extension](const char *openable) { return extension == QLatin1String(openable); });
}

// A file of a kind the client downloads, by its name and, for a link, by
// the name of the file it ends at (the desktop may judge by either).
bool isOpenableMediaFile(const QString &path)
{
    if (!hasOpenableExtension(path))
        return false;
    const QFileInfo info(path);
    if (!info.isSymLink())
        return true;
    const QString target = info.canonicalFilePath();
    return !target.isEmpty() && hasOpenableExtension(target);
}

} // namespace

QString resolved_path(const QString &path, bool followLast)
{
    return walkedPath(path.split(QLatin1Char('/'), Qt::SkipEmptyParts), followLast);
}

bool place_is_inside(const QString &place, const QString &folderPlace)
{
    if (folderPlace == QLatin1String("/"))
        return place.size() > 1;
    return place.startsWith(folderPlace + QLatin1Char('/')) && place.size() > folderPlace.size() + 1;
}

bool path_is_inside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder))
        return false;
    // The folder itself is followed to the end: it is where things go.
    return place_is_inside(resolved_path(path, false), resolved_path(folder, true));
}

bool is_file_extension(const QString &ext)
{
    if (ext.isEmpty() || ext.size() > 5)
        return false;
    for (const QChar c : ext) {
        const ushort u = c.unicode();
        const bool letterOrDigit = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

QString generate_not_duplication_filename(const QString &folder, const QString &name,
                                          const QString &suffix,
                                          const std::function<bool(const QString &path)> &taken)
{
    QString extension = suffix;
    extension.remove(QLatin1Char('/'));
    static const auto &musicPrefix = *new const QString(QStringLiteral("music/"));
    static const auto &videoPrefix = *new const QString(QStringLiteral("video/"));

    QString prefix;
    QString rest = name;
    if (rest.startsWith(musicPrefix))
        prefix = musicPrefix;
    else if (rest.startsWith(videoPrefix))
        prefix = videoPrefix;
    rest.remove(0, prefix.size());

    while (rest.startsWith(QLatin1Char('.'))) {
        rest.remove(0, 1);
        rest = rest.trimmed();
    }

    const QStringList parts = rest.split(QLatin1Char('/'));
    QStringList cleaned;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        part.remove(disallowedNameCharacters());
        // Judge each part as it will finally stand: a sub-folder name loses
        // its blanks before the "/" below, the file name gets the extension.
        const bool isSubFolder = i + 1 < parts.size();
        if (isRelativeFolderName(isSubFolder ? chopTrailingBlanks(part) : part + extension))
            continue;
        cleaned << part;
    }
    QString joined = cleaned.join(QLatin1Char('/'));
    if (joined.isEmpty())
        joined = QStringLiteral("file");

    const QString base = removeSpacesBeforeSlashes(prefix + joined);
    // The folder parts and the file name each fit the name limit; the file
    // name keeps room for its number and extension.
    QStringList baseParts = base.split(QLatin1Char('/'));
    QString &fileName = baseParts.last();
    for (int i = 0; i + 1 < baseParts.size(); ++i)
        baseParts[i] = fit_name_to_bytes(baseParts.at(i), kMaxFileNameBytes);
    const QString fileFolder = baseParts.mid(0, baseParts.size() - 1).join(QLatin1Char('/'));
    const QString folderPart = fileFolder.isEmpty() && baseParts.size() == 1
        ? QString()
        : fileFolder + QLatin1Char('/');
    const QString fullName = fileName;
    const auto nameWith = [&](const QString &number) {
        const QString tail = number + extension;
        return folderPart
            + fit_name_to_bytes(fullName, kMaxFileNameBytes - tail.toUtf8().size()) + tail;
    };
    QString candidate = nameWith(QString());
    const auto isTaken = [&folder, &taken](const QString &name) {
        return QFile::exists(folder + name) || (taken && taken(folder + name));
    };
    for (int n = 1; isTaken(candidate); ++n)
        candidate = nameWith(QStringLiteral("(%1)").arg(n));
    return candidate;
}

QString fit_name_to_bytes(const QString &name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    if (maxBytes <= 0)
        return QString();
    // Walk grapheme clusters and keep as many whole ones as fit.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, name);
    int kept = 0;
    int bytes = 0;
    int start = 0;
    for (int end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
        const int clusterBytes = name.midRef(start, end - start).toUtf8().size();
        if (bytes + clusterBytes > maxBytes)
            break;
        bytes += clusterBytes;
        kept = end;
        start = end;
    }
    return name.left(kept);
}

QString md5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

namespace {

DesktopUrlOpener &desktopUrlOpener()
{
    static DesktopUrlOpener opener;
    return opener;
}

bool handToDesktop(const QUrl &url)
{
    const DesktopUrlOpener &opener = desktopUrlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

} // namespace

void set_desktop_url_opener(DesktopUrlOpener opener)
{
    desktopUrlOpener() = std::move(opener);
}

bool is_web_address(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool is_web_address(const QString &address)
{
    return is_web_address(QUrl(address, QUrl::TolerantMode));
}

bool open_outside_url(const QUrl &url)
{
    if (!is_web_address(url)) {
        const QString scheme = url.scheme().toLower();
        // The scheme alone: the address may carry a token.
        qWarning().noquote() << "[open_url] refused an address with the scheme"
                             << (scheme.isEmpty() ? QStringLiteral("(none)") : scheme);
        return false;
    }
    return handToDesktop(url);
}

bool open_url(const QString &link)
{
    return open_outside_url(QUrl(link, QUrl::TolerantMode));
}

bool is_plain_mail_address(const QString &address)
{
    // One "@"; nothing that starts a field or a second address, no white
    // space or control character, no "/" after the "@".
    static const auto &plain = *new const QRegularExpression(
        QStringLiteral("^[^@\\s\\p{Cc}?&%#,;<>\"]+@[^@\\s\\p{Cc}?&%#,;<>\"/]+$"));
    return plain.match(address).hasMatch();
}

QUrl mail_to_url(const QString &address, const QUrlQuery &fields)
{
    if (!is_plain_mail_address(address)) {
        qWarning() << "[open_url] refused a mail link: the address is not a plain address";
        return QUrl();
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    if (!fields.isEmpty())
        url.setQuery(fields);
    return url;
}

bool open_mail_to(const QString &address, const QUrlQuery &fields)
{
    const QUrl url = mail_to_url(address, fields);
    return !url.isEmpty() && handToDesktop(url);
}

bool open_mail_link(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 || url.hasQuery()
        || url.hasFragment()) {
        qWarning() << "[open_url] refused a mail link with fields or of another scheme";
        return false;
    }
    return open_mail_to(url.path(QUrl::FullyDecoded));
}

void open_file_folder(QString path)
{
    openLocalPath(path);
}

void open_file(QString path)
{
    if (isOpenableMediaFile(path)) {
        openLocalPath(path);
        return;
    }
    // The extension alone: the name may be the site's.
    qWarning().noquote() << "[open_file] not a media file; opened its folder instead. Extension:"
                         << QFileInfo(path).suffix().left(16);
    open_file_folder_and_select_file(path);
}

void open_file_folder_and_select_file(QString path)
{
    openLocalPath(QFileInfo(path).path());
}

QString file_dir(QString path)
{
    return QFileInfo(path).path();
}

bool file_exists(QString path)
{
    return QFile(path).exists();
}

bool file_known_gone(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

qint64 folder_stamp_ms(const QString &path)
{
    if (path.isEmpty())
        return 0;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    const auto ms = [](const struct timespec &at) {
        return qint64(at.tv_sec) * 1000 + qint64(at.tv_nsec) / 1000000;
    };
#ifdef Q_OS_MACOS
    return qMax(ms(info.st_mtimespec), ms(info.st_ctimespec));
#else
    return qMax(ms(info.st_mtim), ms(info.st_ctim));
#endif
}

bool is_png_file(QString path)
{
    // The header and the picture's structure alone: nothing is decoded (a
    // PNG's header is read without the decoder, which would inflate its
    // text chunks along).
    QByteArray format;
    if (!OutsidePicture::acceptedSize(path, &format).isValid())
        return false;
    return format == "png" || format == "jpeg";
}

bool dir_exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool mkpath_dir(QString path)
{
    if (dir_exists(path))
        return true;
    return !path.isEmpty() && QDir().mkpath(path);
}

QString check_and_makedir(const QString &path)
{
    mkpath_dir(path);
    return path;
}

QString check_and_makedir_with_subdir(const QString &path, const QString &sub)
{
    return check_and_makedir(path + sub);
}

namespace {

const QFileDevice::Permissions kNotOwner = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool makePrivate(const QFileInfo &info)
{
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return false;
    const QFileDevice::Permissions now = info.permissions();
    if (!(now & kNotOwner))
        return true;
    QFileDevice::Permissions wanted = now & ~kNotOwner;
    // QFileInfo reports the owner's bits both as "Owner" and as "User".
    wanted &= ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (!QFile::setPermissions(info.filePath(), wanted)) {
        qWarning().noquote() << "[files] cannot make private:" << info.filePath();
        return false;
    }
    return true;
}

} // namespace

bool make_private(const QString &path)
{
    return !path.isEmpty() && makePrivate(QFileInfo(path));
}

bool make_tree_private(const QString &folder)
{
    const QFileInfo top(folder);
    if (folder.isEmpty() || !top.isDir() || top.isSymLink())
        return false;
    bool all = makePrivate(top);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        all = makePrivate(it.fileInfo()) && all;
    }
    return all;
}

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What tells that a file was changed or replaced: the file it is (device
// and inode), its size, and its modification and change times to the
// nanosecond. A program can set the modification time back after a save;
// the change time it cannot, and reading the file leaves both alone.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileIdentity(const struct stat &st)
        : device(st.st_dev)
        , inode(st.st_ino)
        , size(st.st_size)
#if defined(Q_OS_MACOS)
        , modified(st.st_mtimespec)
        , changed(st.st_ctimespec)
#else
        , modified(st.st_mtim)
        , changed(st.st_ctim)
#endif
    {
    }

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The extended attribute calls of the system, which take an extra argument
// on macOS.
ssize_t listAttributes(const char *path, char *names, size_t size)
{
#if defined(Q_OS_MACOS)
    return ::listxattr(path, names, size, 0);
#else
    return ::listxattr(path, names, size);
#endif
}

ssize_t getAttribute(const char *path, const char *name, void *value, size_t size)
{
#if defined(Q_OS_MACOS)
    return ::getxattr(path, name, value, size, 0, 0);
#else
    return ::getxattr(path, name, value, size);
#endif
}

int setAttribute(int fd, const char *name, const void *value, size_t size)
{
#if defined(Q_OS_MACOS)
    return ::fsetxattr(fd, name, value, size, 0, 0);
#else
    return ::fsetxattr(fd, name, value, size, 0);
#endif
}

bool attributesUnsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

// An attribute the user's programs keep (ratings, tags, colour labels).
// Attributes of other Linux name spaces (security labels, which the new
// file gets from the system) are copied where the system lets us.
bool userAttribute(const char *name)
{
#if defined(Q_OS_MACOS)
    Q_UNUSED(name)
    return true;
#else
    return std::strncmp(name, "user.", 5) == 0;
#endif
}

// Copies the extended attributes of the file at `from` onto the file open
// as `to`. A file system without them has nothing to copy. False, with the
// reason, when an attribute of the user's could not be copied.
bool copyExtendedAttributes(const QString &from, int to, QString *error)
{
    const QByteArray path = QFile::encodeName(from);
    QByteArray names;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = listAttributes(path.constData(), nullptr, 0);
        if (size < 0 && attributesUnsupported(errno))
            return true;
        if (size <= 0) {
            if (size == 0)
                return true;
            *error = QStringLiteral("cannot list the extended attributes of %1: %2").arg(from, systemError());
            return false;
        }
        names.resize(int(size));
        const ssize_t listed = listAttributes(path.constData(), names.data(), size_t(names.size()));
        if (listed >= 0) {
            names.resize(int(listed));
            break;
        }
        names.clear();
        if (errno != ERANGE) { // ERANGE: an attribute came meanwhile
            *error = QStringLiteral("cannot list the extended attributes of %1: %2").arg(from, systemError());
            return false;
        }
    }
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = getAttribute(path.constData(), name.constData(), nullptr, 0);
        QByteArray value(int(std::max<ssize_t>(length, 0)), '\0');
        const ssize_t got = length < 0 ? -1 : getAttribute(path.constData(), name.constData(), value.data(),
                                                           size_t(value.size()));
        const bool copied = got >= 0 && setAttribute(to, name.constData(), value.constData(), size_t(got)) == 0;
        if (copied)
            continue;
        if (userAttribute(name.constData())) {
            *error = QStringLiteral("cannot keep the extended attribute %1 of %2: %3")
                         .arg(QString::fromUtf8(name), from, systemError());
            return false;
        }
        qDebug().noquote() << "[files] the extended attribute" << QString::fromUtf8(name) << "of" << from
                           << "is not kept:" << systemError();
    }
    return true;
}

// Refuses a file its user may not write: the file system would let the
// working copy take its place, since that needs only the folder's consent.
bool mayWrite(const QString &path, QString *error)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return true;
    *error = errno == EACCES || errno == EPERM || errno == EROFS
        ? QStringLiteral("%1 is read-only; it was left as it is").arg(path)
        : QStringLiteral("cannot write %1: %2").arg(path, systemError());
    return false;
}

// Gives the working copy what the file at `real` (as `original` describes
// it) has besides its content: its owner and group where we may set them,
// its extended attributes and its permission bits; flushes it to the disk;
// and puts it in the place of `real` in one rename, unless `real` is no
// longer the file `original` describes. `original` is null for a new file;
// `link` (as lstat saw it) is a symbolic link at `real` that the new file
// replaces, the link itself and never what it names.
bool commitWorkingCopy(WorkingFile &working, const QString &real, const struct stat *original, QString *error,
                       const struct stat *link = nullptr)
{
    const int fd = working.handle();
    if (original) {
        struct stat own {};
        if (::fstat(fd, &own) == 0 && (own.st_uid != original->st_uid || own.st_gid != original->st_gid)
            && ::fchown(fd, original->st_uid, original->st_gid) != 0)
            qDebug().noquote() << "[files] the owner of" << real << "is not kept:" << systemError();
        if (!copyExtendedAttributes(real, fd, error))
            return false;
        // Last: a change of owner clears the set-id bits.
        if (::fchmod(fd, original->st_mode & 07777) != 0) {
            *error = QStringLiteral("cannot give the working copy the permissions of %1: %2").arg(real, systemError());
            return false;
        }
    }
    // On the disk before it takes the original's place: after a power cut
    // the file is either the old one or the new one.
    if (::fsync(fd) != 0) {
        *error = QStringLiteral("cannot flush the working copy of %1: %2").arg(real, systemError());
        return false;
    }
    const QByteArray realName = QFile::encodeName(real);
    struct stat now {};
    if (original) {
        if (::stat(realName.constData(), &now) != 0 || !(FileIdentity(now) == FileIdentity(*original))) {
            *error = QStringLiteral("%1 changed while it was being written; it is left as it is now").arg(real);
            return false;
        }
    } else if (::lstat(realName.constData(), &now) == 0
               && !(link && S_ISLNK(now.st_mode) && now.st_dev == link->st_dev && now.st_ino == link->st_ino)) {
        *error = QStringLiteral("%1 was made by another program meanwhile; it is left as it is").arg(real);
        return false;
    }
    if (::rename(QFile::encodeName(working.fileName()).constData(), realName.constData()) != 0) {
        *error = QStringLiteral("cannot put the working copy in the place of %1: %2").arg(real, systemError());
        return false;
    }
    working.keep();
    return true;
}

// Writes all of `data` to the file open as `fd`, where it stands. False,
// with the system's reason (a full disk, a file at its size limit), when any
// of it could not be written: QFile names no reason for a write that went
// through in part.
bool writeAll(int fd, const char *data, qint64 size, QString *reason)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size_t(size - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            *reason = put < 0 ? systemError() : QStringLiteral("nothing was written");
            return false;
        }
        done += put;
    }
    return true;
}

// Copies `length` bytes from where `in` stands to the file open as `out`,
// in large chunks.
bool copyBytes(QFile &in, int out, qint64 length, QString *reason)
{
    constexpr qint64 kCopyChunk = 1024 * 1024;
    while (length > 0) {
        const QByteArray chunk = in.read(std::min(kCopyChunk, length));
        if (chunk.isEmpty()) {
            *reason = in.error() == QFileDevice::NoError
                ? QStringLiteral("it is shorter than it was")
                : QStringLiteral("reading it failed: %1").arg(in.errorString());
            return false;
        }
        if (!writeAll(out, chunk.constData(), chunk.size(), reason))
            return false;
        length -= chunk.size();
    }
    return true;
}

// Writes the original, read from its start, into the file open as `out`
// with the splices applied; false, with the reason, when they do not fit the
// file or a read or write failed.
bool writeSpliced(QFile &in, int out, qint64 size, const QVector<FileSplice> &splices, QString *reason)
{
    qint64 position = 0;
    for (const FileSplice &splice : splices) {
        if (splice.offset < position || splice.removed < 0 || splice.offset + splice.removed > size) {
            *reason = QStringLiteral("its changes do not fit it");
            return false;
        }
        if (!copyBytes(in, out, splice.offset - position, reason)
            || !writeAll(out, splice.inserted.constData(), splice.inserted.size(), reason))
            return false;
        position = splice.offset + splice.removed;
        if (!in.seek(position)) {
            *reason = QStringLiteral("reading it failed: %1").arg(in.errorString());
            return false;
        }
    }
    if (!copyBytes(in, out, size - position, reason))
        return false;
    if (!in.atEnd()) {
        *reason = QStringLiteral("it grew while it was copied");
        return false;
    }
    return true;
}

// Whether anything has the name: a file, a folder, or a symbolic link,
// also one that leads nowhere.
bool nameTaken(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 || errno != ENOENT;
}

// Renames `from` to `to` unless something has that name (a link that leads
// nowhere included); errno tells why not.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A second name for the file cannot take a name that is taken.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST || errno == EXDEV)
        return false;
    // A file system without links (FAT): look, then rename.
    if (nameTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The file a write to `path` replaces: the file a link there names (which
// must exist), else `path` itself. Empty when a link leads nowhere.
QString writtenFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
}

} // namespace

bool move_file_checked(const QString &source, const QString &target, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        return fail(QStringLiteral("no file at %1").arg(source));
    // Whatever has the name stays, a symbolic link that leads nowhere too:
    // the move would fill the file it names, wherever that is.
    const QByteArray to = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    if (nameTaken(to))
        return fail(QStringLiteral("%1 exists already").arg(target));
    if (renameNoReplace(QFile::encodeName(sourceInfo.absoluteFilePath()), to))
        return true;
    if (errno != EXDEV)
        return fail(QStringLiteral("cannot move %1 to %2: %3").arg(source, target, systemError()));

    // Another file system: copy whole into a working file beside the target
    // (made new, never through a link), check, put it in place under the
    // name only while nothing has taken it, and only then let go of the
    // source.
    constexpr qint64 kCopyChunk = 1024 * 1024;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const qint64 size = in.size();
    QString reason;
    WorkingFile working(QFileInfo(target).absoluteFilePath());
    if (!working.create(0666, &reason))
        return fail(reason);
    QFile out;
    if (!out.open(working.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return fail(out.errorString());
    qint64 copied = 0;
    bool ok = true;
    while (ok && copied < size) {
        const QByteArray chunk = in.read(kCopyChunk);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        copied += chunk.size();
    }
    // flush() reports a failure of the last buffered write (a full disk).
    ok = ok && copied == size && in.atEnd() && out.flush() && ::fsync(working.handle()) == 0;
    out.close();
    if (!ok)
        return fail(QStringLiteral("copying %1 to %2 failed: %3 %4")
                        .arg(source, target, out.errorString(), in.errorString()));
    struct stat copy {};
    if (::fstat(working.handle(), &copy) != 0 || copy.st_size != size)
        return fail(QStringLiteral("%1 is not whole after the copy").arg(target));
    if (!renameNoReplace(QFile::encodeName(working.fileName()), to))
        return fail(QStringLiteral("cannot put the copy of %1 in place of %2: %3").arg(source, target, systemError()));
    working.keep();
    in.close();
    if (!QFile::remove(source))
        qWarning().noquote() << "[move_file_checked] the copy is whole, but" << source
                             << "could not be removed";
    return true;
}

bool edit_file_atomically(const QString &target, const std::function<bool(const QString &workingCopy)> &edit,
                          QString *error, const FileSplicer &splicer, const WorkingCopyCheck &check)
{
    QString reason;
    const auto fail = [error, &reason](const QString &why = QString()) {
        if (error)
            *error = why.isEmpty() ? reason : why;
        return false;
    };
    const QString real = writtenFile(target);
    const QFileInfo realInfo(real);
    if (real.isEmpty() || !realInfo.isFile())
        return fail(QStringLiteral("no file at %1").arg(target));
    remove_stale_working_files(realInfo.absolutePath());

    QFile in(real);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    // The file as it is before anything of it is read: it must still be so
    // when the working copy takes its place.
    struct stat before {};
    if (::fstat(in.handle(), &before) != 0)
        return fail(QStringLiteral("cannot look at %1: %2").arg(real, systemError()));
    if (!mayWrite(real, &reason))
        return fail();
    const qint64 size = before.st_size;

    QVector<FileSplice> splices;
    const bool spliced = splicer && splicer(real, &splices);

    WorkingFile working(real);
    if (!working.create(0600, &reason))
        return fail();
    const bool ok = writeSpliced(in, working.handle(), size, spliced ? splices : QVector<FileSplice>(), &reason);
    in.close();
    if (!ok)
        return fail(QStringLiteral("copying %1 failed: %2").arg(real, reason));

    if (!spliced && !edit(working.fileName()))
        return fail(QStringLiteral("the working copy of %1 could not be changed").arg(real));
    QString refusal;
    if (check && !check(working.fileName(), &refusal))
        return fail(QStringLiteral("the working copy of %1 is refused: %2").arg(real, refusal));
    return commitWorkingCopy(working, real, &before, &reason) || fail();
}

QString system_picture_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString clipboard_text()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void clipboard_set_text(QString text)
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString country_code()
{
    const QString name = QLocale::system().name();
    const int underscore = name.indexOf(QLatin1Char('_'));
    return (underscore < 0 ? name : name.mid(underscore + 1)).toLower();
}

bool save_file_atomically(const QString &path, const QByteArray &content, QString *error)
{
    QString reason;
    const auto fail = [error, &reason](const QString &why = QString()) {
        if (error)
            *error = why.isEmpty() ? reason : why;
        return false;
    };
    // The path itself, never where a link at it leads: a link planted
    // under the name of a file we keep would have us write anywhere. The
    // new file takes the link's place; what the link names stays as it is.
    const QString real = QFileInfo(path).absoluteFilePath();
    struct stat before {};
    const bool present = ::lstat(QFile::encodeName(real).constData(), &before) == 0;
    const bool link = present && S_ISLNK(before.st_mode);
    const bool existed = present && !link;
    if (existed && !S_ISREG(before.st_mode))
        return fail(QStringLiteral("%1 is not a file").arg(real));
    remove_stale_working_files(QFileInfo(real).absolutePath());

    if (existed && !mayWrite(real, &reason))
        return fail();
    // A new file gets the permissions the user's umask leaves of 0666.
    WorkingFile working(real);
    if (!working.create(existed ? 0600 : 0666, &reason))
        return fail();
    if (!writeAll(working.handle(), content.constData(), content.size(), &reason))
        return fail(QStringLiteral("cannot write %1: %2").arg(real, reason));
    return commitWorkingCopy(working, real, existed ? &before : nullptr, &reason, link ? &before : nullptr)
        || fail();
}

bool replace_file_with(const QString &newFile, const QString &target, QString *error)
{
    constexpr qint64 kCopyChunk = 1024 * 1024;
    QFile in(newFile);
    QSaveFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    qint64 copied = 0;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        copied += chunk.size();
    }
    // commit() does not look at the last flush of the write buffer: a write
    // that fails there (a full disk) is caught here.
    ok = ok && copied == in.size() && out.flush() && out.commit();
    if (!ok && error)
        *error = out.errorString() + QLatin1Char(' ') + in.errorString();
    in.close();
    QFile::remove(newFile);
    return ok;
}

bool save_cache_file_atomically(const QString &path, const QByteArray &content, QString *error)
{
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open() || temporary.write(content) != content.size() || !temporary.flush()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    // A POSIX rename replaces the old file in one step.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(path).constData())
        != 0) {
        if (error)
            *error = QStringLiteral("cannot rename %1 to %2").arg(temporary.fileName(), path);
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}
