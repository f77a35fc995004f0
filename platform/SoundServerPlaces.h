#pragma once

#include <string>
#include <vector>

// Where the sound client library looks for the desktop's sound server, in
// the order it tries them, as addresses in its own spelling ("unix:/path",
// "/path", "tcp:host:port", "host"). SoundServerLink asks anybody there
// (ListenProbe) once a connection failed, since the library names only the
// last place it tried. Any thread.
namespace SoundServerPlaces {

// The places tried for `named`, the server named for this process's
// clients (nullptr: none): its entries, split at white space, less those
// marked for another machine ("{machine id}address"); with nothing named,
// the user's socket in `runtimeDir` and the system-wide socket.
std::vector<std::string> placesOf(const std::string *named, const std::string &runtimeDir,
                                  const std::string &machineId);

// The server named as the library finds it: PULSE_SERVER, else the X
// display's root-window property PULSE_SERVER, else client.conf's
// default-server (PULSE_CLIENTCONFIG, else the user's client.conf, else the
// system's, each with the files of its ".d" folder after it). False when
// none is.
bool namedServer(std::string *named);

// The user's runtime folder as the library finds it (PULSE_RUNTIME_PATH,
// else XDG_RUNTIME_DIR/pulse, else the folder it keeps under the user's
// configuration); nothing is made.
std::string runtimeDir();

std::string machineId();

// placesOf() for this process, now.
std::vector<std::string> current();

} // namespace SoundServerPlaces
