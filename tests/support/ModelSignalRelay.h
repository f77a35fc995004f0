#pragma once

#include "data/LibraryItem.h"

#include <QObject>

class DataManage;

// Hands on the download model's batch signals in the thread the relay lives
// in. The batch worker emits them on its own thread; a QSignalSpy on the
// relay is filled by the GUI thread only, where the test reads it, and
// counts emissions that came before its wait() began.
class ModelSignalRelay : public QObject
{
    Q_OBJECT

public:
    explicit ModelSignalRelay(DataManage *model);

signals:
    void count(int newItems);
    void inserted(LibraryItemPtr item);
};
