#pragma once

#include <QImage>
#include <QThread>

// The search controller and thumbnail loader. So far it only carries the
// loader's picture notice, which the player bar listens to; the searches and
// the loader thread are still to come.
//
// A singleton made on the first Instance() call (no parent) and never freed.
class Search : public QThread
{
    Q_OBJECT

public:
    static Search *Instance();

signals:
    // A picture asked for with a request id has arrived. Request ids start
    // at 0, so -1 is never one.
    void sUpdateImage(int callbackId, QImage img);

private:
    Search();
};
