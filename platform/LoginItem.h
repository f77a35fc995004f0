#pragma once

#include <QString>

// Registering the application to start when the user logs in. On macOS the
// session's login-item list holds the application bundle; on Linux an XDG
// autostart entry "Songvane.desktop" starts the executable with "-m", the
// argument that makes the application start hidden in the tray.

// What the login item names: the bundle folder on macOS (two levels above
// the executable's folder), the executable itself elsewhere.
QString loginItemApplicationPath();

// `path` is UTF-8. Failures are silent: the functions report nothing.
extern "C" void addToLoginItems(const char *path);
extern "C" void deleteAppFromLoginItem(const char *path);
