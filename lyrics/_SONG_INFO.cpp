/*
 * Lets Qt's queued connections carry a song parameter spelled as SONGINFO.
 */
#include "lyrics/_SONG_INFO.h"

void registerSongInfoMetaType()
{
    qRegisterMetaType<_SONG_INFO>("SONGINFO");
}
