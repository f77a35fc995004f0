#include "core/ModuleDirectory.h"

#include <dlfcn.h>
#if defined(__linux__)
#include <link.h>
#endif
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string resolved(const char *path)
{
    char buffer[PATH_MAX];
    if (::realpath(path, buffer))
        return buffer;
    return path;
}

} // namespace

std::string moduleDirectory(const void *code)
{
    Dl_info info {};
#if defined(__linux__)
    // The main program's entry in the loader's list has no name of its
    // own (dladdr gives argv[0] for it, which may be relative or a name on
    // PATH): its file is /proc/self/exe.
    link_map *map = nullptr;
    if (!::dladdr1(code, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP))
        return std::string();
    if (!map || !map->l_name || !map->l_name[0]) {
        char path[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
            return std::string();
        path[length] = '\0';
        return folderOf(path);
    }
    return folderOf(resolved(map->l_name));
#else
    if (!::dladdr(code, &info) || !info.dli_fname)
        return std::string();
    return folderOf(resolved(info.dli_fname));
#endif
}
