#include "platform/SoundOutputCheck.h"

// The platform's own output opens or fails: nothing to ask first.
SoundServerAnswer sound_output_exists(const QByteArray &, int)
{
    return SoundServerAnswer::Yes;
}

int sound_server_clients_named(const QByteArray &, int)
{
    return -1;
}

// The platform's own output says itself when its device went: an output
// that takes nothing for a while is waited for.
SoundServerAnswer sound_client_has_stream(const QByteArray &, int)
{
    return SoundServerAnswer::Yes;
}
