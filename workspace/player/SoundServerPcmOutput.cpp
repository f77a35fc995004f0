#include "workspace/player/SoundServerPcmOutput.h"

#include "platform/SoundServerStream.h"
#include "workspace/player/DecodedPcmDevice.h"

#include <QDebug>
#include <QIODevice>
#include <QThread>

SoundServerPcmOutput::SoundServerPcmOutput(QObject *parent)
    : PcmOutput(parent)
{
}

SoundServerPcmOutput::~SoundServerPcmOutput()
{
    close();
}

bool SoundServerPcmOutput::open(const QAudioFormat &format, QIODevice *source)
{
    Q_ASSERT(QThread::currentThread() == thread());
    close();
    m_lost = false;
    if (!source || format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt
        || format.byteOrder() != QAudioFormat::LittleEndian || format.channelCount() <= 0) {
        qWarning() << "[player] the sound server is handed only 16-bit samples:" << format;
        return false;
    }
    m_source = source;
    applyVolume();
    const quint64 opening = ++m_opening;
    SoundServerStream::Callbacks callbacks;
    // The link's thread; the stream is closed (and no more called) before
    // the source goes.
    callbacks.pull = [source](char *data, qint64 size) { return qMax<qint64>(0, source->read(data, size)); };
    callbacks.event = [this, opening](SoundServerStream::Event event) {
        // This output outlives its stream, whose callbacks end as it is
        // closed: the news waits in the queue, and goes with the output.
        QMetaObject::invokeMethod(this, [this, opening, event] { streamEvent(opening, int(event)); },
                                  Qt::QueuedConnection);
    };
    m_stream = std::make_unique<SoundServerStream>(format.sampleRate(), format.channelCount(), kBufferMs,
                                                   std::move(callbacks));
    return true;
}

void SoundServerPcmOutput::close()
{
    // Takes the link's lock only: from here on the source is not read.
    m_stream.reset();
    m_playing = false;
    ++m_opening;
}

void SoundServerPcmOutput::dispose(QIODevice *source)
{
    if (source && source == m_source) {
        close();
        m_source = nullptr;
    }
    delete source;
}

void SoundServerPcmOutput::streamEvent(quint64 opening, int event)
{
    if (opening != m_opening || !m_stream)
        return;
    if (SoundServerStream::Event(event) == SoundServerStream::Event::Playing) {
        m_playing = true;
        emit openEnded(true);
        return;
    }
    // Gone: nothing more is taken, and what was held is not heard.
    close();
    m_lost = true;
    emit deviceLost();
}

void SoundServerPcmOutput::setVolume(qreal volume)
{
    m_volume = qBound<qreal>(0.0, volume, 1.0);
    applyVolume();
}

void SoundServerPcmOutput::applyVolume()
{
    if (auto *decoded = qobject_cast<DecodedPcmDevice *>(m_source))
        decoded->setGain(m_volume);
}

qint64 SoundServerPcmOutput::heldBytes() const
{
    return m_stream ? m_stream->heldBytes() : 0;
}
