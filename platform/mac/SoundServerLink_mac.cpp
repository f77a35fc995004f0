/*
 * Implements the link for a platform without this sound server. The status starts as NoServer,
 * end() and setStatus() still record a new one, and the locking, connecting, retrying and callback
 * methods do nothing.
 */
#include "platform/SoundServerLink.h"

// No sound server of this kind here: the link is never connected.
SoundServerLink &SoundServerLink::instance()
{
    // Made on the first call and never deleted, so it can still be used while static objects are
    // destroyed at exit.
    static SoundServerLink *const link = new SoundServerLink(false);
    return *link;
}

SoundServerLink::SoundServerLink(bool)
{
    m_status = Status::NoServer;
}

void SoundServerLink::end()
{
    // Going through instance() creates the link if nobody has asked for it yet.
    instance().m_status = Status::Ended;
}

void SoundServerLink::setRetryMs(int) {}
void SoundServerLink::stopLoop() {}
void SoundServerLink::lock() {}
void SoundServerLink::unlock() {}
void SoundServerLink::connectNow() {}
void SoundServerLink::tryNow() {}
void SoundServerLink::dropContext() {}
bool SoundServerLink::isWaitedFor() const
{
    return false;
}
void SoundServerLink::retryOrRest() {}
void SoundServerLink::contextChanged() {}
void SoundServerLink::concludeFailure(int, bool) {}
void SoundServerLink::setStatus(Status status)
{
    m_status = status;
}
void SoundServerLink::askSinkRate() {}
void SoundServerLink::endHere() {}
void SoundServerLink::add(SoundServerStream *) {}
void SoundServerLink::remove(SoundServerStream *) {}
void SoundServerLink::onContextState(pa_context *, void *) {}
void SoundServerLink::onRetry(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *) {}
