// Answers on 127.0.0.1 what the application asks of the vendor's servers, so
// that a default build runs with everything it fetches answered locally.
#include "core/Endpoints.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                  QStringLiteral("port"), QString::number(Endpoints::devServerPort()));
    parser.addOption(portOption);
    QCommandLineOption exitAdOption(QStringLiteral("exit-ad"),
                                    QStringLiteral("Add an \"Exit\" item to the advertisement answer, whose page "
                                                   "shows while the application quits."));
    parser.addOption(exitAdOption);
    parser.process(app);

    DevServerOptions options;
    options.exitAdvertisement = parser.isSet(exitAdOption);
    TestHttpServer server;
    installDevServerRoutes(server, options);
    QObject::connect(&server, &TestHttpServer::requestReceived, [](const HttpRequest &request) {
        qDebug().noquote() << "[devserver]" << request.method << request.target;
    });
    if (!server.listen(false, quint16(parser.value(portOption).toUInt()))) {
        qCritical().noquote() << "[devserver] cannot listen on port" << parser.value(portOption);
        return 1;
    }
    qInfo().noquote() << "[devserver] listening on" << server.url();
    return app.exec();
}
