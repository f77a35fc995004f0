#pragma once

// The development server's sample media, for trying downloads: a few seconds
// of tone as "/media/sample.mp3" and the tone with a moving test picture as
// "/media/sample.mp4". Both are made with the ffmpeg executable the first
// time they are asked for (nothing binary lives in the source tree), kept in
// memory for the server's life and served with ranges, so that a download
// that stopped goes on where it stopped. Kept apart from the other routes:
// DevServerRoutes.cpp installs them.

#include "core/FfmpegRunner.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

inline QString devServerSampleMp3Path()
{
    return QStringLiteral("/media/sample.mp3");
}

inline QString devServerSampleMp4Path()
{
    return QStringLiteral("/media/sample.mp4");
}

// The bytes of the sample of that suffix ("mp3" or "mp4"), made on the first
// call; empty, with a log line, when ffmpeg cannot make it (it is tried
// again on the next call). Any thread.
inline QByteArray devServerSampleMedia(const QString &suffix)
{
    static QMutex mutex;
    static std::map<QString, QByteArray> made;
    QMutexLocker locker(&mutex);
    const auto found = made.find(suffix);
    if (found != made.end())
        return found->second;

    const QString seconds = QStringLiteral("4");
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + seconds};
    if (suffix == QLatin1String("mp3")) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
                  << QStringLiteral("128k") << QStringLiteral("-metadata")
                  << QStringLiteral("title=Songvane sample tone");
    } else if (suffix == QLatin1String("mp4")) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + seconds
                  << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v")
                  << QStringLiteral("5") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-b:a") << QStringLiteral("96k") << QStringLiteral("-movflags")
                  << QStringLiteral("+faststart") << QStringLiteral("-metadata")
                  << QStringLiteral("title=Songvane sample clip");
    } else {
        return QByteArray();
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sample.") + suffix);
    arguments << target;
    const FfmpegRun run = run_ffmpeg(arguments);
    QFile file(target);
    if (!dir.isValid() || !run.succeeded() || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[devserver] cannot make the sample" << suffix << "with ffmpeg:" << run.errorString
                             << run.errorOutput.right(300);
        return QByteArray();
    }
    const QByteArray bytes = file.readAll();
    made[suffix] = bytes;
    return bytes;
}

inline void installMediaRoutes(TestHttpServer &server)
{
    const auto sample = [](const QString &suffix, const QByteArray &type) {
        return [suffix, type](const HttpRequest &) {
            const QByteArray bytes = devServerSampleMedia(suffix);
            if (bytes.isEmpty())
                return HttpResponse::text(503, "The sample could not be made: is ffmpeg installed?\n");
            HttpResponse response = HttpResponse::text(200, bytes, type);
            response.acceptRanges = true;
            return response;
        };
    };
    server.route("GET", devServerSampleMp3Path(), sample(QStringLiteral("mp3"), "audio/mpeg"));
    server.route("GET", devServerSampleMp4Path(), sample(QStringLiteral("mp4"), "video/mp4"));
}
