#include "tests/support/AudioFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <asffile.h>
#include <asfpicture.h>
#include <mp4file.h>

namespace {

// The real ffmpeg, whatever fake a test has put in place of tool_path().
QString realFfmpeg()
{
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

TagLib::String taglibString(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG");
}

const QHash<QString, QString> &id3v1Keys()
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("title"), QStringLiteral("TIT2")}, {QStringLiteral("artist"), QStringLiteral("TPE1")},
        {QStringLiteral("album"), QStringLiteral("TALB")}, {QStringLiteral("date"), QStringLiteral("TDRC")},
        {QStringLiteral("comment"), QStringLiteral("COMM")}, {QStringLiteral("track"), QStringLiteral("TRCK")},
        {QStringLiteral("genre"), QStringLiteral("TCON")}};
    return keys;
}

QMutex cacheMutex;

// Made files by description, in a folder removed when the process ends.
QHash<QString, QString> &madeFiles()
{
    static QHash<QString, QString> files;
    return files;
}

QString cacheFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/songvane-audio-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

AudioFixture::AudioFixture(Format format)
    : m_format(format)
{
}

AudioFixture &AudioFixture::seconds(double seconds)
{
    m_seconds = seconds;
    return *this;
}

AudioFixture &AudioFixture::tag(const QString &key, const QString &value)
{
    m_tags.append(qMakePair(key, value));
    return *this;
}

AudioFixture &AudioFixture::attachedCover(const QByteArray &encodedPicture)
{
    m_cover = encodedPicture;
    return *this;
}

AudioFixture &AudioFixture::videoStream(const QString &pixelFormat, QSize size)
{
    m_videoPixelFormat = pixelFormat;
    m_videoSize = size;
    return *this;
}

AudioFixture &AudioFixture::id3v1Only()
{
    m_id3v1Only = true;
    return *this;
}

QString AudioFixture::suffix(Format format)
{
    switch (format) {
    case Mp3:
        return QStringLiteral("mp3");
    case M4a:
        return QStringLiteral("m4a");
    case Flac:
        return QStringLiteral("flac");
    case Wma:
        return QStringLiteral("wma");
    }
    return QString();
}

QByteArray AudioFixture::picture(const char *format, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool AudioFixture::writeEmptyFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString AudioFixture::cacheKey() const
{
    QByteArray text = suffix(m_format).toUtf8() + '|' + QByteArray::number(m_seconds) + '|'
        + m_videoPixelFormat.toUtf8() + 'x' + QByteArray::number(m_videoSize.width()) + 'x'
        + QByteArray::number(m_videoSize.height()) + '|' + (m_id3v1Only ? "v1" : "") + '|'
        + QCryptographicHash::hash(m_cover, QCryptographicHash::Md5).toHex();
    for (const auto &tag : m_tags)
        text += '|' + tag.first.toUtf8() + '\x1f' + tag.second.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

bool AudioFixture::writeTo(const QString &path) const
{
    QString made;
    {
        QMutexLocker lock(&cacheMutex);
        const QString key = cacheKey();
        made = madeFiles().value(key);
        if (made.isEmpty()) {
            const QString folder = cacheFolder();
            if (folder.isEmpty())
                return false;
            made = folder + QLatin1Char('/') + key + QLatin1Char('.') + suffix(m_format);
            if (!make(made)) {
                QFile::remove(made);
                return false;
            }
            madeFiles().insert(key, made);
        }
    }
    QFile::remove(path);
    if (!QFile::copy(made, path)) {
        qWarning() << "[AudioFixture] cannot copy to" << path;
        return false;
    }
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                           | QFile::ReadOther);
}

// Keys the MP4 muxer writes as iTunes atoms; others go in as freeform items.
bool AudioFixture::isM4aFreeformKey(const QString &key) const
{
    static const QSet<QString> known{
        QStringLiteral("title"),   QStringLiteral("artist"),       QStringLiteral("album"),
        QStringLiteral("genre"),   QStringLiteral("date"),         QStringLiteral("track"),
        QStringLiteral("disc"),    QStringLiteral("album_artist"), QStringLiteral("composer"),
        QStringLiteral("comment"), QStringLiteral("copyright"),    QStringLiteral("lyrics"),
        QStringLiteral("grouping")};
    return m_format == M4a && !known.contains(key);
}

bool AudioFixture::make(const QString &path) const
{
    const QString ffmpeg = realFfmpeg();
    if (ffmpeg.isEmpty()) {
        qWarning() << "[AudioFixture] no ffmpeg executable";
        return false;
    }
    const QString duration = QString::number(m_seconds);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(duration)};

    // FFmpeg stores attached pictures in every container but ASF, where
    // TagLib adds it afterwards.
    const bool coverByFfmpeg = !m_cover.isEmpty() && m_format != Wma;
    const QString coverFile = path + (isPng(m_cover) ? QStringLiteral(".cover.png") : QStringLiteral(".cover.jpg"));
    if (coverByFfmpeg) {
        QFile file(coverFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_cover) != m_cover.size())
            return false;
        arguments << QStringLiteral("-i") << coverFile;
    }
    const bool video = !m_videoPixelFormat.isEmpty();
    if (video) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=%1x%2:rate=4:duration=%3")
                         .arg(m_videoSize.width())
                         .arg(m_videoSize.height())
                         .arg(duration);
    }
    arguments << QStringLiteral("-map") << QStringLiteral("0:a");
    if (coverByFfmpeg || video)
        arguments << QStringLiteral("-map") << QStringLiteral("1:v");
    arguments << QStringLiteral("-ac") << QStringLiteral("1");

    QString muxer;
    switch (m_format) {
    case Mp3:
        arguments << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
                  << QStringLiteral("32k");
        muxer = QStringLiteral("mp3");
        break;
    case M4a:
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("32k");
        // The iTunes flavour takes no plain video stream.
        muxer = video ? QStringLiteral("mp4") : QStringLiteral("ipod");
        break;
    case Flac:
        arguments << QStringLiteral("-c:a") << QStringLiteral("flac");
        muxer = QStringLiteral("flac");
        break;
    case Wma:
        arguments << QStringLiteral("-c:a") << QStringLiteral("wmav2") << QStringLiteral("-b:a")
                  << QStringLiteral("32k");
        muxer = QStringLiteral("asf");
        break;
    }
    if (coverByFfmpeg) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-disposition:v:0")
                  << QStringLiteral("attached_pic");
    } else if (video) {
        const QString codec = m_videoPixelFormat.startsWith(QLatin1String("yuvj")) ? QStringLiteral("mjpeg")
            : m_videoPixelFormat.startsWith(QLatin1String("yuv"))                  ? QStringLiteral("ffv1")
                                                                                   : QStringLiteral("png");
        arguments << QStringLiteral("-c:v") << codec << QStringLiteral("-pix_fmt") << m_videoPixelFormat;
    }
    for (const auto &tag : m_tags) {
        if (isM4aFreeformKey(tag.first))
            continue;
        // Without an ID3v2 tag the MP3 muxer fills the ID3v1 tag only from
        // values under ID3v2 frame names.
        const QString key = m_format == Mp3 && m_id3v1Only ? id3v1Keys().value(tag.first, tag.first) : tag.first;
        arguments << QStringLiteral("-metadata") << key + QLatin1Char('=') + tag.second;
    }
    if (m_format == Mp3 && m_id3v1Only)
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("0") << QStringLiteral("-write_id3v1")
                  << QStringLiteral("1");
    arguments << QStringLiteral("-f") << muxer << QStringLiteral("-y") << path;

    QProcess process;
    process.start(ffmpeg, arguments);
    const bool finished = process.waitForStarted(30000) && process.waitForFinished(60000);
    QFile::remove(coverFile);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "[AudioFixture] ffmpeg failed:" << arguments << process.readAllStandardError();
        return false;
    }
    return addWithTagLib(path);
}

// What ffmpeg cannot write: freeform M4A items and the WMA cover.
bool AudioFixture::addWithTagLib(const QString &path) const
{
    const QByteArray name = QFile::encodeName(path);
    if (m_format == M4a) {
        bool any = false;
        TagLib::MP4::File file(name.constData());
        if (!file.isValid() || !file.tag())
            return false;
        for (const auto &tag : m_tags) {
            if (isM4aFreeformKey(tag.first)) {
                file.tag()->setItem(taglibString(QStringLiteral("----:com.apple.iTunes:") + tag.first),
                                    TagLib::StringList(taglibString(tag.second)));
                any = true;
            }
        }
        return !any || file.save();
    }
    if (m_format == Wma && !m_cover.isEmpty()) {
        TagLib::ASF::File file(name.constData());
        if (!file.isValid() || !file.tag())
            return false;
        TagLib::ASF::Picture picture;
        picture.setMimeType(isPng(m_cover) ? "image/png" : "image/jpeg");
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setPicture(TagLib::ByteVector(m_cover.constData(), static_cast<unsigned int>(m_cover.size())));
        file.tag()->addAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        return file.save();
    }
    return true;
}
