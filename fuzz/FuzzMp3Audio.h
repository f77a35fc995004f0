#pragma once

#include <QByteArray>

// A few MPEG-1 Layer III frames of silence (128 kbit/s, 44.1 kHz): the audio
// behind the tags a target makes up.
inline QByteArray fuzzMp3Audio()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xff);
    frame[1] = char(0xfb);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    return frame.repeated(4);
}
