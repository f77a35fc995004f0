#include "lyrics/LyricFileNames.h"

QString lyricExtension(const QString &format)
{
    const QString extension = format.toLower();
    if (extension == QLatin1String("txt") || extension == QLatin1String("srt"))
        return extension;
    return QStringLiteral("lrc");
}
