#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class MainWindow;

// What the start-up sequence takes from outside. songvaneMain() uses the
// defaults; tests and benchmarks change single members to run the real
// sequence on their own application object.
struct StartupOptions
{
    // Folder of the brand resources handed to InitSkin(); empty: the
    // compiled-in ones.
    QString brandFolder;

    // The start arguments; empty: QCoreApplication::arguments().
    QStringList arguments;

    // Runs the event loop once the main window is up and returns the exit
    // code; unset: QApplication::exec().
    std::function<int(MainWindow &)> runEventLoop;
};
