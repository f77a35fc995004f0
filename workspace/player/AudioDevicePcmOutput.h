#pragma once

#include "workspace/player/PcmOutput.h"

class QAudioOutput;

// The default audio device, through QAudioOutput in pull mode: the device
// asks for samples as it needs them, on this thread's event loop, from the
// player's own QIODevice. Its buffer is kept small (kBufferMs), so that a
// seek or a pause is heard at once. GUI thread.
class AudioDevicePcmOutput : public PcmOutput
{
    Q_OBJECT

public:
    static constexpr int kBufferMs = 200;

    explicit AudioDevicePcmOutput(QObject *parent = nullptr);
    ~AudioDevicePcmOutput() override;

    bool open(const QAudioFormat &format, QIODevice *source) override;
    void close() override;
    void suspend() override;
    void resume() override;
    void setVolume(qreal volume) override;
    qint64 heldBytes() const override;

private:
    QAudioOutput *m_output = nullptr;
    QAudioFormat m_format;
    qreal m_volume = 1.0;
};
