#include "core/QReplyTimeout.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

QReplyTimeout::QReplyTimeout(QNetworkReply *reply, int msec)
    : QObject(reply)
{
    // A null or already finished reply needs no watch. The timer is this
    // object's child, so it dies with the reply if that goes first; a
    // single-shot timer bound to this object would stay registered with the
    // thread's event dispatcher until it fired, and many short requests with
    // long limits would pile up timers that every later timer operation of
    // the thread walks through.
    if (reply && reply->isRunning()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(msec >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &QReplyTimeout::onTimeout);
        timer->start(msec);
    }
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
