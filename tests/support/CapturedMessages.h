#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// The messages logged, on any thread, while capture() is the message
// handler (qInstallMessageHandler(CapturedMessages::capture)).
namespace CapturedMessages {

inline QMutex &mutex()
{
    static QMutex lock;
    return lock;
}

inline QStringList &kept()
{
    static QStringList messages;
    return messages;
}

inline void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&mutex());
    kept() << message;
}

inline void clear()
{
    QMutexLocker locker(&mutex());
    kept().clear();
}

inline QStringList lines()
{
    QMutexLocker locker(&mutex());
    return kept();
}

} // namespace CapturedMessages
