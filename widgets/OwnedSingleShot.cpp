/*
 * Makes a one-shot timer as a child of the owner and runs the action from its timeout.
 */
#include "widgets/OwnedSingleShot.h"

#include <QTimer>

QTimer *startOwnedSingleShot(QObject *owner, const QString &name, int msec, std::function<void()> action)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)]() {
        // Queued before the action runs, because the action may destroy the owner and the timer
        // with it.
        timer->deleteLater();
        action();
    });
    timer->start(msec);
    return timer;
}
