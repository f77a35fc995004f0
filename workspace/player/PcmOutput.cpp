#include "workspace/player/PcmOutput.h"

#include "core/ProcessExit.h"
#include "platform/SoundServerLink.h"
#include "workspace/player/SoundServerPcmOutput.h"

#include <QIODevice>

namespace {
PcmOutput::Factory &factory()
{
    static PcmOutput::Factory instance;
    return instance;
}

// The link, made on first use: an exit() while it runs ends it before the
// static objects made so far (its thread posts into Qt's) are destroyed.
SoundServerLink &soundServer()
{
    static SoundServerLink &link = [] () -> SoundServerLink & {
        SoundServerLink &made = SoundServerLink::instance();
        ProcessExit::arm();
        return made;
    }();
    return link;
}
} // namespace

PcmOutput *PcmOutput::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    soundServer();
    return new SoundServerPcmOutput(parent);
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
    // A test's output asks no sound server.
    if (factory())
        return 44100;
    // The link connects once a song is to play; its default sink's rate
    // is known once it has (the first song of a session may be read at
    // 44100 and converted by the server).
    const int rate = soundServer().sinkRate();
    return rate > 0 && rate % 48000 == 0 ? 48000 : 44100;
}
