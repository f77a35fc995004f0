#include "core/FfmpegRunner.h"

#include "core/LimitedProcess.h"

#include "core/FileHelpers.h"
#include "core/OutsidePicture.h"
#include "core/ToolPath.h"

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> timeLimitMs{30000};

// How much of ffmpeg's standard error is kept: its last lines say what went
// wrong, and a run that floods the pipe must not grow the process unbounded.
constexpr int kErrorOutputTail = 8 * 1024;

} // namespace

int ffmpeg_time_limit()
{
    return timeLimitMs.load();
}

void set_ffmpeg_time_limit(int ms)
{
    timeLimitMs = ms;
}

FfmpegRun run_ffmpeg(const QStringList &arguments)
{
    // ffmpeg reads the user's songs: it gets the limits of a reader, and
    // may write what a copy of its inputs with a cover takes.
    const quint64 inputs = LimitedProcess::inputBytes(arguments);
    LimitedProcess::Limits limits;
    limits.cpuSeconds = LimitedProcess::cpuSecondsForSong(inputs);
    limits.fileBytes = 2 * inputs + (quint64(64) << 20);
    LimitedProcess process(limits);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);

    QByteArray errorOutput;
    qint64 errorOutputLeftOut = 0;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        errorOutput += process.readAllStandardError();
        if (errorOutput.size() > kErrorOutputTail) {
            errorOutputLeftOut += errorOutput.size() - kErrorOutputTail;
            errorOutput.remove(0, errorOutput.size() - kErrorOutputTail);
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&process] { process.readAllStandardOutput(); });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);

    FfmpegRun result;
    QObject::connect(&limit, &QTimer::timeout, &process, [&] {
        result.timedOut = true;
        process.kill();
    });

    process.start(tool_path(QStringLiteral("ffmpeg")), arguments, QIODevice::ReadWrite);
    limit.start(timeLimitMs.load());
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    limit.stop();
    // errorOccurred can end the loop while the program still runs (a broken
    // pipe); it is not left behind.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    errorOutput += process.readAllStandardError();

    QString logged = QString::fromLocal8Bit(errorOutput.right(kErrorOutputTail));
    if (errorOutputLeftOut > 0)
        logged.prepend(QStringLiteral("(%1 bytes before this left out)\n").arg(errorOutputLeftOut));

    result.started = process.error() != QProcess::FailedToStart;
    result.error = process.error();
    result.errorString = process.errorString();
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.errorOutput = logged;
    return result;
}

QString jpeg_cover(const QString &picture, const QString &namedAs, bool *isPicture)
{
    // A site's picture, decoded whatever its name says: one that does not
    // decode, or that OutsidePicture refuses, is no cover.
    const QImage image = OutsidePicture::read(picture);
    if (isPicture)
        *isPicture = !image.isNull();
    if (image.isNull()) {
        qDebug().noquote() << "[id3] the cover is no picture, or too large:" << picture;
        return QString();
    }
    const QString name = namedAs.isEmpty() ? picture : namedAs;
    if (QFileInfo(name).suffix().toLower() == QLatin1String("jpg"))
        return picture;
    const QString cover = picture + QStringLiteral(".jpg");
    // Written whole or not at all: another write of the same cover may be
    // reading it meanwhile. A link at the cover's name is replaced, never
    // written through.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 100)
        || !save_cache_file_atomically(cover, jpeg)) {
        qDebug().noquote() << "[id3] cover cannot be saved as JPEG:" << cover;
        return QString();
    }
    return cover;
}
