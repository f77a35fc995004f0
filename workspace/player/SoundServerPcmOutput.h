#pragma once

#include "workspace/player/PcmOutput.h"

#include <memory>

class SoundServerStream;

// The desktop's sound server, through the application's one link to it
// (platform/SoundServerLink): each open is a stream of its own at the
// format's rate and channels (the server converts them for its device),
// pulling the source on the link's thread as the server asks for samples.
// The GUI thread never waits for the server: open() returns at once, the
// open under way until the server has taken the stream (openEnded(true));
// a server that does not answer meanwhile (held still, busy) is waited for
// as long as it takes, nothing said. When there is no server, or the
// server, its device or the stream goes, deviceLost() is told once and
// nothing more is taken; open() again makes a new stream, which plays as
// soon as the server is there again. The volume is applied to the samples
// (DecodedPcmDevice::setGain()). Closing never waits for the server either:
// from close()'s return on, the source is no longer read. GUI thread.
class SoundServerPcmOutput : public PcmOutput
{
    Q_OBJECT

public:
    // How much the server holds ahead of its device: a seek or a pause
    // lets go of no more than that.
    static constexpr int kBufferMs = 200;

    explicit SoundServerPcmOutput(QObject *parent = nullptr);
    ~SoundServerPcmOutput() override;

    bool open(const QAudioFormat &format, QIODevice *source) override;
    void close() override;
    void dispose(QIODevice *source) override;
    void setVolume(qreal volume) override;
    qint64 heldBytes() const override;
    bool isLost() const override { return m_lost; }
    bool isOpening() const override { return m_stream != nullptr && !m_playing; }

private:
    void streamEvent(quint64 opening, int event);
    void applyVolume();

    std::unique_ptr<SoundServerStream> m_stream;
    QIODevice *m_source = nullptr;
    // Numbers the opens: news of one closed or opened again since is none.
    quint64 m_opening = 0;
    bool m_playing = false;
    bool m_lost = false;
    qreal m_volume = 1.0;
};
