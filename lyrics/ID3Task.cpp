#include "lyrics/ID3Task.h"

#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/OutsidePicture.h"
#include "tags/AudioTagSplices.h"
#include "tags/AudioTagWriter.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LyricFileNames.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/OwnLyricFiles.h"
#include "lyrics/RecordLyrics.h"
#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <utility>

namespace {

QMutex hookMutex;
// Never destroyed (core/ProcessExit.h): every write reads them.
std::function<void(const ID3Task &)> &writeHook()
{
    static auto &hook = *new std::function<void(const ID3Task &)>;
    return hook;
}
std::function<void(const ID3Task &)> &betweenStepsHook()
{
    static auto &hook = *new std::function<void(const ID3Task &)>;
    return hook;
}

// Runs a test seam, taken under the lock, outside it.
void runHook(const std::function<void(const ID3Task &)> &seam, const ID3Task &task)
{
    std::function<void(const ID3Task &)> hook;
    {
        QMutexLocker locker(&hookMutex);
        hook = seam;
    }
    if (hook)
        hook(task);
}

// A cover as a song gets it: JPEG and PNG pictures as they are, any other
// picture as a JPEG (quality 100). Empty when it is no picture, or one
// OutsidePicture refuses. The writer asks for it only when the song does
// not hold the cover file's own bytes already.
QByteArray coverForFile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (reader.canRead() && (format == "jpeg" || format == "png"))
        return bytes;
    // Decoded through OutsidePicture: a picture stating more pixels than it
    // takes is no cover (QImage is safe outside the GUI thread).
    const QImage image = OutsidePicture::fromData(bytes);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    if (image.isNull() || !out.open(QIODevice::WriteOnly) || !image.save(&out, "JPEG", 100))
        return QByteArray();
    return jpeg;
}

// The lyric file at a path as it was before the write, to put back when
// the write fails.
struct EarlierLyricFile
{
    bool link = false;       // a symbolic link, with its target as stored
    QByteArray linkTarget;
    bool file = false;       // a regular file, with its content
    QByteArray content;
};

// Lyric files are small; a larger file is not held to be put back.
constexpr qint64 kLargestKeptLyricFile = 16 * 1024 * 1024;

EarlierLyricFile earlierLyricFile(const QString &path)
{
    EarlierLyricFile earlier;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return earlier;
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length > 0 && length < target.size()) {
            earlier.link = true;
            earlier.linkTarget = target.left(int(length));
        }
    } else if (S_ISREG(info.st_mode) && info.st_size <= kLargestKeptLyricFile) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            earlier.content = file.readAll();
            earlier.file = file.error() == QFileDevice::NoError;
        }
    }
    return earlier;
}

// Puts back the lyric file of a write that failed: the link, or the
// content, it had before.
void restoreLyricFile(const QString &path, const EarlierLyricFile &earlier)
{
    const QByteArray name = QFile::encodeName(path);
    if (earlier.link) {
        if (QFileInfo(path).isSymLink())
            return;
        if (::unlink(name.constData()) != 0 || ::symlink(earlier.linkTarget.constData(), name.constData()) != 0)
            qDebug() << "[id3] cannot put back the lyric file link of the failed write:" << path;
        return;
    }
    if (!earlier.file)
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == earlier.content)
        return;
    file.close();
    QString error;
    if (!save_file_atomically(path, earlier.content, &error))
        qDebug().noquote() << "[id3] cannot put back the lyric file of the failed write:" << path << error;
}

// Why a write that ran out of memory failed.
const char kOutOfMemory[] = "the write needs more memory than it can get";

} // namespace

ID3Task::ID3Task(QObject *parent)
    : QObject(parent)
    , m_flags(std::make_shared<Flags>())
{
}

void ID3Task::setWriteHook(std::function<void(const ID3Task &)> hook)
{
    QMutexLocker locker(&hookMutex);
    writeHook() = std::move(hook);
}

void ID3Task::setBetweenStepsHook(std::function<void(const ID3Task &)> hook)
{
    QMutexLocker locker(&hookMutex);
    betweenStepsHook() = std::move(hook);
}

void ID3Task::run()
{
    if (m_flags->stop) {
        m_flags->ended = true;
        return;
    }
    runHook(writeHook(), *this);
    int ret = -1;
    try {
        ret = setID3Tags(m_info.path, m_info.localCover, m_info.title, m_info.artist, m_info.album, m_info.genre,
                         m_info.date, m_info.trackMin, m_info.trackMax, false);
    } catch (const std::bad_alloc &) {
        // The song's file is never left changed: the working copy goes
        // with the write's stack.
        qWarning().noquote() << "ID3 write Error:" << m_info.path << QLatin1String(kOutOfMemory);
    }
    ID3DataManage::instance()->reportWrite(m_info.id, ret, ret == 0 ? m_lyricsKept : int(LyricsKeptNowhere));
    m_flags->ended = true;
    emit sFinish(this);
}

int ID3Task::setID3Tags(const QString &path, const QString &cover, const QString &title, const QString &artist,
                        const QString &album, const QString &genre, const QString &date, const QString &trackMin,
                        const QString &trackMax, bool clear)
{
    m_lyricsKept = LyricsKeptNowhere;
    if (!QFileInfo(path).isFile()) {
        qDebug() << "Input file does not exist:" << path;
        return -1;
    }
    TagChanges changes;
    if (!cover.isEmpty()) {
        // The cover file's own bytes: a song that holds them keeps its
        // pictures as they are, whatever their format; only a new cover is
        // encoded, once, however often the writer asks.
        QFile file(cover);
        if (file.open(QIODevice::ReadOnly))
            changes.cover = file.readAll();
        if (changes.cover.isEmpty()) {
            qDebug() << "[id3] the cover cannot be read:" << cover;
            return -1;
        }
        auto encoded = std::make_shared<std::pair<bool, QByteArray>>(false, QByteArray());
        changes.encodeCover = [encoded](const QByteArray &bytes) {
            if (!encoded->first)
                *encoded = {true, coverForFile(bytes)};
            return encoded->second;
        };
    }
    const QString wantedLyricPath = lyricFilePath(path, lyricFormat());
    if (wantedLyricPath.isEmpty()) {
        qDebug() << "[id3] no lyric file name besides the audio file itself:" << path;
        return -1;
    }
    // The lyric file the application recorded for this song now, not when
    // this write's copy of the record was made: an earlier write of the song
    // (a match's, with a save queued behind it) may have made it since. That
    // file, and every other the application wrote for the song and which
    // still holds what it wrote (one of another format's name), is written
    // again; a file there that no write made (the user's own) never is.
    const QString lyricPath = OwnLyricFiles::fileForWrite(
        path, wantedLyricPath, ID3DataManage::instance()->recordedLyricsPath(m_info.id, m_info.lyricsPath));
    // A write a match follows writes the tags alone: the song goes on naming
    // the lyric file that holds its lyrics, and keeps its lyrics frame, until
    // the match's own write puts new lyrics in place; a match that finds
    // nothing leaves the song as it was.
    const bool tagsOnly = matchFollows();

    changes.title = title;
    changes.artist = artist;
    changes.album = album;
    changes.genre = genre;
    changes.date = date;
    changes.trackMin = trackMin;
    changes.trackMax = trackMin.isEmpty() && !clear ? QString() : trackMax;
    changes.clear = clear;
    changes.lyricPath = lyricPath;
    // The settings as this write begins; one changed meanwhile counts from
    // the next write on.
    const bool saveAsFile = Config::Instance()->getSaveLyricsAsLocal();
    const bool saveAsTag = Config::Instance()->getSaveLyricsAsTag();
    // The song carries the text of its lyric file, SubRip cues included.
    const QString lyricText = tagsOnly ? QString() : lyricFileText(lyricPath);
    if (saveAsTag)
        changes.lyrics = lyricText;
    // Whether the song holds a lyrics frame that can keep the lyrics: one a
    // new import reads whole.
    const bool frameInSong =
        keepsLyricsInside(sniffAudioContainerAt(path)) && !SongFileReading::mayBeCut(lyricText);
    // The song's lyric file and its lyrics frame hold the same lyrics, as
    // the import reads the file first: with lyric files off, the song's own
    // lyric file that is there already (chosen above only when it is the
    // application's) takes the lyrics the frame gets. No new file is made.
    const QFileInfo lyricFileThere(lyricPath);
    const bool keepFileInStep = !saveAsFile && saveAsTag && frameInSong && !lyricText.isEmpty()
        && (lyricFileThere.exists() || lyricFileThere.isSymLink());

    // The lyric file comes first: wherever the write stops, the audio file
    // never names a lyric file that is not there.
    EarlierLyricFile earlier;
    bool lyricFileIsNew = false;
    QByteArray lyricFileContent;
    if (!tagsOnly) {
        earlier = earlierLyricFile(lyricPath);
        if (!saveLrc(lyricPath, lyricText, saveAsFile || keepFileInStep, &lyricFileIsNew, &lyricFileContent)) {
            restoreLyricFile(lyricPath, earlier);
            return -1;
        }
    }
    QString error;
    QString reason; // why the working copy could not be changed
    bool written = false;
    // An allocation that fails anywhere past the lyric step (the reading of
    // the song, the splice, the change of the working copy, its check) fails
    // the write as every other failure does: the working files go with the
    // stack, the song stays as it was, and the lyric file goes back to what
    // it was below.
    try {
        runHook(betweenStepsHook(), *this);

        // What the import reads from the song as it is now: a value that
        // reads the same is left alone, and the written copy must read as
        // meant.
        const song_reading::Outcome before = song_reading::read(path);
        if (before.status != song_reading::Status::Read) {
            error = QStringLiteral("the song cannot be read: ") + before.why;
        } else if (before.reading.kind == SongFileReading::Kind::CompressedMovie) {
            error = QStringLiteral("the tags are not written: the movie is compressed (a cmov box), which is"
                                   " never inflated, and the offsets to its audio are out of any write's reach");
        } else if (before.reading.kind != SongFileReading::Kind::Song) {
            error = QStringLiteral("the song cannot be read: the import reads no song from it");
        } else {
            changes.imported = WrittenTagsCheck::valuesOf(before.reading);
            // The "PATH" tag as the import reads it now is one the writer
            // leaves alone.
            if (tagsOnly)
                changes.lyricPath = changes.imported->lyricPath;
            // The tags are changed in a working copy beside the file, which
            // then takes its place in one rename, once the import reads from
            // it what the write meant.
            const QString suffix = QFileInfo(path).suffix();
            written = edit_file_atomically(
                path,
                [&suffix, &changes, &reason](const QString &workingCopy) {
                    return writeTagChanges(workingCopy, suffix, changes, &reason);
                },
                &error, tagWriteSplicer(suffix, changes), WrittenTagsCheck::of(changes, path));
        }
    } catch (const std::bad_alloc &) {
        written = false;
        error = QLatin1String(kOutOfMemory);
        reason.clear();
    }
    if (!written) {
        if (!reason.isEmpty())
            error += QStringLiteral(": ") + reason;
        qDebug().noquote() << "ID3 write Error:" << path << error;
        // The audio file does not name a lyric file this write made, and
        // the lyric file it named holds what it held.
        if (tagsOnly)
            return -1;
        if (lyricFileIsNew && !QFile::remove(lyricPath))
            qDebug() << "[id3] cannot remove the lyric file of the failed write:" << lyricPath;
        else if (!lyricFileIsNew)
            restoreLyricFile(lyricPath, earlier);
        return -1;
    }
    m_lyricsKept = frameInSong ? LyricsFrameInSong : LyricsKeptNowhere;
    if (tagsOnly || lyricText.isEmpty()) {
        m_lyricsKept |= LyricsNotWritten;
        if (tagsOnly)
            return 0;
    }
    if (frameInSong && !changes.lyrics.isEmpty())
        m_lyricsKept |= LyricsKeptInSong;
    if (!lyricFileContent.isNull())
        m_lyricsKept |= LyricsKeptInFile;
    // The "PATH" tag names the lyric file whatever the settings; the record
    // names it as well where the lyrics are kept (in that file, or in the
    // song). Lyrics kept in no place leave the record without a lyric file:
    // the song is one to match again.
    if (!lyricsKeptNowhere(m_lyricsKept))
        ID3DataManage::instance()->recordLyricsPath(m_info.id, lyricPath);
    if (!lyricFileContent.isNull())
        OwnLyricFiles::remember(path, lyricPath, lyricFileContent);
    return 0;
}

bool ID3Task::saveLrc(const QString &lyricPath, const QString &text, bool toFile, bool *isNew, QByteArray *written)
{
    *isNew = false;
    if (written)
        *written = QByteArray();
    // A save from the editor, or a write of lyrics the lyric file's format
    // cannot carry, that has nothing to write fails: an empty lyric file in
    // place of the song's lyrics would lose them, and be reported as saved.
    if (text.trimmed().isEmpty()
        && (m_info.searchKind == SearchKindEditorSave
            || !recordLyrics(m_info, LyricsForm::Editable).trimmed().isEmpty())) {
        qDebug() << "[id3] no lyrics to write:" << lyricPath;
        return false;
    }
    if (!toFile)
        return true;

    const QFileInfo before(lyricPath);
    const bool existed = before.exists() || before.isSymLink();
    const QByteArray content = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    // A link in the lyric file's place may lead anywhere (out of the music
    // folder): the lyric file takes the place of the link, never of what it
    // names (save_file_atomically never writes through a link).
    QString error;
    if (!save_file_atomically(lyricPath, content, &error)) {
        qDebug().noquote() << "[id3] cannot write the lyric file:" << lyricPath << error;
        return false;
    }
    *isNew = !existed;
    if (written)
        *written = content;
    return true;
}

bool ID3Task::matchFollows() const
{
    switch (ID3DataManage::instance()->lyricsPathUpdate(m_info.id)) {
    case ID3DataManage::LyricsPathRecordGone:
        // The list was cleared (or the row removed) before the file was
        // written: the write goes on as the record it began with says.
        return m_info.searchKind == SearchKindMatchAfterWrite;
    case ID3DataManage::LyricsPathMatchPending:
        return true;
    case ID3DataManage::LyricsPathRecorded:
        break;
    }
    return false;
}

QString ID3Task::lyricFileBase(const QString &audioPath)
{
    const int slash = audioPath.lastIndexOf(QLatin1Char('/'));
    const int dot = audioPath.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? audioPath.left(dot) : audioPath;
}

QString ID3Task::lyricFilePath(const QString &audioPath, const QString &format)
{
    const QString lyricPath = lyricFileBase(audioPath) + QLatin1Char('.') + lyricExtension(format);
    // Compared without letter case: on a file system that ignores it, "a.LRC"
    // and "a.lrc" are one file.
    if (lyricPath.compare(audioPath, Qt::CaseInsensitive) == 0)
        return QString();
    return lyricPath;
}

QString ID3Task::lyricFormat() const
{
    const QString format = Config::Instance()->getSettingDownloadFormat();
    // Lyrics without times are never written as SubRip cues.
    if (lyricExtension(format) == QLatin1String("srt") && recordLyrics(m_info, LyricsForm::SrtFile).isEmpty())
        return QStringLiteral("Lrc");
    return format;
}

QString ID3Task::lyricFileText(const QString &lyricPath) const
{
    return recordLyrics(m_info, lyricFileForm(lyricPath));
}
