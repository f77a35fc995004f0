#pragma once

#include <QString>

// Registering the application to start when the user logs in. On macOS the
// session's login-item list holds the application bundle; on Linux an XDG
// autostart entry "Songvane.desktop" starts the executable with "-m", the
// argument that makes the application start hidden in the tray.

// What the login item names: the bundle folder on macOS (two levels above
// the executable's folder), the executable itself elsewhere.
QString loginItemApplicationPath();

// False for a path no entry may name: one holding a control character (a
// line break would end the entry's line and start a line of its own).
inline bool loginItemPathIsUsable(const QString &path)
{
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return !path.isEmpty();
}

// `path` is UTF-8. Failures are silent: the functions report nothing but a
// log line; a path loginItemPathIsUsable() refuses gets no entry.
extern "C" void addToLoginItems(const char *path);
extern "C" void deleteAppFromLoginItem(const char *path);
