/*
 * Stores lyrics in a song's own tags and finds them there again. Writing picks the format by file
 * suffix: an MP3 gets one ID3v2 USLT frame in place of its old lyrics frames, a FLAC file one
 * LYRICS comment. Both writers open a checked stream, let TagLib edit over it, then save and
 * close, and succeed only if both steps do. Further helpers parse LRC or SubRip text into timed
 * entries for a SYLT frame on a tag the caller holds. Looking lyrics up goes by the file's content
 * instead of its suffix.
 */
#include "tags/LyricsFrames.h"

#include "core/Config.h"
#include "core/RegularFile.h"
#include "tags/AudioContainer.h"
#include "tags/Id3v2Lyrics.h"
#include "tags/ImportedValues.h"
#include "tags/CheckedFileStream.h"
#include "platform/FileSystemPath.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <flacfile.h>
#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <synchronizedlyricsframe.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

namespace {

// Goes through a zero-terminated buffer, so text behind an embedded zero character is dropped.
TagLib::String utf8String(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

// The caller owns the frame until it hands it to a tag with addFrame. The timestamp format must
// stay in milliseconds, the unit both parsers below compute.
TagLib::ID3v2::SynchronizedLyricsFrame *newSyncedLyricsFrame(const char *language)
{
    auto *frame = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF8);
    frame->setLanguage(language);
    frame->setDescription("Lyrics");
    frame->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
    frame->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
    return frame;
}

// Deletes the frames as well as unlinking them, so a pointer to one of them must not be used
// afterwards.
void removeFrames(TagLib::ID3v2::Tag *tag, const char *id)
{
    // A copy: removing a frame changes the tag's own list.
    const TagLib::ID3v2::FrameList frames = tag->frameList(id);
    for (TagLib::ID3v2::Frame *frame : frames)
        tag->removeFrame(frame, true);
}

// Entries of LRC lines "[mm:ss.xx]text": the fraction counts hundredths
// below 100 and milliseconds from 100 on; lines without text are dropped.
TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList syncedTextFromLrc(const QString &lrc)
{
    // Compiled once and never destroyed, so it stays valid even while the program's statics are
    // torn down.
    static const auto &stamp = *new const QRegularExpression(QStringLiteral("\\[(\\d+):(\\d+)\\.(\\d+)\\](.*)"));
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList entries;
    const QStringList lines = lrc.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        if (!match.hasMatch())
            continue;
        const QString text = match.captured(4).trimmed();
        if (text.isEmpty())
            continue;
        const qint64 fraction = match.captured(3).toLongLong();
        // "[01:02.50]" gives 60000 + 2000 + 500 = 62500, and "[01:02.345]" gives 62345.
        const qint64 ms = match.captured(1).toLongLong() * 60000 + match.captured(2).toLongLong() * 1000
            + (fraction < 100 ? fraction * 10 : fraction);
        entries.append({static_cast<unsigned int>(ms), utf8String(text)});
    }
    return entries;
}

// Entries of SubRip cues: the start of each time line and the cue's lines up
// to the next blank line, joined by single blanks.
TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList syncedTextFromSrt(const QString &srt)
{
    static const auto &start = *new const QRegularExpression(QStringLiteral("(\\d+):(\\d+):(\\d+),(\\d+)"));
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList entries;
    const QStringList lines = srt.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        bool isNumber = false;
        const qint64 number = line.toLongLong(&isNumber);
        // Skips blank lines and cue numbers. Only lines outside a cue's text get here, as the loop
        // below consumes that text itself.
        if (line.isEmpty() || (isNumber && number > 0))
            continue;
        const QStringList parts = line.split(QStringLiteral("-->"));
        if (parts.size() != 2)
            continue;
        // Only the start is parsed; the end time behind the arrow just has to be there for the
        // split to give two parts.
        const QRegularExpressionMatch match = start.match(parts[0].trimmed());
        if (!match.hasMatch())
            continue;
        // "01:02:03,450" gives 3600000 + 120000 + 3000 + 450 = 3723450.
        const qint64 ms = match.captured(1).toLongLong() * 3600000 + match.captured(2).toLongLong() * 60000
            + match.captured(3).toLongLong() * 1000 + match.captured(4).toLongLong();
        QStringList cue;
        // Advances the outer loop's index too, so a lyric line such as "1984" is kept as text and
        // not taken for a cue number. It stops in front of the blank line, which the outer loop
        // then skips.
        while (i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty())
            cue.append(lines[++i].trimmed());
        const QString text = cue.join(QLatin1Char(' '));
        if (!text.isEmpty())
            entries.append({static_cast<unsigned int>(ms), utf8String(text)});
    }
    return entries;
}

} // namespace

// False covers a switched-off setting, empty lyrics and an unsupported suffix as well as a failed
// write, so it does not by itself mean an error.
bool writeLyricsWithTagLib(const QString &file, const QString &lyrics)
{
    if (!Config::Instance()->getSaveLyricsAsTag())
        return false;
    const QString suffix = QFileInfo(file).suffix().toLower();
    // Empty lyrics leave the file as it is; they do not clear lyrics it already holds.
    if (lyrics.isEmpty()) {
        qDebug() << "No lyrics to write.";
        return false;
    }
    if (suffix == QLatin1String("mp3"))
        return writeLyricsToMP3(file, lyrics);
    if (suffix == QLatin1String("flac"))
        return writeLyricsToFlac(file, lyrics);
    qDebug() << "Unsupported file format:" << suffix;
    return false;
}

bool writeLyricsToMP3(const QString &path, const QString &lyrics)
{
    // Declared before the TagLib file, which works through it, so that it is destroyed after it.
    CheckedFileStream stream(file_system_name(path));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Average);
    if (!file.isValid()) {
        qWarning() << "Invalid audio file for TagLib processing:" << path;
        return false;
    }
    // Runs only where there is no ID3v2 tag yet. The second argument of strip also frees TagLib's
    // ID3v1 tag object.
    if (!file.hasID3v2Tag()) {
        file.strip(TagLib::MPEG::File::ID3v1, true);
        file.ID3v2Tag(true);
    }
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    if (!tag) {
        qWarning() << "Failed to create ID3v2 tag";
        return false;
    }
    // Must come before the new frame is added, since it removes every USLT frame. Synced lyrics go
    // too, so none are left that belong to the old text.
    removeLyricsFrames(tag);
    addUnsyncedLyricsFrame(tag, lyrics);
    QString error;
    // The stream is closed only after a successful save; if the save itself fails, the logged
    // error text is empty.
    if (!file.save() || !stream.close(&error)) {
        qWarning() << "Failed to save ID3 tags to file:" << path << error;
        return false;
    }
    return true;
}

bool writeLyricsToFlac(const QString &path, const QString &lyrics)
{
    CheckedFileStream stream(file_system_name(path));
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Average);
    if (!file.isValid()) {
        qWarning() << "Invalid FLAC file:" << path;
        return false;
    }
    // Creates the comment when the file has none; it belongs to the file object and must not be
    // deleted here.
    TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
    if (!comment) {
        qWarning() << "Failed to get/create XiphComment";
        return false;
    }
    comment->removeFields("LYRICS");
    comment->addField("LYRICS", TagLib::String(lyrics.toStdWString()), true);
    QString error;
    if (!file.save() || !stream.close(&error)) {
        qWarning() << "Failed to save FLAC tags" << error;
        return false;
    }
    return true;
}

// The tag must not be null. This changes only the tag in memory; the caller has to save the file.
void removeLyricsFrames(TagLib::ID3v2::Tag *tag)
{
    removeFrames(tag, "SYLT");
    removeFrames(tag, "USLT");
}

// Adds without looking for an existing USLT frame, so call removeLyricsFrames first to end up with
// a single one. The tag must not be null and takes ownership of the frame.
bool addUnsyncedLyricsFrame(TagLib::ID3v2::Tag *tag, const QString &lyrics)
{
    auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    frame->setText(utf8String(lyrics));
    frame->setDescription("Lyrics");
    frame->setLanguage("eng");
    tag->addFrame(frame);
    return true;
}

// True means that a frame was added, not that any line held a timestamp: text without stamped
// lines gives a frame with no entries.
bool addSyncedLyricsFrame(TagLib::ID3v2::Tag *tag, const QString &lrc)
{
    if (!tag || lrc.isEmpty())
        return false;
    TagLib::ID3v2::SynchronizedLyricsFrame *frame = newSyncedLyricsFrame("chi");
    frame->setSynchedText(syncedTextFromLrc(lrc));
    tag->addFrame(frame);
    return true;
}

// Unlike the LRC variant, also refuses text made up of blanks alone.
bool addSyncedLyricsFrameFromSrt(TagLib::ID3v2::Tag *tag, const QString &srt)
{
    if (!tag || srt.trimmed().isEmpty())
        return false;
    TagLib::ID3v2::SynchronizedLyricsFrame *frame = newSyncedLyricsFrame("eng");
    frame->setSynchedText(syncedTextFromSrt(srt));
    tag->addFrame(frame);
    return true;
}

// Returns a null text when the tags hold no lyrics key, which is checked first to spare opening
// the file, or when the file cannot be opened.
QString songsLyricsFrame(const QString &path, const ImportedValues &values)
{
    if (!values.hasLyricsFrame())
        return QString();
    QFile file;
    if (!open_regular_file(path, &file))
        return QString();
    switch (sniffAudioContainer(file)) {
    case AudioContainer::Flac:
        return values.lyricsComment;
    case AudioContainer::Mp3: {
        // The frame's text as libavformat read it too: the two readings of
        // the song agree, and a text longer than the reading keeps is none.
        QString text;
        // The list may also hold TXXX texts that were named like lyrics, so the frame is read from
        // the file itself and its text must match an entry exactly.
        if (values.unsyncedLyrics.isEmpty() || !firstUnsyncedLyrics(file, &text)
            || !values.unsyncedLyrics.contains(text))
            return QString();
        return text;
    }
    // Lyrics keys found in these containers are not of the two kinds the writers here store, so
    // they count as none.
    case AudioContainer::Mp4:
    case AudioContainer::Asf:
    case AudioContainer::Unknown:
        break;
    }
    return QString();
}
