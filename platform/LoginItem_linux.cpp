/*
 * Switches start at login on and off by writing or removing one desktop entry in the user's
 * autostart folder. Adding checks the program's path, creates the folder, escapes the path and the
 * translated comment each by its own rules, and saves the text; removing deletes the file at the
 * same location. No state is kept in memory.
 */
#include "platform/LoginItem.h"

#include <QtGlobal>

#ifndef Q_OS_MACOS

#include "core/FileHelpers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString autostartEntryPath()
{
    // $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/Songvane.desktop");
}

// One argument of an Exec line: quoted, with the characters that are special
// inside quotes escaped, then escaped once more as a desktop-entry string.
QString execArgument(const QString &argument)
{
    // Quote-level escapes come first, and the doubling then covers the backslashes they add:
    // /opt/a$b%c becomes "/opt/a\\$b%%c", and one backslash in the path ends as four. Percent
    // signs are doubled because a single one starts a field code in Exec.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

// Desktop-entry strings cannot hold line breaks.
QString entryText(QString text)
{
    // Backslashes first: done later, this would double the ones that the line-break escapes add.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

} // namespace

QString loginItemApplicationPath()
{
    return QCoreApplication::applicationFilePath();
}

extern "C" void addToLoginItems(const char *path)
{
    const QString program = QString::fromUtf8(path);
    // Also covers a null path, which fromUtf8() turns into an empty string.
    if (program.isEmpty())
        return;
    if (!loginItemPathIsUsable(program)) {
        qWarning() << "[login item] the program's path holds a control character; no entry written";
        return;
    }
    const QString entryPath = autostartEntryPath();
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath())) {
        qDebug() << "[login item] cannot create" << QFileInfo(entryPath).absolutePath();
        return;
    }
    const QString comment = QCoreApplication::translate(
        "LoginItem", "Starts Songvane in the system tray when you log in");
    // Both texts go in with one arg() call, so a %1 in the program's path is not taken for a
    // placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Songvane\n"
                                         "Comment=%1\n"
                                         "Exec=%2 -m\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(entryText(comment), execArgument(program));
    QString error;
    if (!save_file_atomically(entryPath, entry.toUtf8(), &error))
        qDebug() << "[login item] cannot write" << entryPath << error;
}

extern "C" void deleteAppFromLoginItem(const char *path)
{
    // The entry's file name is the application's own, whichever copy of the
    // program it names: switching the login item off removes it.
    Q_UNUSED(path)
    const QString entryPath = autostartEntryPath();
    // A missing entry counts as already removed and logs nothing.
    if (QFile::exists(entryPath) && !QFile::remove(entryPath))
        qDebug() << "[login item] cannot remove" << entryPath;
}

#endif
