#pragma once

#include "workspace/player/PcmOutput.h"

#include <QElapsedTimer>

class QTimer;

// An output that plays nowhere, for tests and benchmarks: it takes the
// samples from its source at `speed` times their own pace (a 10 ms tick)
// and drops them, holding kHeldMs of them as a device's buffer would.
// GUI thread.
class NullPcmOutput : public PcmOutput
{
    Q_OBJECT

public:
    static constexpr int kHeldMs = 40;

    explicit NullPcmOutput(double speed = 1.0, QObject *parent = nullptr);

    bool open(const QAudioFormat &format, QIODevice *source) override;
    void close() override;
    void setVolume(qreal volume) override { m_volume = volume; }
    qint64 heldBytes() const override;

    qreal volume() const { return m_volume; }
    bool isOpen() const { return m_source != nullptr; }
    // Every byte taken since the output was made.
    qint64 bytesTaken() const { return m_taken; }

private:
    void tick();

    double m_speed;
    QTimer *m_timer;
    QIODevice *m_source = nullptr;
    QAudioFormat m_format;
    QElapsedTimer m_clock;
    qint64 m_due = 0;     // bytes the pace owes since the clock started
    qint64 m_pulled = 0;  // bytes taken since the clock started
    qint64 m_taken = 0;
    qreal m_volume = 1.0;
};
