#include "core/Startup.h"

#include <QApplication>
#include <QWidget>

int songvaneMain(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Songvane"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
