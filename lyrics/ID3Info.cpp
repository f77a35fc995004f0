/*
 * Makes the pointer type known to Qt's meta-object system at runtime.
 */
#include "lyrics/ID3Info.h"

void registerID3InfoMetaType()
{
    qRegisterMetaType<ID3Info *>("ID3Info*");
}
