// Any text as SubRip lyrics from a lyric file or the editor: the LRC text
// made from it grows by no more than a stamp a line, and reads back as
// SubRip cues within their bound.
#include "lyrics/LyricTextFormats.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString srt = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString lrc = convertSrtToSyncedLrc(srt);
    // "[5999:59.99]" is the longest stamp a SubRip time gives.
    const qint64 lines = srt.count(QLatin1Char('\n')) + 1;
    if (lrc.size() > srt.size() + 12 * lines)
        __builtin_trap();
    bool ok = false;
    const QString again = convertSyncedLrcToSrt(lrc, &ok);
    if (again.size() > kMaxSrtLength || (!ok && !again.isEmpty()))
        __builtin_trap();
    return 0;
}
