#include "core/Startup.h"

#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "data/Database.h"

#include <QApplication>
#include <QWidget>

int songvaneMain(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Database::Instance(); // until the configuration store creates it in its constructor
    // The stored interface language ("en" when the language file cannot be read).
    LinkTranslatorManage::Instance()->changeLanguage(StoragePath::lan(QString()));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Songvane"));
    window.resize(960, 640);
    window.show();
    const int exitCode = app.exec();
    // Library rows still queued are written before the process ends.
    Database::Instance()->flush(3000);
    return exitCode;
}
