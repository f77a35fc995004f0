#include "workspace/player/AudioDevicePcmOutput.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>

AudioDevicePcmOutput::AudioDevicePcmOutput(QObject *parent)
    : PcmOutput(parent)
{
}

AudioDevicePcmOutput::~AudioDevicePcmOutput()
{
    close();
}

bool AudioDevicePcmOutput::open(const QAudioFormat &format, QIODevice *source)
{
    close();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qWarning() << "[player] no audio device plays" << format;
        return false;
    }
    m_format = format;
    m_output = new QAudioOutput(device, format, this);
    m_output->setBufferSize(format.bytesForDuration(qint64(kBufferMs) * 1000));
    m_output->setVolume(m_volume);
    m_output->start(source);
    if (m_output->error() == QAudio::OpenError || m_output->state() == QAudio::StoppedState) {
        qWarning() << "[player] the audio device cannot be opened:" << m_output->error();
        close();
        return false;
    }
    return true;
}

void AudioDevicePcmOutput::close()
{
    if (!m_output)
        return;
    m_output->stop();
    delete m_output;
    m_output = nullptr;
}

void AudioDevicePcmOutput::suspend()
{
    if (m_output)
        m_output->suspend();
}

void AudioDevicePcmOutput::resume()
{
    if (m_output)
        m_output->resume();
}

void AudioDevicePcmOutput::setVolume(qreal volume)
{
    m_volume = volume;
    if (m_output)
        m_output->setVolume(volume);
}

qint64 AudioDevicePcmOutput::heldBytes() const
{
    // An output that ran dry (idle) has played everything it took.
    if (!m_output || m_output->state() == QAudio::IdleState || m_output->state() == QAudio::StoppedState)
        return 0;
    return qMax(0, m_output->bufferSize() - m_output->bytesFree());
}
