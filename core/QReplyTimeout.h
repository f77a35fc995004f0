#pragma once

#include <QObject>

class QNetworkReply;

// Puts a time limit on one running network reply: when the reply is still
// running after `msec` milliseconds it is aborted, scheduled for deletion and
// timeout() is emitted. Create it with new and let it go: it is a child of the
// reply and disappears with it.
class QReplyTimeout : public QObject
{
    Q_OBJECT
public:
    QReplyTimeout(QNetworkReply *reply, int msec);

signals:
    // Emitted once, after the reply was aborted (its own finished() has
    // already been delivered by then).
    void timeout();

private slots:
    void onTimeout();
};
