/*
 * The constructor does all the work: it copies the request's details, sets the error and the
 * finished flag at once, and leaves just the two signals for the event loop.
 */
#include "core/RefusedNetworkReply.h"

#include <QMetaObject>

RefusedNetworkReply::RefusedNetworkReply(QNetworkAccessManager::Operation operation,
                                         const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const QString scheme = request.url().scheme();
    // The scheme comes from the requested address and can be long, so at most 32 characters of it
    // go into the message.
    setError(ProtocolUnknownError,
             QStringLiteral("The address scheme \"%1\" is not fetched").arg(scheme.left(32)));
    setFinished(true);
    // Queued: the caller connects its receivers once the request returns.
    QMetaObject::invokeMethod(this, [this] {
        emit errorOccurred(error());
        emit finished();
    }, Qt::QueuedConnection);
}

void RefusedNetworkReply::abort()
{
}

bool RefusedNetworkReply::isSequential() const
{
    return true;
}

qint64 RefusedNetworkReply::readData(char *, qint64)
{
    return -1;
}
