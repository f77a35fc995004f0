#include "workspace/player/PcmOutput.h"

#include "workspace/player/AudioDevicePcmOutput.h"

#include <QAudioDeviceInfo>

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

int PcmOutput::preferredRate()
{
    // Asked once: the device's answer does not change while it is there,
    // and asking costs a round trip to the sound server.
    static const int rate = [] {
        int preferred = 0;
        AudioDevicePcmOutput::runOnAudioThread([&preferred] {
            const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
            if (!device.isNull())
                preferred = device.preferredFormat().sampleRate();
        });
        AudioDevicePcmOutput::armAfterDeviceQuery();
        return preferred == 48000 ? 48000 : 44100;
    }();
    return rate;
}
