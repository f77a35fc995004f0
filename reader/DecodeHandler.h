#pragma once

#include "reader/ReaderChannel.h"

namespace reader {

// "decode" (core/DecodeMessages.h): the song's first audio stream decoded,
// resampled to the format asked for and sent as "pcm" questions, each
// waiting for the application's reply, so the decoding keeps pace with the
// playing; a seek reply moves the reading.
Message decodeSong(const Message &request, Channel &channel);

} // namespace reader
