#include "core/QReplyTimeout.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

QReplyTimeout::QReplyTimeout(QNetworkReply *reply, int msec)
    : QObject(reply)
{
    // A null or already finished reply needs no watch. The timer is bound to
    // this object, so it dies with the reply if that goes first.
    if (reply && reply->isRunning())
        QTimer::singleShot(msec, this, &QReplyTimeout::onTimeout);
}

void QReplyTimeout::onTimeout()
{
    auto *reply = qobject_cast<QNetworkReply *>(parent());
    if (!reply || !reply->isRunning())
        return;

    // abort() delivers the reply's finished() at once; a receiver there may
    // delete the reply and, with it, this object.
    QPointer<QReplyTimeout> self(this);
    QPointer<QNetworkReply> watched(reply);
    reply->abort();
    if (watched)
        watched->deleteLater();
    if (self)
        emit timeout();
}
