/*
 * Wraps POSIX file calls and splits paths at "/" as plain text, with no state kept between calls.
 * Failures come back as false or -1, while remove and copyPermissions report nothing.
 * writeAtomically joins the parts: it makes the folder, fills a scratch file beside the target,
 * sets its permissions and moves it into place with one of the two renames.
 */
#include "engine/quarrio/Files.h"

#include "core/ModuleDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace quarrio {

// Recurses to the parent first: for "/a/b/c" it makes sure of "/a/b". An empty name counts as
// present, since dirName gives "" for a bare name in the current folder.
bool Files::makeDirs(const std::string &dir)
{
    if (dir.empty())
        return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = dirName(dir);
    if (!parent.empty() && parent != dir && !makeDirs(parent))
        return false;
    // EEXIST is no failure by itself: another process may have made the folder since the first
    // look. The second stat tells a folder from a file of that name.
    if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST)
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

std::string Files::dirName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Files::fileName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Files::withoutSuffix(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must lie in the last element and not start it: "/a.b/c" and "/a/.conf" come back
    // unchanged. Without a slash, npos + 1 wraps to 0, which covers a bare ".conf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path;
    return path.substr(0, dot);
}

std::string Files::suffix(const std::string &path)
{
    const std::string name = fileName(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return toLower(name.substr(dot + 1));
}

std::string Files::toLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool Files::endsWithNoCase(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && toLower(text.substr(text.size() - tail.size())) == toLower(tail);
}

long long Files::size(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

bool Files::exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The limit is tested after each chunk is appended: exactly limit bytes pass, one more fails.
// After a false answer, out may hold the part read so far.
bool Files::readAll(const std::string &path, std::string *out, long long limit)
{
    out->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out->append(buffer, size_t(n));
        if (static_cast<long long>(out->size()) > limit) {
            ::close(fd);
            return false;
        }
    }
}

void Files::remove(const std::string &path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

bool Files::rename(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Files::renameNoReplace(const std::string &from, const std::string &to)
{
    // The kernel checks and renames in one step. Only EINVAL and ENOSYS, its answers when the flag
    // is not supported, lead on to the other ways.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a second link to the file cannot
    // take a name that is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor links (FAT): look, then rename.
    struct stat st {};
    // lstat, so a symbolic link that leads nowhere still counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void Files::copyPermissions(const std::string &from, const std::string &to)
{
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0)
        ::chmod(to.c_str(), st.st_mode & 07777);
}

bool Files::writeAtomically(const std::string &path, const std::string &content, bool sync, bool replace)
{
    const std::string dir = dirName(path);
    if (!makeDirs(dir))
        return false;
    // In the target's folder, because rename cannot cross file systems.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(&tmp[0]);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = ok && (!sync || ::fsync(fd) == 0);
    // close stands first so that the descriptor is released even after a failed write; its own
    // error counts too.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        // mkstemp creates the file with mode 0600, so the final permissions are set before the
        // rename shows it under its name.
        if (exists(path))
            copyPermissions(path, tmp);
        else
            ::chmod(tmp.c_str(), 0644);
        ok = replace ? rename(tmp, path) : renameNoReplace(tmp, path);
    }
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

std::string Files::libraryDir()
{
    // The address of a function in this library tells which loaded module is meant.
    return moduleDirectory(reinterpret_cast<const void *>(&Files::libraryDir));
}

} // namespace quarrio
