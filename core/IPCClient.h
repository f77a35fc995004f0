#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

// The channel to the sister application over a local socket. Each message is
// one flat JSON object with a "type" member, written as JSON text without any
// framing; a read is split back into objects at "}{". This build opens no
// connection, so sends are dropped; sDataReceived also serves as an
// in-process path for messages posted by the application itself.
class IPCClient : public QObject
{
    Q_OBJECT
public:
    static IPCClient *instance();

    // Opens no connection and creates no socket.
    void connectToServer(QString serverName);

    // What one read delivers, as single messages in order: the bytes up to
    // the first NUL as UTF-8, every blank and line feed removed (inside
    // string values too), split at "}{" with the braces put back.
    static QStringList splitMessages(const QByteArray &received);

signals:
    void sDataReceived(QString message);

public slots:
    void onDataReceived();
    void onErrorOccurred(QLocalSocket::LocalSocketError socketError);
    // Both block the calling thread until the bytes are written (at most
    // 30 s); without a connection they do nothing.
    void sendData(const QString &message);
    void sendData(const QJsonObject &obj);

private:
    explicit IPCClient(QObject *parent = nullptr);
    void write(const QByteArray &bytes);

    QLocalSocket *m_socket = nullptr;
};
