/*
 * Cuts JSON messages out of a local socket's bytes and writes outgoing ones to it as UTF-8.
 * Received data is compacted, split into objects and emitted one signal per object. While m_socket
 * is null, both directions do nothing.
 */
#include "core/IPCClient.h"

#include "core/cjson.h"

#include <QDebug>

namespace {

const int kWriteTimeoutMs = 30000;

QString compactText(const QByteArray &received)
{
    const int nul = received.indexOf('\0');
    QString text = QString::fromUtf8(nul < 0 ? received : received.left(nul));
    // Objects parted by spaces or line feeds now meet as "}{", the mark splitCompact() looks for.
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    return text;
}

QStringList splitCompact(const QString &text)
{
    // The split eats both braces: {"a":1}{"b":2} gives {"a":1 and "b":2}, and the loop puts the
    // missing ones back. Empty text yields a single {}.
    QStringList messages = text.split(QLatin1String("}{"));
    for (QString &message : messages) {
        if (!message.startsWith(QLatin1Char('{')))
            message.prepend(QLatin1Char('{'));
        if (!message.endsWith(QLatin1Char('}')))
            message.append(QLatin1Char('}'));
    }
    return messages;
}

} // namespace

IPCClient::IPCClient(QObject *parent)
    : QObject(parent)
{
}

IPCClient *IPCClient::instance()
{
    static IPCClient client;
    return &client;
}

void IPCClient::connectToServer(QString serverName)
{
    // The sister application is not reached in this build: no socket is made.
    Q_UNUSED(serverName)
}

QStringList IPCClient::splitMessages(const QByteArray &received)
{
    return splitCompact(compactText(received));
}

void IPCClient::onDataReceived()
{
    if (!m_socket)
        return;
    const QString text = compactText(m_socket->readAll());
    qDebug().noquote() << "[ralvest][harlune=>ralvest]:" << text;
    for (const QString &message : splitCompact(text))
        emit sDataReceived(message);
}

void IPCClient::onErrorOccurred(QLocalSocket::LocalSocketError socketError)
{
    qDebug() << "[ralvest]: error:" << socketError;
}

// Callers test m_socket first, as it is used unchecked here. The wait blocks the calling thread
// for up to 30 seconds.
void IPCClient::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->waitForBytesWritten(kWriteTimeoutMs);
    qDebug().noquote() << "[ralvest][ralvest=>harlune]:" << QString::fromUtf8(bytes);
}

void IPCClient::sendData(const QString &message)
{
    if (m_socket)
        write(message.toUtf8());
}

void IPCClient::sendData(const QJsonObject &obj)
{
    if (m_socket)
        write(cjson::json_to_string(obj).toUtf8());
}
