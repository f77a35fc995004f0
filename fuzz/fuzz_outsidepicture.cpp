// Any bytes as a picture from outside: the checks (a PNG's chunk walk, a
// JPEG's marker walk, a GIF's block and code walk) read nothing outside the
// bytes, a picture that is taken states no more pixels than the limit, what
// decodes holds no more than that, and a picture asked for smaller is no
// larger than asked. A PNG handed on without its text chunks decodes to the
// pixels Qt's own reader makes of it whole, and carries no text.
#include "core/OutsidePicture.h"

#include <QBuffer>
#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plug-ins (GIF, ICO, JPEG) are found through the application.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QByteArray format;
    const QSize accepted = OutsidePicture::acceptedSize(&buffer, &format);
    if (buffer.pos() != 0)
        __builtin_trap();
    if (accepted.isValid() && qint64(accepted.width()) * accepted.height() > OutsidePicture::kMaxPixels)
        __builtin_trap();

    const QImage small = OutsidePicture::fromData(bytes, QSize(64, 64));
    if (!small.isNull() && (small.width() > 64 || small.height() > 64))
        __builtin_trap();
    const QImage whole = OutsidePicture::fromData(bytes);
    if (!whole.isNull() && qint64(whole.width()) * whole.height() > OutsidePicture::kMaxPixels)
        __builtin_trap();
    if (!whole.isNull() && accepted.isValid() != !whole.isNull())
        __builtin_trap();

    if (format == "png" && !whole.isNull() && qint64(whole.width()) * whole.height() <= 1024 * 1024) {
        // What is kept of a PNG is kept byte for byte: Qt's reader makes
        // the same pixels of the whole file (its text aside). Pictures of
        // a megapixel at most: four more copies of one at the limit would
        // take the memory the fuzzer allows.
        if (!whole.textKeys().isEmpty())
            __builtin_trap();
        const QImage reference = QImage::fromData(bytes, "png");
        if (!reference.isNull()
            && reference.convertToFormat(QImage::Format_ARGB32) != whole.convertToFormat(QImage::Format_ARGB32))
            __builtin_trap();
    }
    return 0;
}
