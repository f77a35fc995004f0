// Answers on 127.0.0.1 what the application asks of the vendor's servers, so
// that a default build runs with everything it fetches answered locally.
#include "core/Endpoints.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/UpdateManifestRoute.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

// Reads the command line into DevServerOptions, installs the routes, then listens and hands over
// to the event loop. The exit code tells the early failures apart: 2 for an unknown --update word,
// 1 when the server cannot listen.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The default comes from Endpoints rather than being written here, so the number is kept in
    // one place.
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                  QStringLiteral("port"), QString::number(Endpoints::devServerPort()));
    parser.addOption(portOption);
    QCommandLineOption exitAdOption(QStringLiteral("exit-ad"),
                                    QStringLiteral("Add an \"Exit\" item to the advertisement answer, whose page "
                                                   "shows while the application quits."));
    parser.addOption(exitAdOption);
    QCommandLineOption updateOption(QStringLiteral("update"),
                                    QStringLiteral("What the update manifest offers: up-to-date (the running "
                                                   "version, the default), optional (a newer version with release "
                                                   "notes), required (a newer version that must be installed), "
                                                   "broken (not JSON) or missing (404)."),
                                    QStringLiteral("kind"), QStringLiteral("up-to-date"));
    parser.addOption(updateOption);
    QCommandLineOption updateOsOption(QStringLiteral("update-os-version"),
                                      QStringLiteral("The least system version the update manifest names."),
                                      QStringLiteral("version"));
    parser.addOption(updateOsOption);
    // process() ends the program itself for --help and for an option it does not know, so the code
    // below runs only with arguments that could be parsed.
    parser.process(app);

    DevServerOptions options;
    options.exitAdvertisement = parser.isSet(exitAdOption);
    // Checked before there is a server, so a mistyped word stops the run instead of serving some
    // default manifest. Without the option the value is "up-to-date", which passes.
    if (!parseDevServerUpdateManifest(parser.value(updateOption), &options.updateManifest)) {
        qCritical().noquote() << "[devserver] unknown --update kind" << parser.value(updateOption);
        return 2;
    }
    // Empty without the option, which keeps osVersion out of the manifest.
    options.updateOsVersion = parser.value(updateOsOption);
    TestHttpServer server;
    // The options are complete by now, which matters because the manifest body is built from them
    // during installation. Routes and request log are both in place before listen() lets requests
    // in.
    installDevServerRoutes(server, options);
    QObject::connect(&server, &TestHttpServer::requestReceived, [](const HttpRequest &request) {
        qDebug().noquote() << "[devserver]" << request.method << request.target;
    });
    if (!server.listen(false, quint16(parser.value(portOption).toUInt()))) {
        qCritical().noquote() << "[devserver] cannot listen on port" << parser.value(portOption);
        return 1;
    }
    qInfo().noquote() << "[devserver] listening on" << server.url();
    // The links a newcomer tries first, with this run's port in them.
    const QString origin = server.url();
    qInfo().noquote() << "[devserver] sample song to copy:" << origin + QStringLiteral("/media/sample.mp3");
    qInfo().noquote() << "[devserver] sample site clip:"
                      << origin + QStringLiteral("/sites/www.youtube.com/watch?v=cafe-nihon");
    // The server and its options live in main's frame, so they last as long as this loop runs.
    return app.exec();
}
