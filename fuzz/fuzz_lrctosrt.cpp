// Any text as LRC lyrics from a server: the SubRip text made from it stays
// within its bound, a line gives at most its share of cues, and a text that
// is not converted gives nothing.
#include "lyrics/LyricTextFormats.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString lrc = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    bool ok = false;
    const QString srt = convertSyncedLrcToSrt(lrc, &ok);
    if (srt.size() > kMaxSrtLength || (!ok && !srt.isEmpty()))
        __builtin_trap();
    // Cues are counted by their time lines, when no text could pass for one.
    const QString arrow = QStringLiteral(" --> ");
    const qint64 lines = lrc.count(QLatin1Char('\n')) + 1;
    if (!lrc.contains(arrow) && srt.count(arrow) > lines * kMaxStampsPerLine)
        __builtin_trap();
    return 0;
}
