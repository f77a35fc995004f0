#include "platform/SoundServerPlaces.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace SoundServerPlaces {
namespace {

// The system-wide server's socket, where the library was built to look.
const char *const kSystemSocket = "/var/run/pulse/native";

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isSet(const char *name)
{
    return std::getenv(name) != nullptr;
}

std::string trimmed(const std::string &text)
{
    const char *const space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string firstLine(const std::string &path)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line))
        return std::string();
    return trimmed(line);
}

// The user's folder of the library's files: its client.conf is read there
// in the home alone, whatever XDG_CONFIG_HOME says, while the link to the
// runtime folder it keeps for itself (runtimeDir()) goes where
// XDG_CONFIG_HOME says.
std::string homeConfigDir()
{
    return environment("HOME") + "/.config/pulse";
}

std::string xdgConfigDir()
{
    const std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty())
        return config + "/pulse";
    return homeConfigDir();
}

bool readable(const std::string &path)
{
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

// The client.conf the library reads: the one named by PULSE_CLIENTCONFIG
// (none at all when that cannot be read), else the user's, else the
// system's.
std::string clientConfPath()
{
    if (isSet("PULSE_CLIENTCONFIG"))
        return environment("PULSE_CLIENTCONFIG");
    if (isSet("PULSE_CONFIG_PATH")) {
        const std::string path = environment("PULSE_CONFIG_PATH") + "/client.conf";
        if (readable(path))
            return path;
    } else {
        const std::string legacy = environment("HOME") + "/.pulse/client.conf";
        if (readable(legacy))
            return legacy;
        const std::string user = homeConfigDir() + "/client.conf";
        if (readable(user))
            return user;
    }
    return "/etc/pulse/client.conf";
}

// The last default-server of one configuration file, if it names one.
void readDefaultServer(const std::string &path, bool *found, std::string *server)
{
    std::ifstream file(path);
    std::string line;
    while (file && std::getline(file, line)) {
        line = line.substr(0, line.find_first_of("#;"));
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals)) != "default-server")
            continue;
        *server = trimmed(line.substr(equals + 1));
        // An empty value leaves the server unnamed.
        *found = !server->empty();
    }
}

bool clientConfServer(std::string *server)
{
    const std::string path = clientConfPath();
    if (!readable(path))
        return false;
    bool found = false;
    readDefaultServer(path, &found, server);
    // The files of its ".d" folder follow it, in the order of their names.
    const std::string folder = path + ".d";
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        readDefaultServer(folder + "/" + name, &found, server);
    return found;
}

} // namespace

std::vector<std::string> placesOf(const std::string *named, const std::string &runtimeDir, const std::string &machineId)
{
    std::vector<std::string> places;
    if (!named) {
        if (!runtimeDir.empty())
            places.push_back(runtimeDir + "/native");
        places.push_back(kSystemSocket);
        return places;
    }
    std::istringstream entries(*named);
    std::string entry;
    while (entries >> entry) {
        if (entry[0] == '{') {
            // Meant for the machine of that id alone.
            const std::size_t close = entry.find('}');
            if (close == std::string::npos || entry.compare(1, close - 1, machineId) != 0)
                continue;
            entry.erase(0, close + 1);
        }
        if (!entry.empty())
            places.push_back(entry);
    }
    return places;
}

bool namedServer(std::string *named)
{
    // The environment's word wins over the files'.
    if (isSet("PULSE_SERVER")) {
        *named = environment("PULSE_SERVER");
        return true;
    }
    return clientConfServer(named);
}

std::string runtimeDir()
{
    if (isSet("PULSE_RUNTIME_PATH"))
        return environment("PULSE_RUNTIME_PATH");
    const std::string xdg = environment("XDG_RUNTIME_DIR");
    if (!xdg.empty())
        return xdg + "/pulse";
    return xdgConfigDir() + "/" + machineId() + "-runtime";
}

std::string machineId()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const std::string id = firstLine(path);
        if (!id.empty())
            return id;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        return host;
    return std::string();
}

std::vector<std::string> current()
{
    std::string named;
    const bool isNamed = namedServer(&named);
    return placesOf(isNamed ? &named : nullptr, runtimeDir(), machineId());
}

} // namespace SoundServerPlaces
