#pragma once

#include "lyrics/ID3Info.h"

#include <QMutex>
#include <QObject>
#include <QVector>

// The writer pool of the match store: tag writes of the lyrics workspace are
// queued here. For now it keeps a copy of each queued record and reports
// nothing; the writes themselves are not run yet. GUI thread.
class ID3TaskPool : public QObject
{
    Q_OBJECT
public:
    explicit ID3TaskPool(QObject *parent = nullptr);
    ~ID3TaskPool() override;

    // Queues one write of a copy of the record; later changes of the record
    // do not reach the write.
    void enqueue(ID3Info *id3);
    // Drops every queued write.
    void stopAll();

private:
    QMutex m_mutex;
    QVector<ID3Info> m_pending;
};
