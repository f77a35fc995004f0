#pragma once

#include <QAudioFormat>
#include <QObject>

#include <functional>

class QIODevice;

// Where the player's PCM goes: the desktop's sound server
// (SoundServerPcmOutput), or for tests and benchmarks on a machine without
// one a sink that plays nowhere (NullPcmOutput), put in its place with
// setFactory(). The output pulls the samples from the QIODevice it is
// opened on, on a thread of its choosing: the device's reads must be safe
// from any thread while it is open. GUI thread.
class PcmOutput : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<PcmOutput *(QObject *parent)>;

    explicit PcmOutput(QObject *parent = nullptr) : QObject(parent) {}

    // A new output: the test's when one is set, else the sound server's.
    static PcmOutput *create(QObject *parent);
    // Test seam: an empty function restores the sound server's.
    static void setFactory(Factory factory);
    // The samples a second the device takes best (44100 or 48000), as the
    // sound server said once connected: 44100 until it has. Never waits.
    static int preferredRate();

    // Starts pulling `source` in `format`; false when there is no device to
    // play on or it refuses the format. An output whose device answers on a
    // thread of its own (the sound server's) returns true at once, the open
    // under way (isOpening()) for as long as the device takes to answer,
    // and tells how it ended with openEnded().
    virtual bool open(const QAudioFormat &format, QIODevice *source) = 0;
    // An open is under way: openEnded() will tell how it went. Never, for
    // an output that opens at once.
    virtual bool isOpening() const { return false; }
    // Stops and drops what it holds.
    virtual void close() = 0;
    // Deletes `source`, which the output no longer reads once it has let it
    // go: at once here, where close() has let it go.
    virtual void dispose(QIODevice *source);
    // 0.0 to 1.0, linear.
    virtual void setVolume(qreal volume) = 0;
    // Bytes taken from the source that have not been heard yet.
    virtual qint64 heldBytes() const = 0;
    // The device went while open (see deviceLost()); open() again asks
    // for the default device anew.
    virtual bool isLost() const { return false; }

signals:
    // The device went while open: the output has stopped and plays
    // nothing until it is opened again. Once per open.
    void deviceLost();
    // An open that open() left under way has ended: the device plays, or
    // it does not (as open() returning false would have said). Nothing is
    // told of an open closed or opened again since.
    void openEnded(bool opened);
};
