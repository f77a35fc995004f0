#pragma once

#include "core/MediaFormats.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QIODevice;
class QObject;
class QThreadPool;

// Decodes the pictures that come from outside the application: the sites'
// thumbnails and favicons, the catalogue servers' covers, the covers inside
// the user's songs, the advertisement server's banners. A byte cap bounds
// what arrives, not what it decodes into: half a megabyte of PNG may state
// 12000 x 12000 pixels, half a gigabyte once decoded. So here:
//
// - the format is told from the bytes, never from a file's name, and only
//   the raster formats pages and songs carry are decoded: PNG, JPEG, GIF,
//   BMP, ICO (and WebP where Qt has its plug-in); a vector document (SVG),
//   a text picture (XPM) or anything else is refused;
// - the size the picture states is read first, and a picture that states
//   none, or more than kMaxPixels pixels, is refused without being decoded;
//   so is an icon file with a PNG inside that does, and a GIF whose screen
//   (which it is decoded onto) does;
// - the work of decoding is bound as well, before any decoding: a PNG is
//   handed to the decoder without its text chunks (which it would inflate
//   in full), also inside an icon file; a JPEG of more than a few dozen
//   scans (every scan a pass over the whole picture) is refused, and so is
//   a GIF with a frame past its screen or with coded data standing for
//   more pixels than its frame holds (the decoder expands it all);
// - the picture is decoded no larger than it is shown: JPEG and plain PNG
//   decode straight to the smaller size, the other formats decode whole
//   (within the pixel limit) and are then scaled.
//
// A refused picture reads as a null QImage, as a broken one does. The
// application's own compiled-in pictures do not come here.
//
// Threads: every function is reentrant and decodes in the caller's thread,
// but readLater(), which decodes on the shared picture thread. Code in the
// GUI thread never decodes a picture from outside itself: it asks
// readLater().
class OutsidePicture
{
public:
    // 4096 x 4096 pixels: 64 MiB at four bytes a pixel, what a picture at
    // the limit costs while it decodes whole. The application shows these
    // pictures a few hundred pixels large at most, and real ones are far
    // below the limit (a site's largest thumbnail is 1280 x 720, a shop's
    // cover 3000 x 3000).
    static constexpr qint64 kMaxPixels = media_formats::kMaxPicturePixels;

    // A progressive JPEG is coded in several scans, and every scan is a pass
    // over all of its picture's coefficients, however few bytes it takes: 33
    // bytes cost as much work as the first pass over the whole picture. The
    // usual progressive scripts write 6 to 10 scans, the most elaborate ones
    // (every band and bit of every component apart) a few dozen. Past this
    // count, the picture is refused. A pass with nothing in it over a
    // 4096 x 4096 picture costs about 1.5 ms: at the limit, a fifth more than
    // the picture's ordinary decoding (bench_outsidepicture).
    static constexpr int kMaxJpegScans = 64;

    // How the size a picture is shown at bounds it.
    enum class Fit {
        // Scaled down to fit inside, keeping its aspect ratio; a smaller
        // picture keeps its own size.
        Within,
        // Scaled down, keeping its aspect ratio, until it just covers the
        // size (for a picture cut to fill its place); a picture that does
        // not cover it keeps its own size.
        Covering,
        // Scaled to exactly that size, the aspect ratio ignored; refused
        // when that size is past the pixel limit.
        Exactly,
    };

    // The size the picture states when it would be decoded (a taken format,
    // a size stated and within the limit), with its format ("png", "jpeg",
    // ...) in `format`; an invalid size otherwise. Reads the header and
    // walks the picture's structure (a PNG's chunks, a JPEG's markers, a
    // GIF's blocks); decodes nothing.
    static QSize acceptedSize(const QString &path, QByteArray *format = nullptr);
    // The same for the bytes of an open, random-access device from its
    // current position, which it keeps.
    static QSize acceptedSize(QIODevice *device, QByteArray *format = nullptr);

    // The picture of a regular file, of an open random-access device from
    // its current position, or of bytes, bounded by `shownAt` when that is
    // valid and not empty; null when refused or broken.
    static QImage read(const QString &path, const QSize &shownAt = QSize(), Fit fit = Fit::Within);
    static QImage read(QIODevice *device, const QSize &shownAt = QSize(), Fit fit = Fit::Within);
    static QImage fromData(const QByteArray &bytes, const QSize &shownAt = QSize(), Fit fit = Fit::Within);

    // Reads `path` as read() does on the shared picture thread and hands the
    // picture to `done` in the thread of `context` (its own, usually the
    // GUI thread, where this is called); `done` is not called once `context`
    // is destroyed.
    static void readLater(const QString &path, const QSize &shownAt, QObject *context,
                          std::function<void(const QImage &)> done, Fit fit = Fit::Within);
    // The same for any work on a picture (decoding it through read(),
    // cutting it, writing it back): `work` runs on the shared picture
    // thread and must touch nothing of the GUI (QImage, not QPixmap).
    static void later(QObject *context, std::function<QImage()> work, std::function<void(const QImage &)> done);

    // The shared picture thread: a pool of one thread, so that decodings run
    // one after another and their costs never add up.
    static QThreadPool *pool();
    // For the rest of the process, work on the picture thread that has not
    // started is dropped: later()'s work does not run (its picture is null,
    // and at the application's end no event loop hands it over), read()
    // refuses every picture. What is left on the pool is then the work
    // under way at most, which endWork() waits for.
    static void dropQueuedWork();
    // dropQueuedWork(), then waits up to `waitMs` for the work under way and
    // the picture thread to end: the application's end, before static
    // objects go. True when the thread has ended. Any thread but the
    // picture thread.
    static bool endWork(int waitMs);
};
