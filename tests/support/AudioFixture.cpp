/*
 * Makes short sine-tone audio files for tests from a description built up by chained setters.
 * writeTo() and prepare() turn the description into a cache key; on a miss make() runs ffmpeg for
 * the sound, tags and cover, and addWithTagLib() then adds what is left to the finished file. Made
 * files stay in a temporary folder shared by the process, with cacheMutex guarding the table of
 * them, and a test gets its own copy. The static writers for Ogg, Matroska and empty files go past
 * this cache and write straight to the path given.
 */
#include "tests/support/AudioFixture.h"

#include "core/ByteOrder.h"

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
#include <QThread>
#include <QThreadPool>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4coverart.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <popularimeterframe.h>
#include <textidentificationframe.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

#include <vector>

namespace {

// The real ffmpeg, whatever fake a test has put in place of tool_path().
QString realFfmpeg()
{
    // An ffmpeg next to the test program wins over one on the PATH. With neither, the result is
    // empty, which make() reports as a failure.
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

TagLib::String taglibString(const QString &text)
{
    // The encoding has to be named, because TagLib takes a plain char pointer as Latin-1 and would
    // garble anything outside ASCII.
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG");
}

// The MIME type of a picture added with TagLib, told by its bytes: PNG, GIF,
// BMP, TIFF, else JPEG.
const char *pictureMimeType(const QByteArray &bytes)
{
    if (isPng(bytes))
        return "image/png";
    if (bytes.startsWith("GIF8"))
        return "image/gif";
    if (bytes.startsWith("BM"))
        return "image/bmp";
    // The lengths are given because both marks hold a zero byte: as a plain C string "MM\0*" would
    // end after "MM" and match too much.
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return "image/tiff";
    return "image/jpeg";
}

// The kind of an M4A cover ("covr" knows JPEG, PNG, GIF and BMP).
TagLib::MP4::CoverArt::Format coverFormat(const QByteArray &bytes)
{
    // Held as a QByteArray so that the comparisons below look at the text and not at the pointers.
    const QByteArray type = pictureMimeType(bytes);
    if (type == "image/png")
        return TagLib::MP4::CoverArt::PNG;
    if (type == "image/gif")
        return TagLib::MP4::CoverArt::GIF;
    if (type == "image/bmp")
        return TagLib::MP4::CoverArt::BMP;
    // TIFF ends up here too, since it has no case above.
    return TagLib::MP4::CoverArt::JPEG;
}

// ffmpeg learns an input picture's size and pixel format by decoding it,
// seconds of CPU time for a PNG of thousands of pixels a side (the covers
// that state a huge size). For such a PNG they are given from its header
// instead, as ffmpeg's PNG decoder would report them, so that nothing is
// decoded and the file made is the same; other pictures are probed.
QStringList largePngInputOptions(const QByteArray &bytes)
{
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for length, 4 for type, 13 for
    // data and 4 for the checksum. This check makes the fixed offsets below valid.
    if (!isPng(bytes) || bytes.size() < 33 || bytes.mid(12, 4) != "IHDR")
        return {};
    const quint32 width = bigEndianAt(bytes, 16, 4);
    const quint32 height = bigEndianAt(bytes, 20, 4);
    // Widened before multiplying, as two 32-bit sides can overflow. The limit is 16777216 pixels:
    // 4096x4096 gets the options, 4096x4095 is left to ffmpeg's probing.
    if (quint64(width) * height < quint64(16) * 1024 * 1024)
        return {};
    const int depth = quint8(bytes.at(24));
    const int colour = quint8(bytes.at(25));
    // The key is the PNG colour type in the high byte and the bit depth in the low one, so 8-bit
    // RGB (type 2) is 2 * 256 + 8 = 520. Combinations not listed, such as palette images or depths
    // below 8, find no format and fall back to probing.
    static const QHash<int, QString> formats{
        {0 << 8 | 8, QStringLiteral("gray")},   {0 << 8 | 16, QStringLiteral("gray16be")},
        {2 << 8 | 8, QStringLiteral("rgb24")},  {2 << 8 | 16, QStringLiteral("rgb48be")},
        {4 << 8 | 8, QStringLiteral("ya8")},    {6 << 8 | 8, QStringLiteral("rgba")},
        {6 << 8 | 16, QStringLiteral("rgba64be")}};
    const QString format = formats.value(colour << 8 | depth);
    if (format.isEmpty())
        return {};
    // The file name is taken as it is, never as a pattern of numbered files.
    return {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"), QStringLiteral("none"),
            QStringLiteral("-pixel_format"), format,
            QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(width).arg(height)};
}

TagLib::ByteVector bytes(const QByteArray &data)
{
    // The length is passed along because picture data holds zero bytes, at which a C string would
    // end.
    return TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size()));
}

// From the tag keys tests use to the names make() hands to ffmpeg for an MP3 with only an ID3v1
// tag. A key not found here is passed on unchanged.
const QHash<QString, QString> &id3v1Keys()
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("title"), QStringLiteral("TIT2")}, {QStringLiteral("artist"), QStringLiteral("TPE1")},
        {QStringLiteral("album"), QStringLiteral("TALB")}, {QStringLiteral("date"), QStringLiteral("TDRC")},
        {QStringLiteral("comment"), QStringLiteral("comment")}, {QStringLiteral("track"), QStringLiteral("TRCK")},
        {QStringLiteral("genre"), QStringLiteral("TCON")}};
    return keys;
}

// How long one ffmpeg or ffprobe run may take. A short sine tone takes a
// second of CPU time or two; on a machine loaded several times over by other
// builds and tests that may stretch to minutes of wall time, so the bound is
// only there to end a run that hangs, and ends before the test's own
// time-out so that the warning says which file it was.
constexpr int kToolWaitMs = 240000;

// Guards madeFiles(). writeTo() holds it while it makes a file; prepare() takes it only to choose
// what to make and later to enter the results, so that its ffmpeg runs can overlap.
QMutex cacheMutex;

// Made files by description, in a folder removed when the process ends.
QHash<QString, QString> &madeFiles()
{
    static QHash<QString, QString> files;
    return files;
}

QString cacheFolder()
{
    // A function-local static is set up once even when several threads get here together, so
    // prepare() may call this without holding the mutex.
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

// Takes the encoded bytes of a picture file, not pixels. They are copied into the audio file
// without being encoded again.
AudioFixture &AudioFixture::attachedCover(const QByteArray &encodedPicture)
{
    m_cover = encodedPicture;
    return *this;
}

// The size counts only together with a pixel format: make() adds the test pattern when the format
// is not empty.
AudioFixture &AudioFixture::videoStream(const QString &pixelFormat, QSize size)
{
    m_videoPixelFormat = pixelFormat;
    m_videoSize = size;
    return *this;
}

// The picture becomes an ordinary video stream of one frame, copied as it is, and is not marked as
// a cover the way attachedCover() is.
AudioFixture &AudioFixture::videoFrame(const QByteArray &encodedPicture)
{
    m_videoFrame = encodedPicture;
    return *this;
}

// Has an effect on MP3 only, and wins over id3v23() in the ffmpeg arguments when both are set.
AudioFixture &AudioFixture::id3v1Only()
{
    m_id3v1Only = true;
    return *this;
}

AudioFixture &AudioFixture::id3v23()
{
    m_id3v23 = true;
    return *this;
}

// Written for MP3 only, by TagLib, with the given ID as the frame's name. Calling it twice with
// one ID adds two frames.
AudioFixture &AudioFixture::id3Frame(const QByteArray &frameId, const QString &text)
{
    m_id3Frames.append(qMakePair(frameId, text));
    return *this;
}

// The type is the picture type number that ID3v2, FLAC and ASF share, for example 3 for a front
// cover and 4 for a back cover. M4A covers have no such field, so there it is dropped.
AudioFixture &AudioFixture::addPicture(const QByteArray &encodedPicture, int type)
{
    m_pictures.append(qMakePair(encodedPicture, type));
    return *this;
}

// Written to MP3 only, and only when the email is not empty, since addWithTagLib() decides by the
// email. The ID3v2 frame keeps the rating in one byte, so it ranges from 0 to 255.
AudioFixture &AudioFixture::rating(const QString &email, int rating, int playCount)
{
    m_ratingEmail = email;
    m_rating = rating;
    m_playCount = playCount;
    return *this;
}

QString AudioFixture::ffmpegPath()
{
    return realFfmpeg();
}

// The result is part of the cache key as well as the file ending, so two formats with the same
// ending would share cached files.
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
    // This pixel format has no alpha channel, so the colour's transparency is lost.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool AudioFixture::runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(realFfmpeg(), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // A program that cannot be started makes waitForFinished() return false too. If the time runs
    // out, the QProcess destructor kills the child on return.
    return process.waitForFinished(kToolWaitMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool AudioFixture::writeEmptyFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// ffmpeg makes a one-second Vorbis file first and TagLib then adds the picture as a front cover.
// Nothing is cached, so each call costs an ffmpeg run.
bool AudioFixture::writeOggWithPicture(const QString &path, const QByteArray &picture)
{
    const int made = QProcess::execute(realFfmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                      QStringLiteral("sine=frequency=440:sample_rate=22050:duration=1"),
                                                      QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                                      QStringLiteral("-f"), QStringLiteral("ogg"), path});
    if (made != 0)
        return false;
    // The second argument skips reading the audio properties, as only the tag is needed.
    TagLib::Ogg::Vorbis::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    // The comment takes ownership of the picture in addPicture(), so it must not be deleted here.
    auto *added = new TagLib::FLAC::Picture;
    added->setType(TagLib::FLAC::Picture::FrontCover);
    added->setMimeType(pictureMimeType(picture));
    added->setData(bytes(picture));
    file.tag()->addPicture(added);
    return file.save();
}

// Each attachment is a pair of its bytes and its MIME type. They are first written to a temporary
// folder, because ffmpeg attaches files by name; the folder lasts until this method returns, after
// ffmpeg has ended.
bool AudioFixture::writeMatroska(const QString &path, const QList<QPair<QByteArray, QByteArray>> &attachments,
                                 double seconds)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(seconds),
                          QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    for (int i = 0; i < attachments.size(); ++i) {
        const QString name = folder.filePath(QStringLiteral("attachment%1").arg(i));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(attachments.at(i).first) != attachments.at(i).first.size())
            return false;
        // Closing flushes the buffered bytes to disk before ffmpeg reads the file. The metadata
        // index below counts attachment streams from 0, so it matches i as long as each turn of
        // the loop adds exactly one.
        file.close();
        arguments << QStringLiteral("-attach") << name << QStringLiteral("-metadata:s:t:%1").arg(i)
                  << QStringLiteral("mimetype=") + QString::fromLatin1(attachments.at(i).second);
    }
    arguments << QStringLiteral("-f") << QStringLiteral("matroska") << path;
    return QProcess::execute(realFfmpeg(), arguments) == 0;
}

// Hashes the audio packets as they are stored, without decoding them. Only the audio streams are
// mapped, so a change of tags or pictures leaves the result the same, while re-encoded sound
// changes it. A failed run gives an empty array.
QByteArray AudioFixture::audioStreamHash(const QString &path)
{
    QProcess process;
    process.start(realFfmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                 QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                                 QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("streamhash"),
                                 QStringLiteral("-hash"), QStringLiteral("sha256"), QStringLiteral("-")});
    process.waitForFinished(kToolWaitMs);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? process.readAllStandardOutput()
                                                                                  : QByteArray();
}

// Everything that changes the made file has to go into this text. A new setting left out here
// would make two different descriptions share one cached file. The order of tags, frames and
// pictures counts, so the same tags in another order are made again.
QString AudioFixture::cacheKey() const
{
    // The seconds are written with six significant digits, just as make() writes them for ffmpeg:
    // 1.0000001 becomes "1" in both places, so descriptions that share a key here also ask for the
    // same duration. Pictures go in as hashes to keep the text short.
    QByteArray text = suffix(m_format).toUtf8() + '|' + QByteArray::number(m_seconds) + '|'
        + m_videoPixelFormat.toUtf8() + 'x' + QByteArray::number(m_videoSize.width()) + 'x'
        + QByteArray::number(m_videoSize.height()) + '|' + (m_id3v1Only ? "v1" : "") + '|'
        + QCryptographicHash::hash(m_cover, QCryptographicHash::Md5).toHex() + '|' + (m_id3v23 ? "v23" : "")
        + '|' + m_ratingEmail.toUtf8() + '\x1f' + QByteArray::number(m_rating) + '\x1f'
        + QByteArray::number(m_playCount) + '|'
        + QCryptographicHash::hash(m_videoFrame, QCryptographicHash::Md5).toHex();
    for (const auto &tag : m_tags)
        text += '|' + tag.first.toUtf8() + '\x1f' + tag.second.toUtf8();
    for (const auto &frame : m_id3Frames)
        text += "|frame" + frame.first + '\x1f' + frame.second.toUtf8();
    for (const auto &picture : m_pictures)
        text += "|picture" + QByteArray::number(picture.second) + '\x1f'
            + QCryptographicHash::hash(picture.first, QCryptographicHash::Md5).toHex();
    // The 32 hex digits also serve as the file name in the cache folder, whatever characters the
    // tags hold.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Fills the cache for many descriptions at once, so that later writeTo() calls only copy. It works
// in three steps: choose what is missing under the lock, make those files without it, then enter
// them under the lock. One failure makes the result false, but the files that did succeed are
// kept; a failed one is tried again by the next writeTo().
bool AudioFixture::prepare(const QList<AudioFixture> &fixtures)
{
    const QString folder = cacheFolder();
    if (folder.isEmpty())
        return false;
    QList<AudioFixture> missing;
    QStringList keys;
    {
        QMutexLocker lock(&cacheMutex);
        for (const AudioFixture &fixture : fixtures) {
            const QString key = fixture.cacheKey();
            // The second test drops duplicates within the list, which would otherwise have two
            // threads writing the same part file.
            if (!madeFiles().contains(key) && !keys.contains(key)) {
                missing << fixture;
                keys << key;
            }
        }
    }
    // Has to build the same name as writeTo() does, from folder, key and suffix. The index runs
    // over missing and keys, which grow together.
    const auto finalPath = [&](int i) {
        return folder + QLatin1Char('/') + keys.at(i) + QLatin1Char('.') + suffix(missing.at(i).m_format);
    };
    // Made under names of their own, so that a writeTo() of the same
    // description on another thread meanwhile never writes the same file.
    const auto partPath = [&](int i) { return finalPath(i) + QStringLiteral(".part"); };
    // One char per result and not vector<bool>, whose packed bits would make threads writing
    // neighbouring results race with each other.
    std::vector<char> made(size_t(missing.size()), 0);
    {
        // Each make() waits on its own ffmpeg process.
        QThreadPool pool;
        // The threads mostly wait for their child process, so at least two are worth having even
        // on a single core.
        pool.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        // The index is captured by value because the loop goes on changing it while the tasks run;
        // the rest is captured by reference.
        for (int i = 0; i < missing.size(); ++i)
            pool.start([&, i] { made[size_t(i)] = missing.at(i).make(partPath(i)) ? 1 : 0; });
        // The tasks refer to locals of this method, and the results may be read only once all of
        // them have ended.
        pool.waitForDone();
    }
    bool all = true;
    QMutexLocker lock(&cacheMutex);
    for (int i = 0; i < missing.size(); ++i) {
        // Either the make failed, or another thread entered the same description in the meantime.
        // In the second case the spare part file goes, but the result stays true because made[i]
        // is 1.
        if (!made[size_t(i)] || madeFiles().contains(keys.at(i))) {
            QFile::remove(partPath(i));
            all = all && made[size_t(i)];
            continue;
        }
        // QFile::rename() does not replace an existing file, so anything under the final name has
        // to go first.
        QFile::remove(finalPath(i));
        if (!QFile::rename(partPath(i), finalPath(i))) {
            qWarning() << "[AudioFixture] cannot keep" << finalPath(i);
            QFile::remove(partPath(i));
            all = false;
            continue;
        }
        madeFiles().insert(keys.at(i), finalPath(i));
    }
    return all;
}

// Copies the cached file to the path, making it first if need be. Any file already at the path is
// replaced.
bool AudioFixture::writeTo(const QString &path) const
{
    QString made;
    {
        // Held through make(), so a second thread asking for the same description waits and then
        // finds the file instead of writing it too. The price is that files made here are made one
        // at a time, which prepare() avoids.
        QMutexLocker lock(&cacheMutex);
        const QString key = cacheKey();
        made = madeFiles().value(key);
        if (made.isEmpty()) {
            const QString folder = cacheFolder();
            if (folder.isEmpty())
                return false;
            made = folder + QLatin1Char('/') + key + QLatin1Char('.') + suffix(m_format);
            if (!make(made)) {
                // ffmpeg may have left part of a file. Nothing is entered in the table, so the
                // next call tries again.
                QFile::remove(made);
                return false;
            }
            madeFiles().insert(key, made);
        }
    }
    // QFile::copy() refuses to overwrite. The copy can run outside the lock because a file is not
    // changed any more once it is in the table.
    QFile::remove(path);
    if (!QFile::copy(made, path)) {
        qWarning() << "[AudioFixture] cannot copy to" << path;
        return false;
    }
    // Sets 0644 whatever the permissions of the cached file, so that the owner can write to the
    // copy.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                           | QFile::ReadOther);
}

// Keys the MP4 muxer writes as iTunes atoms; others go in as freeform items.
bool AudioFixture::isM4aFreeformKey(const QString &key) const
{
    // make() skips the keys this method reports and addWithTagLib() writes exactly those, so a tag
    // goes in by one way only. In an M4A "title" goes to ffmpeg and "mood" becomes a freeform
    // item; in an MP3 both go to ffmpeg.
    static const QSet<QString> known{
        QStringLiteral("title"),   QStringLiteral("artist"),       QStringLiteral("album"),
        QStringLiteral("genre"),   QStringLiteral("date"),         QStringLiteral("track"),
        QStringLiteral("disc"),    QStringLiteral("album_artist"), QStringLiteral("composer"),
        QStringLiteral("comment"), QStringLiteral("copyright"),    QStringLiteral("lyrics"),
        QStringLiteral("grouping")};
    return m_format == M4a && !known.contains(key);
}

// Builds one ffmpeg command line, runs it and lets addWithTagLib() finish the file. The order of
// the arguments matters: options before an -i belong to that input, those after the last input to
// the output. Callers remove the output file themselves when this fails.
bool AudioFixture::make(const QString &path) const
{
    const QString ffmpeg = realFfmpeg();
    if (ffmpeg.isEmpty()) {
        qWarning() << "[AudioFixture] no ffmpeg executable";
        return false;
    }
    const QString duration = QString::number(m_seconds);
    // Input 0 is the tone. Any picture or video comes after it, which the stream maps below rely
    // on.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(duration)};

    // FFmpeg stores attached pictures in every container but ASF, where
    // TagLib adds it afterwards.
    const bool coverByFfmpeg = !m_cover.isEmpty() && m_format != Wma;
    // Named after the output path, so that several make() calls at once do not overwrite each
    // other's pictures.
    const QString coverFile = path + (isPng(m_cover) ? QStringLiteral(".cover.png") : QStringLiteral(".cover.jpg"));
    if (coverByFfmpeg) {
        // The file object ends with this block, which closes and flushes it before ffmpeg starts.
        QFile file(coverFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_cover) != m_cover.size())
            return false;
        arguments << largePngInputOptions(m_cover) << QStringLiteral("-i") << coverFile;
    }
    const bool frameCopied = !m_videoFrame.isEmpty();
    const QString frameFile = path + (isPng(m_videoFrame) ? QStringLiteral(".frame.png") : QStringLiteral(".frame.jpg"));
    if (frameCopied) {
        QFile file(frameFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_videoFrame) != m_videoFrame.size())
            return false;
        arguments << QStringLiteral("-framerate") << QStringLiteral("1") << QStringLiteral("-i") << frameFile;
    }
    const bool video = !m_videoPixelFormat.isEmpty() || frameCopied;
    if (!m_videoPixelFormat.isEmpty()) {
        // Four frames a second for the length of the tone: two seconds give 8 frames.
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=%1x%2:rate=4:duration=%3")
                         .arg(m_videoSize.width())
                         .arg(m_videoSize.height())
                         .arg(duration);
    }
    // Only inputs 0 and 1 are mapped, so the file gets a single picture or video stream: the cover
    // if ffmpeg adds it, else the copied frame, else the test pattern. The codec choice below
    // follows the same order.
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
        // Copying keeps the encoded picture as the test gave it, and the disposition marks the
        // stream as a cover rather than a video track.
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-disposition:v:0")
                  << QStringLiteral("attached_pic");
        // The picture type of APIC frames and FLAC picture blocks.
        if (m_format == Mp3 || m_format == Flac)
            arguments << QStringLiteral("-metadata:s:v:0") << QStringLiteral("comment=Cover (front)");
    } else if (frameCopied) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
    } else if (video) {
        // "yuvj" has to be tested first because it also starts with "yuv": yuvj420p gets mjpeg,
        // yuv420p gets ffv1, and others such as rgb24 get png.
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
        // The arguments reach ffmpeg as a list without a shell, so spaces and quotes in a value
        // need no escaping.
        arguments << QStringLiteral("-metadata") << key + QLatin1Char('=') + tag.second;
    }
    if (m_format == Mp3 && m_id3v1Only)
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("0") << QStringLiteral("-write_id3v1")
                  << QStringLiteral("1");
    else if (m_format == Mp3 && m_id3v23)
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
    // The container is named because the path may end in ".part", as it does from prepare(), which
    // tells ffmpeg nothing about the format.
    arguments << QStringLiteral("-f") << muxer << QStringLiteral("-y") << path;

    QProcess process;
    process.start(ffmpeg, arguments);
    const bool finished = process.waitForStarted(kToolWaitMs) && process.waitForFinished(kToolWaitMs);
    // Removed before the result is looked at, so the input pictures are gone after a failed run as
    // well. Removing one that was never written does no harm.
    QFile::remove(coverFile);
    QFile::remove(frameFile);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "[AudioFixture] ffmpeg failed:" << arguments << process.readAllStandardError();
        return false;
    }
    // TagLib edits an existing file, so this can only come after a successful run.
    return addWithTagLib(path);
}

// What ffmpeg cannot write: freeform M4A items, the WMA cover, typed
// pictures, ratings and frames without an ffmpeg key.
bool AudioFixture::addWithTagLib(const QString &path) const
{
    // A format with nothing to add falls through to the end and counts as success. M4A is the
    // exception: it is opened in any case, so a file TagLib cannot read fails even with nothing to
    // add.
    const QByteArray name = QFile::encodeName(path);
    if (m_format == M4a) {
        bool any = !m_pictures.isEmpty();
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
        if (!m_pictures.isEmpty()) {
            // Starts from the covers already there, because setItem() replaces the whole list. A
            // cover written by ffmpeg thus stays first and the added pictures follow.
            TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
            for (const auto &picture : m_pictures)
                covers.append(TagLib::MP4::CoverArt(coverFormat(picture.first), bytes(picture.first)));
            file.tag()->setItem("covr", TagLib::MP4::Item(covers));
        }
        // The file is written again only if something was set.
        return !any || file.save();
    }
    if (m_format == Wma && (!m_cover.isEmpty() || !m_pictures.isEmpty())) {
        TagLib::ASF::File file(name.constData());
        if (!file.isValid() || !file.tag())
            return false;
        QList<QPair<QByteArray, int>> pictures = m_pictures;
        // The cover goes first, as a front cover, ahead of the pictures added with a type of their
        // own.
        if (!m_cover.isEmpty())
            pictures.prepend(qMakePair(m_cover, int(TagLib::ASF::Picture::FrontCover)));
        for (const auto &entry : pictures) {
            TagLib::ASF::Picture picture;
            picture.setMimeType(pictureMimeType(entry.first));
            picture.setType(TagLib::ASF::Picture::Type(entry.second));
            picture.setPicture(bytes(entry.first));
            // addAttribute() appends under the same name, where setAttribute() would keep only the
            // last picture.
            file.tag()->addAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        }
        return file.save();
    }
    if (m_format == Flac && !m_pictures.isEmpty()) {
        TagLib::FLAC::File file(name.constData());
        if (!file.isValid())
            return false;
        for (const auto &entry : m_pictures) {
            // Owned by the file once added, so it is not deleted here. A cover block ffmpeg wrote
            // stays in place.
            auto *picture = new TagLib::FLAC::Picture;
            picture->setMimeType(pictureMimeType(entry.first));
            picture->setType(TagLib::FLAC::Picture::Type(entry.second));
            picture->setData(bytes(entry.first));
            file.addPicture(picture);
        }
        return file.save();
    }
    if (m_format == Mp3 && (!m_pictures.isEmpty() || !m_ratingEmail.isEmpty() || !m_id3Frames.isEmpty())) {
        TagLib::MPEG::File file(name.constData());
        if (!file.isValid())
            return false;
        // With true the tag is created when the file has none, so the pointer is not null. It
        // belongs to the file and in turn takes over each frame added below.
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        for (const auto &entry : m_pictures) {
            auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
            picture->setMimeType(pictureMimeType(entry.first));
            picture->setType(TagLib::ID3v2::AttachedPictureFrame::Type(entry.second));
            picture->setPicture(bytes(entry.first));
            tag->addFrame(picture);
        }
        if (!m_ratingEmail.isEmpty()) {
            auto *rating = new TagLib::ID3v2::PopularimeterFrame;
            rating->setEmail(taglibString(m_ratingEmail));
            rating->setRating(m_rating);
            rating->setCounter(static_cast<unsigned int>(m_playCount));
            tag->addFrame(rating);
        }
        for (const auto &entry : m_id3Frames) {
            // The first argument is the frame ID. UTF-16 is used because both ID3v2.3 and 2.4
            // allow it, while UTF-8 text exists only in 2.4.
            auto *frame = new TagLib::ID3v2::TextIdentificationFrame(
                TagLib::ByteVector(entry.first.constData(), static_cast<unsigned int>(entry.first.size())),
                TagLib::String::UTF16);
            frame->setText(taglibString(entry.second));
            tag->addFrame(frame);
        }
        const int version = m_id3v23 ? 3 : 4;
        // The version has to be given again, or TagLib would turn a 2.3 tag into 2.4. Only the
        // ID3v2 tag is written, and StripNone leaves an ID3v1 tag as it was.
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::Version(version));
    }
    return true;
}
