#include "lyrics/ID3TaskPool.h"

#include <QDebug>
#include <QMutexLocker>

ID3TaskPool::ID3TaskPool(QObject *parent)
    : QObject(parent)
{
}

ID3TaskPool::~ID3TaskPool()
{
    qDebug() << "[id3] id3TaskPool delete";
}

void ID3TaskPool::enqueue(ID3Info *id3)
{
    if (!id3)
        return;
    const ID3Info copy = *id3;
    QMutexLocker locker(&m_mutex);
    m_pending.append(copy);
}

void ID3TaskPool::stopAll()
{
    QMutexLocker locker(&m_mutex);
    m_pending.clear();
}
