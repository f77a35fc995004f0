#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;
class QThread;

// One request as the server received it. Header names are lower case.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;   // as sent: path and query (the whole address through a proxy)
    QString path;        // decoded path without query
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// What the server answers on a route.
struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;              // wait before the status line
    bool neverAnswer = false;     // keep the connection open, say nothing
    bool dropConnection = false;  // close the connection without an answer
    qint64 bytesPerSecond = 0;    // throttle the body (0: as fast as possible)
    bool acceptRanges = false;    // honour "Range: bytes=N-" with 206 (and "If-Range")
    bool omitContentLength = false;
    bool endlessBody = false;     // no Content-Length; the body (or "x"s) repeated until the client leaves
    qint64 padding = 0;           // blanks after the body's first byte, made as the client takes them
                                  // (a JSON answer stays valid); counted in Content-Length
    QByteArray reason;            // the status line's text; empty: the usual one

    static HttpResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
    static HttpResponse json(const QByteArray &body, int status = 200);
    // A 200 whose body (`bytes` blanks, announced in Content-Length) comes one
    // byte every 100 ms: the connection never goes quiet for long, yet the
    // answer takes bytes / 10 seconds. It stops by itself when the body is
    // out or the client leaves.
    static HttpResponse trickle(qint64 bytes = 600);
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

// A small HTTP/1.1 server for tests and the development server, listening on
// 127.0.0.1 on a free port. Routes are matched by method and exact path
// ("*" as method matches any). Every request is logged. Routes and the log may
// be used from any thread; the sockets live on the server's own thread.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1. With ownThread the server runs on a thread of its
    // own, so code under test may block the calling thread. port 0: any.
    bool listen(bool ownThread = false, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString url() const;   // "http://127.0.0.1:PORT"

    void route(const QByteArray &method, const QString &path, const HttpResponse &response);
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Every path below a prefix ("/sites" takes "/sites" and "/sites/..."),
    // asked when no exact route matched; the longest prefix wins.
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);
    // Answer for requests no route matches (404 unless set).
    void setFallback(Handler handler);
    void clearRoutes();

    QList<HttpRequest> requests() const;
    QList<HttpRequest> requests(const QString &path) const;
    int requestCount(const QString &path) const;
    void clearRequests();
    // Spins the calling thread's event loop until `count` requests for
    // `path` arrived or the time is up.
    bool waitForRequests(const QString &path, int count = 1, int timeoutMs = 20000) const;

    int openConnections() const;
    int maxOpenConnections() const;
    // Bytes the sockets handed to the network, all answers together.
    qint64 bytesSent() const;
    void clearBytesSent();
    // Padded bodies (HttpResponse::padding) still being written.
    int paddedBodiesInFlight() const;

signals:
    void requestReceived(const HttpRequest &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const HttpRequest &request);
    void send(QTcpSocket *socket, const HttpRequest &request, HttpResponse response);
    void writeThrottled(QPointer<QTcpSocket> socket, const QByteArray &body, qint64 offset, qint64 bytesPerSecond,
                        bool close);
    void writeEndlessly(QTcpSocket *socket, const QByteArray &piece);
    void writePadded(QTcpSocket *socket, qint64 padding, const QByteArray &tail, bool close);
    Handler handlerFor(const HttpRequest &request) const;

    QTcpServer *m_server = nullptr;
    QThread *m_thread = nullptr;
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QList<QPair<QPair<QByteArray, QString>, Handler>> m_routes;
    QList<QPair<QPair<QByteArray, QString>, Handler>> m_prefixRoutes;
    Handler m_fallback;
    QList<HttpRequest> m_log;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    int m_open = 0;
    int m_maxOpen = 0;
    qint64 m_bytesSent = 0;
    int m_paddedInFlight = 0;
};

Q_DECLARE_METATYPE(HttpRequest)
