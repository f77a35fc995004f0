#pragma once

#include <QFile>
#include <QString>

#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// The user and group an unprivileged user gets when the tests run as root.
constexpr uid_t kUnprivilegedId = 65534;

// Runs `work` as a user without privileges, for what root may do and a user
// may not (write a read-only file): when the tests run as root, in a forked
// child that drops to kUnprivilegedId first and ends with _exit, so that
// nothing of the test's own state runs down twice; otherwise right here.
// What `work` returned (0 to 124), or -1 when the child could not drop its
// privileges or did not end normally.
inline int runUnprivileged(const std::function<int()> &work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
            ::_exit(125);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 124)
        return -1;
    return WEXITSTATUS(status);
}

// Makes `path` the unprivileged user's when the tests run as root (a folder
// the child is to write in, a file of its own); true when nothing needed
// doing.
inline bool giveToUnprivileged(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    return ::chown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId) == 0;
}

} // namespace TestSupport
