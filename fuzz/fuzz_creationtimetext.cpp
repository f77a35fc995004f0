// Any stored creation time: the text shown is the one QDateTime makes of it,
// whichever way it is read.
#include "data/CreationTimeText.h"

#include <QDateTime>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString shown = createTimeText(stored);
    if (shown != QVariant(stored).toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm")))
        __builtin_trap();
    return 0;
}
