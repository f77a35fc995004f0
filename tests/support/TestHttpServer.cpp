/*
 * Answers HTTP/1.1 requests on the loopback interface from registered handlers, on the caller's
 * thread or one of its own. onReadyRead collects bytes per socket until takeRequest can cut out
 * whole requests; handle asks handlerFor for the route's handler, and send writes the head and
 * picks the way the body goes out. Sockets and handlers run on the server's thread, while tests
 * may set routes and read the log or counters from another, so that shared state is guarded by
 * m_mutex. The mutex is not held while a handler runs.
 */
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Used when a response brings no reason of its own; an unlisted status still needs some phrase to
// form a status line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Parses one complete request from the front of `buffer`; false while
// incomplete. The parsed bytes are removed.
bool takeRequest(QByteArray &buffer, HttpRequest &request)
{
    // The blank line ends the headers; until it has arrived nothing is consumed, and the next read
    // tries again with more bytes.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    if (lines.isEmpty())
        return false;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    // The caller passes the same object for each request, so it is reset to keep headers of the
    // previous one out.
    request = HttpRequest();
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // Only the first colon splits, so "Host: h:80" keeps "h:80" as its value. Names are stored
        // in lower case, which the lookups rely on.
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qint64 length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 50 and a length of 10 the body starts
    // at 54 and the request takes 64 bytes. Without a Content-Length the body is empty.
    const qint64 total = headerEnd + 4 + length;
    if (buffer.size() < total)
        return false;
    request.body = buffer.mid(headerEnd + 4, int(length));
    // What remains is the start of the next request on the same connection, if the client sent one
    // ahead.
    buffer.remove(0, int(total));

    // A request sent through a proxy names the whole address ("GET
    // http://host/path HTTP/1.1"); its path and query are routed the same.
    const QString target = QString::fromLatin1(request.target);
    const bool absoluteForm = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    const QUrl url(absoluteForm ? target : QString::fromLatin1("http://h") + target);
    // Routes are compared with the decoded path, so "/a%20b" matches "/a b". The query stays
    // encoded until QUrlQuery has split it, which keeps an escaped "&" inside its value.
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return true;
}

} // namespace

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers << qMakePair(QByteArray("Content-Type"), contentType);
    return response;
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    return text(status, body, "application/json");
}

// Spaces are only whitespace to a JSON parser, so the body never yields a value; 50 bytes take
// about five seconds to arrive.
HttpResponse HttpResponse::trickle(qint64 bytes)
{
    HttpResponse response = json(QByteArray(int(bytes), ' '));
    response.bytesPerSecond = 10;   // ten slices a second of one byte each
    return response;
}

// Appends without replacing, so a name given twice is sent twice. The returned reference lets
// calls be chained.
HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers << qMakePair(name, value);
    return *this;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    // With a thread of its own the server emits requestReceived there, and a queued delivery to a
    // receiver elsewhere needs the registered type.
    qRegisterMetaType<HttpRequest>("HttpRequest");
    m_fallback = [](const HttpRequest &) { return HttpResponse::text(404, "not found"); };
}

TestHttpServer::~TestHttpServer()
{
    if (m_thread) {
        QTcpServer *server = m_server;
        // The server lives on its thread and must be closed and deleted there, while that thread's
        // event loop still runs, hence before quit(). The blocking call would deadlock if this
        // destructor ran on the server's own thread.
        QMetaObject::invokeMethod(server, [server] { server->close(); delete server; },
                                  Qt::BlockingQueuedConnection);
        m_server = nullptr;
        m_thread->quit();
        // A QThread must have finished before it is deleted.
        m_thread->wait();
        delete m_thread;
    }
}

bool TestHttpServer::listen(bool ownThread, quint16 port)
{
    if (m_server)
        return false;
    // moveToThread() refuses an object with a parent, so a server bound for its own thread gets
    // none.
    m_server = new QTcpServer(ownThread ? nullptr : this);
    // This object stays on the creating thread; a direct connection runs the slot on the thread
    // that emits, which is the server's.
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection,
            Qt::DirectConnection);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        // Unparented with a thread of its own: nothing else frees it.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // Read back from the socket, as port 0 lets the system choose one. Listening before the move
    // to the thread means failure is returned directly and m_port is set before that thread
    // starts.
    m_port = m_server->serverPort();
    if (ownThread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("TestHttpServer"));
        m_server->moveToThread(m_thread);
        m_thread->start();
    }
    return true;
}

QString TestHttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestHttpServer::route(const QByteArray &method, const QString &path, const HttpResponse &response)
{
    route(method, path, [response](const HttpRequest &) { return response; });
}

void TestHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    QMutexLocker locker(&m_mutex);
    // The same method and path again replaces the handler in place, so a test can change an answer
    // midway while the entry keeps its position.
    for (auto &entry : m_routes) {
        if (entry.first.first == method && entry.first.second == path) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_routes.append(qMakePair(qMakePair(method, path), std::move(handler)));
}

void TestHttpServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    QMutexLocker locker(&m_mutex);
    for (auto &entry : m_prefixRoutes) {
        if (entry.first.first == method && entry.first.second == prefix) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_prefixRoutes.append(qMakePair(qMakePair(method, prefix), std::move(handler)));
}

void TestHttpServer::setFallback(Handler handler)
{
    QMutexLocker locker(&m_mutex);
    m_fallback = std::move(handler);
}

// The fallback stays, so every path now gets its answer.
void TestHttpServer::clearRoutes()
{
    QMutexLocker locker(&m_mutex);
    m_routes.clear();
    m_prefixRoutes.clear();
}

QList<HttpRequest> TestHttpServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_log;
}

QList<HttpRequest> TestHttpServer::requests(const QString &path) const
{
    QList<HttpRequest> result;
    // Works on the copy requests() returns, so the log is not locked while it is filtered.
    for (const HttpRequest &request : requests()) {
        if (request.path == path)
            result << request;
    }
    return result;
}

int TestHttpServer::requestCount(const QString &path) const
{
    return requests(path).size();
}

// Unfinished requests in m_buffers stay and are logged once complete.
void TestHttpServer::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    m_log.clear();
}

bool TestHttpServer::waitForRequests(const QString &path, int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Counts what is logged since the last clearRequests(), not since this call.
    while (requestCount(path) < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Lets a server on the calling thread do its work while waiting; the short sleep keeps the
        // loop from spinning when no events are pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

int TestHttpServer::openConnections() const
{
    QMutexLocker locker(&m_mutex);
    return m_open;
}

int TestHttpServer::maxOpenConnections() const
{
    QMutexLocker locker(&m_mutex);
    return m_maxOpen;
}

qint64 TestHttpServer::bytesSent() const
{
    QMutexLocker locker(&m_mutex);
    return m_bytesSent;
}

void TestHttpServer::clearBytesSent()
{
    QMutexLocker locker(&m_mutex);
    m_bytesSent = 0;
}

int TestHttpServer::paddedBodiesInFlight() const
{
    QMutexLocker locker(&m_mutex);
    return m_paddedInFlight;
}

void TestHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting connections.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        {
            QMutexLocker locker(&m_mutex);
            ++m_open;
            m_maxOpen = qMax(m_maxOpen, m_open);
        }
        connect(socket, &QTcpSocket::readyRead, m_server, [this, socket] { onReadyRead(socket); });
        // Counts bytes as they leave the socket, response heads included, not when they are
        // queued.
        connect(socket, &QTcpSocket::bytesWritten, m_server, [this](qint64 bytes) {
            QMutexLocker locker(&m_mutex);
            m_bytesSent += bytes;
        });
        connect(socket, &QTcpSocket::disconnected, m_server, [this, socket] {
            {
                QMutexLocker locker(&m_mutex);
                --m_open;
                // The key is the socket's address, which a later socket may get again; leftover
                // bytes would then precede its first request.
                m_buffers.remove(socket);
            }
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray buffer;
    {
        QMutexLocker locker(&m_mutex);
        buffer = m_buffers.value(socket) + socket->readAll();
    }
    HttpRequest request;
    QList<HttpRequest> complete;
    // Parses a local copy outside the lock; the unparsed rest goes back into m_buffers below.
    while (takeRequest(buffer, request))
        complete << request;
    {
        QMutexLocker locker(&m_mutex);
        m_buffers.insert(socket, buffer);
        // Logged before anything is answered, so a client that has its answer can count on finding
        // the request in the log.
        m_log += complete;
    }
    for (const HttpRequest &r : complete) {
        emit requestReceived(r);
        handle(socket, r);
    }
}

TestHttpServer::Handler TestHttpServer::handlerFor(const HttpRequest &request) const
{
    // The handler is returned as a copy, so it can run after the lock is released and outlive a
    // change of the routes.
    QMutexLocker locker(&m_mutex);
    for (const auto &entry : m_routes) {
        // HEAD falls to GET routes, and send leaves out the body. Exact routes are tried in the
        // order they were added, so an earlier "*" entry wins over a later "GET" one for the same
        // path.
        const bool methodMatches = entry.first.first == "*" || entry.first.first == request.method
            || (request.method == "HEAD" && entry.first.first == "GET");
        if (methodMatches && entry.first.second == request.path)
            return entry.second;
    }
    const QPair<QPair<QByteArray, QString>, Handler> *best = nullptr;
    for (const auto &entry : m_prefixRoutes) {
        const bool methodMatches = entry.first.first == "*" || entry.first.first == request.method
            || (request.method == "HEAD" && entry.first.first == "GET");
        const QString &prefix = entry.first.second;
        // Prefix "/api" covers "/api" and "/api/x" but not "/apix". The character after the prefix
        // must be a slash, so prefixes are written without a trailing one.
        const bool below = request.path == prefix
            || (request.path.startsWith(prefix) && request.path.at(prefix.size()) == QLatin1Char('/'));
        // The longest matching prefix wins, whatever the order of registration: "/api/v1" beats
        // "/api" for "/api/v1/x".
        if (methodMatches && below && (!best || prefix.size() > best->first.second.size()))
            best = &entry;
    }
    return best ? best->second : m_fallback;
}

void TestHttpServer::handle(QTcpSocket *socket, const HttpRequest &request)
{
    const HttpResponse response = handlerFor(request)(request);
    // The connection stays open and counted in m_open until the client gives up.
    if (response.neverAnswer)
        return;
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        // The socket as context drops the timer if the client is gone by then. Request and
        // response are captured by value because both references end with this call.
        QTimer::singleShot(response.delayMs, socket, [this, guard, request, response] {
            if (guard)
                send(guard, request, response);
        });
        return;
    }
    send(socket, request, response);
}

void TestHttpServer::send(QTcpSocket *socket, const HttpRequest &request, HttpResponse response)
{
    QByteArray body = response.body;
    const qint64 fullSize = body.size();
    if (response.acceptRanges) {
        response.headers << qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes"));
        const QByteArray range = request.header("range");
        // "If-Range": the range only while the validator still names this
        // answer's ETag or Last-Modified; otherwise the whole body.
        const QByteArray ifRange = request.header("if-range");
        bool validatorMatches = ifRange.isEmpty();
        for (const auto &header : qAsConst(response.headers)) {
            const QByteArray name = header.first.toLower();
            if ((name == "etag" || name == "last-modified") && header.second == ifRange)
                validatorMatches = true;
        }
        if (range.startsWith("bytes=") && response.status == 200 && validatorMatches) {
            const QByteArray bounds = range.mid(6);
            const int dash = bounds.indexOf('-');
            const qint64 from = bounds.left(dash).toLongLong();
            qint64 to = dash >= 0 && dash + 1 < bounds.size() ? bounds.mid(dash + 1).toLongLong() : fullSize - 1;
            to = qMin(to, fullSize - 1);
            if (from >= fullSize) {
                response.status = 416;
                body.clear();
                response.headers << qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(fullSize));
            } else {
                response.status = 206;
                body = body.mid(int(from), int(to - from + 1));
                response.headers << qMakePair(QByteArray("Content-Range"),
                                              "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to)
                                                  + '/' + QByteArray::number(fullSize));
            }
        }
    }

    if (response.endlessBody)
        response.omitContentLength = true;
    // Without a Content-Length only the end of the connection tells the client that the body is
    // over, so it must close.
    const bool close = request.header("connection").toLower() == "close"
        || response.bytesPerSecond > 0 || response.omitContentLength;
    const QByteArray reason = response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    const qint64 padding = request.method == "HEAD" || body.isEmpty() ? 0 : qMax<qint64>(0, response.padding);
    if (!response.omitContentLength)
        head += "Content-Length: " + QByteArray::number(body.size() + padding) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    // Cleared only once the head is built, so Content-Length still gives the size of the body that
    // is left out.
    if (request.method == "HEAD")
        body.clear();

    socket->write(head);
    if (response.endlessBody && request.method != "HEAD") {
        writeEndlessly(socket, body.isEmpty() ? QByteArray(64 * 1024, 'x') : body);
        return;
    }
    // The padding goes in after the first byte: "{}" with 100 becomes "{", 100 blanks and "}",
    // which is still valid JSON and matches the announced 102 bytes.
    if (padding > 0) {
        socket->write(body.left(1));
        writePadded(socket, padding, body.mid(1), close);
        return;
    }
    if (response.bytesPerSecond > 0) {
        writeThrottled(socket, body, 0, response.bytesPerSecond, true);
        return;
    }
    socket->write(body);
    // Closes only after the queued bytes have been written.
    if (close)
        socket->disconnectFromHost();
}

void TestHttpServer::writeThrottled(QPointer<QTcpSocket> socket, const QByteArray &body, qint64 offset,
                                    qint64 bytesPerSecond, bool close)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Ten slices a second, taken from the shared body (a big body is not
    // copied for every slice).
    const qint64 slice = qMax<qint64>(1, bytesPerSecond / 10);
    const qint64 piece = qMin<qint64>(slice, body.size() - offset);
    socket->write(body.constData() + offset, piece);
    offset += piece;
    if (offset >= body.size()) {
        if (close)
            socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(100, socket, [this, socket, body, offset, bytesPerSecond, close] {
        writeThrottled(socket, body, offset, bytesPerSecond, close);
    });
}

void TestHttpServer::writeEndlessly(QTcpSocket *socket, const QByteArray &piece)
{
    // Keeps about a megabyte queued, topped up as it goes out, for as long
    // as the client stays connected.
    const auto topUp = [socket, piece] {
        // Needs a piece that is not empty, or the queue would never fill and the loop never end;
        // send puts in 64 KB of 'x' for an empty body. Sixteen such pieces make the megabyte.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
            socket->write(piece);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // The first call starts the cycle, as bytesWritten comes only after something was written.
    topUp();
}

void TestHttpServer::writePadded(QTcpSocket *socket, qint64 padding, const QByteArray &tail, bool close)
{
    {
        QMutexLocker locker(&m_mutex);
        ++m_paddedInFlight;
    }
    // Ends once: when the tail is out, or when the client leaves first.
    auto ended = std::make_shared<bool>(false);
    // Several signals lead here, and the shared flag makes sure the counter drops once for each
    // body.
    const auto end = [this, ended] {
        if (*ended)
            return;
        *ended = true;
        QMutexLocker locker(&m_mutex);
        --m_paddedInFlight;
    };
    // A quarter of a megabyte queued at most, topped up as it goes out.
    auto left = std::make_shared<qint64>(padding);
    const QByteArray blanks(64 * 1024, ' ');
    // *left counts the blanks still to queue; 0 means the tail is due and -1 that the work is
    // done, so late bytesWritten signals do nothing.
    const auto topUp = [socket, left, blanks, tail, close, end] {
        if (*left < 0)
            return;
        // With 300 KB of padding and nothing sent yet, four 64 KB pieces are queued and 44 KB wait
        // for the next bytesWritten.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < 256 * 1024) {
            const qint64 piece = qMin<qint64>(*left, blanks.size());
            socket->write(blanks.constData(), piece);
            *left -= piece;
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            *left = -1;
            end();
        } else if (*left == 0) {
            *left = -1;
            socket->write(tail);
            if (close)
                socket->disconnectFromHost();
            end();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    connect(socket, &QTcpSocket::disconnected, socket, end);
    // Covers a socket destroyed without a disconnected signal, so the counter still comes down.
    connect(socket, &QObject::destroyed, m_server, end);
    topUp();
}
