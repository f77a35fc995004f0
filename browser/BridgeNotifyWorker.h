#pragma once

#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Parses the messages the application's web pages send through the web
// channel ({"key": ..., "value": ...}) off the GUI thread and reports each
// valid one as webJsNotify, in the order the pages sent them.
//
// Threads: pushWebNotify, start and stop may be called from any thread; run
// and process run on the worker's own thread.
class BridgeNotifyWorker : public QThread
{
    Q_OBJECT
public:
    explicit BridgeNotifyWorker(QObject *parent = nullptr);
    // Stops the loop and waits for the thread to end.
    ~BridgeNotifyWorker() override;

    void start();
    // Ends the loop; does not wait for the thread.
    void stop();
    // Queues one message text and wakes the worker.
    void pushWebNotify(const QString &text);

signals:
    void webJsNotify(QString key, QJsonValue value);

protected:
    void run() override;

private:
    void process(const QString &text);

    QList<QString> m_queue;
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_running = false;
};
