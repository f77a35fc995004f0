#include "lyrics/ID3Task.h"

#include "core/Config.h"
#include "core/FfmpegRunner.h"
#include "core/FileHelpers.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LyricFileNames.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/LyricsFrames.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString kMetadata = QStringLiteral("-metadata");

QString pair(const QString &key, const QString &value)
{
    return QStringLiteral("%1=%2").arg(key, value);
}

QString trackValue(const QString &trackMin, const QString &trackMax)
{
    return trackMax.isEmpty() ? trackMin : trackMin + QLatin1Char('/') + trackMax;
}

QString workingCopy(const QString &folder, const QString &suffix)
{
    return folder + QLatin1Char('/') + QUuid::createUuid().toString() + QLatin1Char('.') + suffix;
}

void removeWorkingCopies(std::initializer_list<QString> paths)
{
    for (const QString &path : paths) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

ID3Task::ID3Task(QObject *parent)
    : QObject(parent)
    , m_flags(std::make_shared<Flags>())
{
}

void ID3Task::run()
{
    if (m_flags->stop) {
        m_flags->ended = true;
        return;
    }
    const int ret = setID3TagsByCmd(m_info.path, m_info.localCover, m_info.title, m_info.artist, m_info.album,
                                    m_info.genre, m_info.date, m_info.trackMin, m_info.trackMax, false);
    emit ID3DataManage::instance()->sWriteID3Finish(m_info.id, ret);
    m_flags->ended = true;
    emit sFinish(this);
}

int ID3Task::setID3TagsByCmd(const QString &path, const QString &cover, const QString &title,
                             const QString &artist, const QString &album, const QString &genre,
                             const QString &date, const QString &trackMin, const QString &trackMax, bool clear)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("mp3"))
        return setMP3(path, cover, title, artist, album, genre, date, trackMin, trackMax, clear);
    return setID3(path, cover, title, artist, album, genre, date, trackMin, trackMax, clear);
}

int ID3Task::setMP3(const QString &path, const QString &cover, const QString &title, const QString &artist,
                    const QString &album, const QString &genre, const QString &date, const QString &trackMin,
                    const QString &trackMax, bool clear)
{
    return write(true, path, cover, title, artist, album, genre, date, trackMin, trackMax, clear);
}

int ID3Task::setID3(const QString &path, const QString &cover, const QString &title, const QString &artist,
                    const QString &album, const QString &genre, const QString &date, const QString &trackMin,
                    const QString &trackMax, bool clear)
{
    return write(false, path, cover, title, artist, album, genre, date, trackMin, trackMax, clear);
}

int ID3Task::write(bool mp3, const QString &path, const QString &cover, const QString &title,
                   const QString &artist, const QString &album, const QString &genre, const QString &date,
                   const QString &trackMin, const QString &trackMax, bool clear)
{
    if (!QFileInfo(path).isFile()) {
        qDebug() << "Input file does not exist:" << path;
        return -1;
    }
    if (!cover.isEmpty() && !QFileInfo(cover).isFile()) {
        qDebug() << "[id3] cover does not exist:" << cover;
        return -1;
    }
    const QString wantedLyricPath = lyricFilePath(path, lyricFormat());
    if (wantedLyricPath.isEmpty()) {
        qDebug() << "[id3] no lyric file name besides the audio file itself:" << path;
        return -1;
    }
    const QString lyricPath = lyricFileForWrite(wantedLyricPath, m_info.lyricsPath);

    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cacheFolder)) {
        qDebug() << "Failed to create cache directory:" << cacheFolder;
        return -1;
    }
    const QString suffix = QFileInfo(path).suffix();
    const QString stripped = workingCopy(cacheFolder, suffix);
    const QString output = workingCopy(cacheFolder, suffix);
    qDebug() << "tmpFile:" << stripped;
    if (!removeID3Metadata(path, stripped)) {
        removeWorkingCopies({stripped});
        return -1;
    }

    QString jpeg;
    if (!cover.isEmpty()) {
        jpeg = jpeg_cover(cover);
        if (jpeg.isEmpty()) {
            removeWorkingCopies({stripped});
            return -1;
        }
    }

    QStringList arguments{QStringLiteral("-i"), stripped};
    if (mp3) {
        if (!jpeg.isEmpty())
            arguments << QStringLiteral("-i") << jpeg << QStringLiteral("-map") << QStringLiteral("0")
                      << QStringLiteral("-map") << QStringLiteral("1") << QStringLiteral("-c:v:1")
                      << QStringLiteral("mjpeg");
        arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    } else if (!jpeg.isEmpty()) {
        arguments << QStringLiteral("-i") << jpeg << QStringLiteral("-map") << QStringLiteral("0")
                  << QStringLiteral("-map") << QStringLiteral("1") << QStringLiteral("-c") << QStringLiteral("copy")
                  << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic");
    } else {
        // Without a codec ffmpeg would encode the audio anew: one lossy
        // generation per write of an M4A or WMA file.
        arguments << QStringLiteral("-c") << QStringLiteral("copy");
    }

    const std::pair<const char *, const QString &> tags[] = {
        {"title", title}, {"artist", artist}, {"album", album}, {"genre", genre}, {"date", date}};
    for (const auto &tag : tags) {
        const bool genreTag = qstrcmp(tag.first, "genre") == 0;
        if (!tag.second.isEmpty() || (clear && (mp3 || !genreTag)))
            arguments << kMetadata << pair(QLatin1String(tag.first), tag.second);
    }
    const bool withTrack = !trackMin.isEmpty() || clear;
    if (mp3) {
        arguments << kMetadata << pair(QStringLiteral("PATH"), lyricPath);
        if (clear)
            arguments << kMetadata << pair(QStringLiteral("lyrics"), QString());
        if (withTrack)
            arguments << kMetadata << pair(QStringLiteral("track"), trackValue(trackMin, trackMax));
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
        if (!jpeg.isEmpty())
            arguments << QStringLiteral("-metadata:s:v") << QStringLiteral("title=Album cover")
                      << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)");
        arguments << QStringLiteral("-y") << output;
    } else {
        if (withTrack)
            arguments << kMetadata << pair(QStringLiteral("track"), trackValue(trackMin, trackMax));
        arguments << kMetadata << pair(QStringLiteral("PATH"), lyricPath) << output;
    }

    const FfmpegRun run = run_ffmpeg(arguments);
    qDebug().noquote() << "Error:" << run.errorOutput;
    if (!run.succeeded() || !isNonEmptyFile(output)) {
        qDebug() << "ID3 write Error:" << run.exitStatus << run.exitCode << run.errorString
                 << (run.timedOut ? "(killed at the time limit)" : "");
        removeWorkingCopies({stripped, output});
        return -1;
    }
    removeWorkingCopies({stripped});
    if (QFileInfo(path).suffix().compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0)
        writeM4aLyricsPath(output, lyricPath);

    const QString lyrics = !m_info.srtLyrics.isEmpty()  ? m_info.srtLyrics
        : !m_info.syncedLyrics.isEmpty()                ? m_info.syncedLyrics
                                                        : m_info.plainLyrics;
    if (!lyrics.isEmpty())
        writeLyricsWithTagLib(output, lyrics);

    QString error;
    if (!replace_file_with(output, path, &error)) {
        qDebug().noquote() << "[id3] cannot put the tagged file in place:" << path << error;
        return -1;
    }
    return saveLrc(lyricPath);
}

bool ID3Task::removeID3Metadata(const QString &source, const QString &target)
{
    const FfmpegRun run = run_ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-vn"), kMetadata,
                                      QStringLiteral("title="), kMetadata, QStringLiteral("artist="), kMetadata,
                                      QStringLiteral("genre="), kMetadata, QStringLiteral("track="),
                                      QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                                      QStringLiteral("copy"), target});
    if (!run.started) {
        qDebug() << "FFmpeg failed to start.";
        return false;
    }
    if (!run.succeeded()) {
        qDebug().noquote() << "FFmpeg error:" << run.errorOutput;
        return false;
    }
    if (!isNonEmptyFile(target)) {
        qDebug().noquote() << "FFmpeg error: no audio copied from" << source;
        return false;
    }
    return true;
}

void ID3Task::writeLyricsWithTagLib(const QString &file, const QString &lyrics)
{
    ::writeLyricsWithTagLib(file, lyrics);
}

int ID3Task::saveLrc(QString lyricPath)
{
    switch (ID3DataManage::instance()->recordLyricsPath(m_info.id, lyricPath)) {
    case ID3DataManage::LyricsPathRecordGone:
        return -1;
    case ID3DataManage::LyricsPathMatchPending:
        return 0;
    case ID3DataManage::LyricsPathRecorded:
        break;
    }
    if (!Config::Instance()->getSaveLyricsAsLocal())
        return 0;

    const QByteArray content = QByteArrayLiteral("\xEF\xBB\xBF") + lyricFileText(lyricPath).toUtf8();
    QString error;
    if (!save_file_atomically(lyricPath, content, &error)) {
        qDebug().noquote() << "[id3] cannot write the lyric file:" << lyricPath << error;
        return -1;
    }
    return 0;
}

QString ID3Task::lyricFilePath(const QString &audioPath, const QString &format)
{
    const int slash = audioPath.lastIndexOf(QLatin1Char('/'));
    const int dot = audioPath.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? audioPath.left(dot) : audioPath;
    const QString lyricPath = base + QLatin1Char('.') + lyricExtension(format);
    // Compared without letter case: on a file system that ignores it, "a.LRC"
    // and "a.lrc" are one file.
    if (lyricPath.compare(audioPath, Qt::CaseInsensitive) == 0)
        return QString();
    return lyricPath;
}

QString ID3Task::lyricFormat() const
{
    const QString format = Config::Instance()->getSettingDownloadFormat();
    if (lyricExtension(format) == QLatin1String("srt") && m_info.srtLyrics.isEmpty()
        && convertSyncedLrcToSrt(m_info.syncedLyrics).isEmpty())
        return QStringLiteral("Lrc");
    return format;
}

QString ID3Task::lyricFileText(const QString &lyricPath) const
{
    const QString path = lyricPath.toLower();
    if (path.endsWith(QLatin1String(".lrc")) || path.endsWith(QLatin1String(".txt")))
        return !m_info.syncedLyrics.isEmpty() ? m_info.syncedLyrics : m_info.plainLyrics;
    return !m_info.srtLyrics.isEmpty() ? m_info.srtLyrics : convertSyncedLrcToSrt(m_info.syncedLyrics);
}
