#include "platform/SoundOutputCheck.h"

// The platform's own output opens or fails: nothing to ask first.
bool sound_output_exists(const QByteArray &, int)
{
    return true;
}
