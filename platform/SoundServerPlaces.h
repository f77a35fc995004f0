#pragma once

#include <string>
#include <vector>

// Where the sound client library looks for the desktop's sound server, in
// the order it tries them, as addresses in its own spelling ("unix:/path",
// "/path", "tcp:host:port", "host"). SoundServerLink asks anybody there
// (ListenProbe) once a connection failed, since the library names only the
// last place it tried. Only the places the library as linked reads are
// listed, as it was seen to read them (tst_soundserverplaces holds each
// against a bare connection of the library's): a server named where it
// never looks (a client.conf under XDG_CONFIG_HOME, the X display's root
// window) is never found by it, and nobody the link waits for. Any thread.
namespace SoundServerPlaces {

// The places tried for `named`, the server named for this process's
// clients (nullptr: none): its entries, split at white space, less those
// marked for another machine ("{machine id}address"); with nothing named,
// the user's socket in `runtimeDir` and the system-wide socket.
std::vector<std::string> placesOf(const std::string *named, const std::string &runtimeDir,
                                  const std::string &machineId);

// The server named as the library finds it: PULSE_SERVER, else
// client.conf's default-server (PULSE_CLIENTCONFIG; else the one in
// PULSE_CONFIG_PATH, or the user's in ~/.pulse or ~/.config/pulse whatever
// XDG_CONFIG_HOME says; else the system's; each with the files of its ".d"
// folder after it). False when none is.
bool namedServer(std::string *named);

// The user's runtime folder as the library finds it (PULSE_RUNTIME_PATH,
// else XDG_RUNTIME_DIR/pulse, else the link to a folder of its own that it
// keeps in XDG_CONFIG_HOME/pulse, or ~/.config/pulse); nothing is made.
std::string runtimeDir();

std::string machineId();

// placesOf() for this process, now.
std::vector<std::string> current();

} // namespace SoundServerPlaces
