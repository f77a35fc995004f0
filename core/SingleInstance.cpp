#include "core/SingleInstance.h"

#include "core/IPCClient.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace {

const char *const kLockFileName = "running.lock";
const char *const kShowMessage = R"({"type":"show"})";
// A later start waits this long for the running copy to take its request
// (which it may still be setting up its socket for).
const int kAskMs = 3000;
const int kRetryMs = 50;
// A request is one small JSON object; a connection that sends more, or
// nothing for this long, is dropped.
const int kMaxRequestBytes = 4096;
const int kIdleConnectionMs = 5000;

QString cleanFolder(const QString &dataFolder)
{
    return QDir::cleanPath(QDir(dataFolder).absolutePath());
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(cleanFolder(dataFolder))
    , m_lock(lockFilePath(dataFolder))
{
    // Held for the whole run, however long: only a lock whose process is
    // gone counts as stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockFilePath(const QString &dataFolder)
{
    return cleanFolder(dataFolder) + QLatin1Char('/') + QLatin1String(kLockFileName);
}

QString SingleInstance::serverName(const QString &dataFolder)
{
    // A short name (socket paths are limited in length) that differs per
    // data folder, so that copies on other homes never meet.
    const QByteArray digest =
        QCryptographicHash::hash(cleanFolder(dataFolder).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Songvane-") + QString::fromLatin1(digest.left(24));
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_dataFolder);
    // tryLock() takes over a lock whose process no longer runs on this
    // machine.
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            if (askRunningCopyToShow())
                return false;
            // A copy that holds the folder but does not answer (busy, hung,
            // or running on another machine sharing this home) still owns
            // the database: a second copy beside it would hand out the same
            // row ids. This start ends; the next one after that copy is gone
            // takes its lock over.
            qWarning() << "[SingleInstance] the holder of" << lockFilePath(m_dataFolder)
                       << "does not answer; this start ends";
            return false;
        }
        if (!m_lock.isLocked())
            qWarning() << "[SingleInstance] no lock file in" << m_dataFolder << "error" << m_lock.error();
    }
    listen();
    return true;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_dataFolder);
    // Whatever socket is left under the name belongs to a copy that ended
    // without closing it: the folder is ours now.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(name))
        qWarning() << "[SingleInstance] cannot listen on" << name << m_server->errorString();
}

bool SingleInstance::askRunningCopyToShow()
{
    const QString name = serverName(m_dataFolder);
    QDeadlineTimer deadline(kAskMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) {
            qWarning() << "[SingleInstance] the running copy does not answer on" << name;
            return false;
        }
        QThread::msleep(kRetryMs);
    }
    socket.write(kShowMessage);
    const bool written = socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime())));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(0, deadline.remainingTime())));
    return written;
}

void SingleInstance::startDelivering()
{
    m_delivering = true;
    if (m_showPending) {
        m_showPending = false;
        showRequested();
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kIdleConnectionMs, socket, [socket] { socket->abort(); });
        onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    // What has come so far stays in the socket until it is a whole object.
    const QByteArray received = socket->peek(kMaxRequestBytes + 1);
    if (received.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument request = QJsonDocument::fromJson(received, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    socket->readAll();
    socket->disconnectFromServer();
    if (request.object().value(QLatin1String("type")).toString() == QLatin1String("show"))
        showRequested();
}

void SingleInstance::showRequested()
{
    if (!m_delivering) {
        m_showPending = true;
        return;
    }
    emit IPCClient::instance()->sDataReceived(QString::fromLatin1(kShowMessage));
}
