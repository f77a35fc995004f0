#include "core/OutsidePicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The formats taken, as QImageReader names them after looking at the bytes.
const char *const kTakenFormats[] = {"png", "jpeg", "gif", "bmp", "ico", "webp"};

// An icon file is a small directory of pictures; a favicon is a few
// kilobytes. A larger one is refused rather than read for its check.
constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;

bool isTaken(const QByteArray &format)
{
    for (const char *taken : kTakenFormats) {
        if (format == taken)
            return true;
    }
    return false;
}

bool isWithinLimit(const QSize &size)
{
    return size.isValid() && size.width() > 0 && size.height() > 0
           && qint64(size.width()) * qint64(size.height()) <= OutsidePicture::kMaxPixels;
}

quint32 littleEndian(const QByteArray &bytes, qint64 at, int length)
{
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint32(quint8(bytes.at(int(at + i))));
    return value;
}

// An icon file's directory states each picture's size in a byte or two, but
// a picture stored as PNG is decoded at the size its own header states,
// which the directory does not show. Every PNG inside must state a size
// within the limit. The directory: a 6-byte head whose last two bytes count
// the entries, then 16 bytes per entry, the picture's length and offset in
// its last eight.
bool iconPicturesWithinLimit(QIODevice *device)
{
    const qint64 available = device->size() - device->pos();
    if (available <= 0 || available > kMaxIconFileBytes)
        return false;
    const QByteArray bytes = device->peek(available);
    const qint64 size = bytes.size();
    if (size < 6)
        return false;
    const qint64 count = littleEndian(bytes, 4, 2);
    if (6 + count * 16 > size)
        return false;
    for (qint64 entry = 0; entry < count; ++entry) {
        const qint64 at = 6 + entry * 16;
        const qint64 length = littleEndian(bytes, at + 8, 4);
        const qint64 offset = littleEndian(bytes, at + 12, 4);
        if (offset >= size)
            continue; // nothing there to decode
        const qint64 end = qMin(size, offset + length);
        QByteArray picture = QByteArray::fromRawData(bytes.constData() + offset, int(end - offset));
        if (!picture.startsWith("\x89PNG"))
            continue;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        if (!isWithinLimit(reader.size()))
            return false;
    }
    return true;
}

// A GIF is decoded onto its logical screen, whose width and height its
// header states in the four bytes after the signature, while Qt's reader
// states the size of the first picture drawn on it (up to its far edges).
// The decoder takes each side of the screen, or of the picture's extent
// where the screen's is 0: the size it decodes to.
QSize gifDecodedSize(QIODevice *device, const QSize &stated)
{
    const QByteArray head = device->peek(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return QSize();
    const int width = int(littleEndian(head, 6, 2));
    const int height = int(littleEndian(head, 8, 2));
    return QSize(width > 0 ? width : stated.width(), height > 0 ? height : stated.height());
}

// The format of the bytes at the device's position, when it is taken and
// what it holds may be decoded; empty otherwise. The position is kept.
QByteArray takenFormat(QIODevice *device)
{
    if (!device || !device->isOpen() || !device->isReadable() || device->isSequential())
        return QByteArray();
    const qint64 start = device->pos();
    QByteArray format = QImageReader::imageFormat(device);
    device->seek(start);
    if (!isTaken(format))
        return QByteArray();
    if (format == "ico") {
        const bool within = iconPicturesWithinLimit(device);
        device->seek(start);
        if (!within)
            return QByteArray();
    }
    return format;
}

// The size a picture of `size` is decoded at to be shown at `shownAt`.
QSize shownSize(const QSize &size, const QSize &shownAt, OutsidePicture::Fit fit)
{
    if (!shownAt.isValid() || shownAt.isEmpty())
        return size;
    QSize target = size;
    switch (fit) {
    case OutsidePicture::Fit::Within:
        if (size.width() > shownAt.width() || size.height() > shownAt.height())
            target = size.scaled(shownAt, Qt::KeepAspectRatio);
        break;
    case OutsidePicture::Fit::Covering:
        if (size.width() > shownAt.width() && size.height() > shownAt.height())
            target = size.scaled(shownAt, Qt::KeepAspectRatioByExpanding);
        break;
    case OutsidePicture::Fit::Exactly:
        target = shownAt;
        break;
    }
    // A picture of one extreme side keeps a pixel of the other.
    return target.expandedTo(QSize(1, 1));
}

} // namespace

QSize OutsidePicture::acceptedSize(const QString &path, QByteArray *format)
{
    if (!QFileInfo(path).isFile())
        return QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    return acceptedSize(&file, format);
}

QSize OutsidePicture::acceptedSize(QIODevice *device, QByteArray *format)
{
    const QByteArray kind = takenFormat(device);
    if (kind.isEmpty())
        return QSize();
    const qint64 start = device->pos();
    QSize size;
    {
        QImageReader reader(device, kind);
        reader.setAutoDetectImageFormat(false);
        size = reader.size();
    }
    device->seek(start);
    if (kind == "gif" && size.isValid())
        size = gifDecodedSize(device, size);
    if (!isWithinLimit(size))
        return QSize();
    if (format)
        *format = kind;
    return size;
}

QImage OutsidePicture::read(const QString &path, const QSize &shownAt, Fit fit)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, shownAt, fit);
}

QImage OutsidePicture::read(QIODevice *device, const QSize &shownAt, Fit fit)
{
    QByteArray format;
    const QSize stated = acceptedSize(device, &format);
    if (!stated.isValid())
        return QImage();
    if (fit == Fit::Exactly && shownAt.isValid() && !shownAt.isEmpty() && !isWithinLimit(shownAt))
        return QImage();

    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    const QSize target = shownSize(stated, shownAt, fit);
    if (target != stated)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // Should a decoder still make more than its picture stated, nothing
    // past the limit is kept, and nothing larger than asked for is handed
    // on.
    if (!isWithinLimit(image.size()))
        return QImage();
    const QSize wanted = shownSize(image.size(), shownAt, fit);
    if (wanted != image.size())
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage OutsidePicture::fromData(const QByteArray &bytes, const QSize &shownAt, Fit fit)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read(&buffer, shownAt, fit);
}

void OutsidePicture::readLater(const QString &path, const QSize &shownAt, QObject *context,
                               std::function<void(const QImage &)> done, Fit fit)
{
    later(context, [path, shownAt, fit] { return read(path, shownAt, fit); }, std::move(done));
}

void OutsidePicture::later(QObject *context, std::function<QImage()> work, std::function<void(const QImage &)> done)
{
    Q_ASSERT(context);
    // The watcher is the context's child: with the context gone, nothing
    // is handed over; the decoding itself runs to its end.
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, done = std::move(done)] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        if (done)
            done(image);
    });
    watcher->setFuture(QtConcurrent::run(pool(), [work = std::move(work)] { return work ? work() : QImage(); }));
}

QThreadPool *OutsidePicture::pool()
{
    // Made on first use; at the process's end it waits for a decoding
    // still under way.
    static QThreadPool threads;
    static const bool configured = [] {
        threads.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured)
    return &threads;
}
