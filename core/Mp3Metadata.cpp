#include "core/Mp3Metadata.h"

#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "core/ToolPath.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <atomic>

namespace {

std::atomic<int> ffmpegTimeoutMs{30000};

// How much of ffmpeg's standard error is kept for the log: its last lines are
// the ones that say what went wrong, and a run that floods the pipe must not
// grow the process without bound.
constexpr int kErrorOutputTail = 8 * 1024;

constexpr qint64 kCopyChunk = 1024 * 1024;

// The cover file ffmpeg gets: the picture itself when the cached thumbnail
// name says JPEG, otherwise a JPEG copy beside the picture. Empty when the
// copy cannot be made.
QString jpegCover(const QString &cachedPath, const QString &picture)
{
    if (QFileInfo(cachedPath).suffix().toLower() == QLatin1String("jpg"))
        return picture;
    const QString cover = picture + QStringLiteral(".jpg");
    const QImage image(picture);
    if (image.isNull() || !image.save(cover, "JPEG", 100)) {
        qDebug().noquote() << "[id3] cover cannot be saved as JPEG:" << cover;
        return QString();
    }
    return cover;
}

struct RunResult
{
    bool timedOut = false;
    QProcess::ProcessError error = QProcess::UnknownError;
    QString errorString;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = 0;
};

// Runs the program with its arguments (no shell) in a local event loop until
// it finishes, cannot be run, or overstays the time limit and is killed.
RunResult runFfmpeg(const QString &program, const QStringList &arguments)
{
    QProcess process;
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

    RunResult result;
    QObject::connect(&limit, &QTimer::timeout, &process, [&] {
        result.timedOut = true;
        process.kill();
    });

    process.start(program, arguments, QIODevice::ReadWrite);
    limit.start(ffmpegTimeoutMs.load());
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
    qDebug().noquote() << "ffmpeg error:" << logged;

    result.error = process.error();
    result.errorString = process.errorString();
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    return result;
}

// Puts the content of `newFile` in the place of `target`. The content is
// written into a temporary file beside `target` (QSaveFile), which takes over
// the original's permissions and replaces it in one rename only once every
// byte is written and flushed. So `target` is at every moment either the
// original or the complete new file, also when `newFile` lies on another file
// system (the cache folder often does) and the copy fails part way, as on a
// full disk; an uncommitted temporary file is removed with `out`. `newFile`
// is removed either way.
bool replaceWithNewFile(const QString &newFile, const QString &target)
{
    QFile in(newFile);
    QSaveFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    qint64 copied = 0;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        copied += chunk.size();
    }
    // commit() does not look at the last flush of the write buffer: a write
    // that fails there (a full disk) is caught here.
    ok = ok && copied == in.size() && out.flush() && out.commit();
    if (!ok)
        qDebug().noquote() << "[id3] cannot put the tagged file in place:" << target << out.errorString()
                           << in.errorString();
    in.close();
    QFile::remove(newFile);
    return ok;
}

} // namespace

void setMp3MetadataTimeout(int ms)
{
    ffmpegTimeoutMs = ms;
}

int set_mp3_metadata(const QString &filePath, const QString &coverUrl, const QString &title,
                     const QString &artist, const QString &album, const QString &track, bool flag)
{
    Q_UNUSED(flag)

    if (!QFileInfo(filePath).isFile()) {
        qDebug() << "Input file does not exist:" << filePath;
        return -1;
    }

    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cacheFolder)) {
        qDebug() << "Failed to create cache directory:" << cacheFolder;
        return -1;
    }
    const QString output = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString()
        + QLatin1Char('.') + QFileInfo(filePath).suffix();

    QStringList arguments{QStringLiteral("-i"), filePath};

    // The cover: the cached thumbnail of the link, else a fresh fetch of it.
    const QString cachedPath = StoragePath::urlSnapshotPath(coverUrl);
    QString picture = cachedPath;
    if (!QFileInfo::exists(picture) || QImage(picture).isNull())
        download_image_sync(coverUrl, picture);
    const bool hasCover = QFileInfo::exists(picture) && !QImage(picture).isNull();
    if (hasCover) {
        const QString cover = jpegCover(cachedPath, picture);
        if (cover.isEmpty())
            return -1;
        arguments << QStringLiteral("-i") << cover << QStringLiteral("-map") << QStringLiteral("0")
                  << QStringLiteral("-map") << QStringLiteral("1") << QStringLiteral("-c:v:1")
                  << QStringLiteral("mjpeg");
    }

    arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    const std::pair<const char *, const QString &> tags[] = {
        {"title", title}, {"artist", artist}, {"album", album}, {"track", track}};
    for (const auto &tag : tags) {
        if (!tag.second.isEmpty())
            arguments << QStringLiteral("-metadata")
                      << QStringLiteral("%1=%2").arg(QLatin1String(tag.first), tag.second);
    }
    arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
    if (hasCover)
        arguments << QStringLiteral("-metadata:s:v") << QStringLiteral("title=Album cover")
                  << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)");
    arguments << QStringLiteral("-y") << output;

    const RunResult run = runFfmpeg(tool_path(QStringLiteral("ffmpeg")), arguments);

    if (run.timedOut) {
        qDebug().noquote() << "[id3] ffmpeg killed after" << ffmpegTimeoutMs.load() << "ms";
        QFile::remove(output);
        return -1;
    }
    if (run.error != QProcess::UnknownError) {
        qDebug() << "启动失败，错误原因：" << run.errorString;
        QFile::remove(output);
        return -1;
    }
    if (run.exitStatus != QProcess::NormalExit || run.exitCode != 0) {
        QFile::remove(output);
        return -1;
    }
    return replaceWithNewFile(output, filePath) ? 0 : -1;
}
