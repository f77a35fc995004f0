#pragma once

// The ffmpeg and ffprobe executables on the path, as readers of the files a
// test wrote that share no code with ours.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// How long one run may take: seconds of CPU time at most, but minutes of
// wall time on a machine loaded several times over; the bound only ends a
// run that hangs, before the test's own time-out does.
constexpr int kToolWaitMs = 240000;

inline QString toolPath(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs the tool `program` (found on the path) to its end; true when it
// exited with 0, with its standard output in *output when given.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(toolPath(program), arguments);
    if (!process.waitForFinished(kToolWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The container tags ffprobe reads from the file at `path`.
inline QVariantMap probedTags(const QString &path)
{
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"), QStringLiteral("-of"),
                  QStringLiteral("json"), path},
                 &json))
        return {};
    return QJsonDocument::fromJson(json)
        .object()
        .value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("tags"))
        .toObject()
        .toVariantMap();
}

// A checksum of every audio packet of the file at `path`, read by ffmpeg
// without decoding.
inline QByteArray audioHash(const QString &path)
{
    QByteArray hash;
    runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                       QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                                       QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("md5"),
                                       QStringLiteral("-")},
            &hash);
    return hash;
}
