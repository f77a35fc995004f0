#include "workspace/player/PcmOutput.h"

#include "workspace/player/AudioDevicePcmOutput.h"

#include <QAudioDeviceInfo>
#include <QIODevice>

#include <atomic>

namespace {
PcmOutput::Factory &factory()
{
    static PcmOutput::Factory instance;
    return instance;
}
} // namespace

PcmOutput *PcmOutput::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new AudioDevicePcmOutput(parent);
}

void PcmOutput::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}

void PcmOutput::dispose(QIODevice *source)
{
    delete source;
}

int PcmOutput::preferredRate()
{
    // Asked once, on the audio thread: the device's answer does not change
    // while it is there, and asking costs a round trip to the sound server
    // (the first question also makes Qt's connection to it, which waits
    // for a server held still as long as it is held).
    static std::atomic<int> rate{0};
    static const bool asked = [] {
        AudioDevicePcmOutput::armAfterDeviceQuery();
        return AudioDevicePcmOutput::postToAudioThread([] {
            const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
            const int preferred = device.isNull() ? 0 : device.preferredFormat().sampleRate();
            rate = preferred == 48000 ? 48000 : 44100;
        });
    }();
    Q_UNUSED(asked)
    const int known = rate.load();
    return known != 0 ? known : 44100;
}
