/*
 * Reads PCM from the source against a clock and discards it. open() resets the counts and starts
 * the timer; each tick() then reads until the bytes taken reach what the elapsed time, times the
 * speed, calls for plus kHeldMs.
 */
#include "workspace/player/NullPcmOutput.h"

#include <QIODevice>
#include <QTimer>

NullPcmOutput::NullPcmOutput(double speed, QObject *parent)
    : PcmOutput(parent)
    , m_speed(speed)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &NullPcmOutput::tick);
}

bool NullPcmOutput::open(const QAudioFormat &format, QIODevice *source)
{
    close();
    m_format = format;
    m_source = source;
    m_due = 0;
    m_pulled = 0;
    m_clock.start();
    m_timer->start();
    // Fills the held part at once instead of after the first interval.
    tick();
    return true;
}

void NullPcmOutput::close()
{
    m_timer->stop();
    m_source = nullptr;
}

qint64 NullPcmOutput::heldBytes() const
{
    if (!m_source)
        return 0;
    // What was taken ahead of the pace, up to a device buffer's worth.
    const qint64 ahead = m_pulled - m_format.bytesForDuration(qint64(m_clock.elapsed() * m_speed) * 1000);
    return qBound<qint64>(0, ahead, m_format.bytesForDuration(qint64(kHeldMs) * 1000));
}

void NullPcmOutput::tick()
{
    if (!m_source)
        return;
    const qint64 frame = qMax(1, m_format.bytesPerFrame());
    const qint64 elapsedUs = qint64(double(m_clock.nsecsElapsed()) / 1000.0 * m_speed);
    // Rounded down to whole frames. At speed 1, 10 ms in, 16-bit stereo at 44100 Hz is due 50 ms:
    // 2205 frames or 8820 bytes.
    m_due = m_format.bytesForDuration(elapsedUs + qint64(kHeldMs) * 1000) / frame * frame;
    char buffer[16384];
    while (m_pulled < m_due) {
        const qint64 want = qMin<qint64>(qint64(sizeof buffer) / frame * frame, m_due - m_pulled);
        const qint64 got = m_source->read(buffer, want);
        if (got <= 0) {
            // Ran dry: the pace starts again from the next samples.
            m_pulled = m_format.bytesForDuration(elapsedUs);
            break;
        }
        m_pulled += got;
        // Unlike m_pulled, it is not reset by open().
        m_taken += got;
    }
}
