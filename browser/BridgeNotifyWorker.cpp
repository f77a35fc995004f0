/*
 * Callers queue texts, and a loop on the worker thread turns them into signals. One mutex guards
 * the queue and the running flag; texts left when the loop ends stay queued for a later start.
 */
#include "browser/BridgeNotifyWorker.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>

BridgeNotifyWorker::BridgeNotifyWorker(QObject *parent)
    : QThread(parent)
{
}

BridgeNotifyWorker::~BridgeNotifyWorker()
{
    stop();
    // Destroying a QThread that still runs aborts the program.
    wait();
}

void BridgeNotifyWorker::start()
{
    {
        QMutexLocker locker(&m_mutex);
        // Set before the thread starts, or run could see false and return at once.
        m_running = true;
    }
    QThread::start(QThread::InheritPriority);
}

void BridgeNotifyWorker::stop()
{
    {
        QMutexLocker locker(&m_mutex);
        m_running = false;
        m_wake.wakeAll();
    }
    exit(0);
}

void BridgeNotifyWorker::pushWebNotify(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    m_queue.append(text);
    m_wake.wakeOne();
}

void BridgeNotifyWorker::run()
{
    QMutexLocker locker(&m_mutex);
    while (m_running) {
        if (m_queue.isEmpty()) {
            // Releases the mutex while asleep; a spurious wake just rechecks and waits again.
            m_wake.wait(&m_mutex);
            continue;
        }
        const QString text = m_queue.takeFirst();
        // Pushes and stop need not wait for the parsing.
        locker.unlock();
        process(text);
        locker.relock();
    }
}

void BridgeNotifyWorker::process(const QString &text)
{
    qDebug().noquote() << text;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject message = document.object();
    if (!message.contains(QLatin1String("key")) || !message.contains(QLatin1String("value")))
        return;
    // A non-string key becomes empty: {"key":5,"value":1} emits "" and 1.
    emit webJsNotify(message.value(QLatin1String("key")).toString(),
                     message.value(QLatin1String("value")));
}
