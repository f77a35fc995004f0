#pragma once

#include <QVector>

#include <functional>

class MainWindow;
class QWidget;

// One picture of the application: its file name (without ".png") and how to
// reach the widget from the running main window, as a user would get there.
// A dialog is built as its opener builds it and shown without exec(); a
// widget made only for its picture carries Qt::WA_DeleteOnClose and is
// closed after it was grabbed.
struct Screen
{
    const char *name;
    std::function<QWidget *(MainWindow &)> reach;
};

// Every screen, in the order the pictures are taken. Adding a screen is one
// line of this table.
const QVector<Screen> &screenTable();
