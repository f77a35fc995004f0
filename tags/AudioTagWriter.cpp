#include "tags/AudioTagWriter.h"

#include "tags/AsfHeaderBytes.h"
#include "tags/AudioContainer.h"
#include "tags/CheckedFileStream.h"
#include "tags/FlacMetadataBytes.h"
#include "tags/FlacTagLibReading.h"
#include "tags/Id3v2TagBytes.h"
#include "tags/Id3v2TagReading.h"
#include "tags/ImportReading.h"
#include "tags/LyricsFrames.h"
#include "tags/Mp4TagBytes.h"
#include "lyrics/PacketIndex.h"
#include "platform/FileSystemPath.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <chapterframe.h>
#include <commentsframe.h>
#include <flacpicture.h>
#include <id3v1tag.h>
#include <generalencapsulatedobjectframe.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mp4coverart.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <popularimeterframe.h>
#include <privateframe.h>
#include <synchronizedlyricsframe.h>
#include <tableofcontentsframe.h>
#include <tbytevectorstream.h>
#include <textidentificationframe.h>
#include <tpropertymap.h>
#include <uniquefileidentifierframe.h>
#include <unknownframe.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace {

const char kPathKey[] = "PATH";

TagLib::String taglibString(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QString qtString(const TagLib::String &text)
{
    return QString::fromStdWString(text.toWString());
}

TagLib::ByteVector byteVector(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

bool isPng(const QByteArray &picture)
{
    return picture.startsWith("\x89PNG");
}

const char *mimeType(const QByteArray &picture)
{
    return isPng(picture) ? "image/png" : "image/jpeg";
}

QString trackValue(const TagChanges &changes)
{
    return changes.trackMax.isEmpty() ? changes.trackMin
                                      : changes.trackMin + QLatin1Char('/') + changes.trackMax;
}

// Whether a value is written (true, with the value) or its tag removed
// (false with an empty value), or left alone (false, non-empty `skip`).
enum class Edit { Keep, Set, Remove };

Edit editFor(const QString &value, bool clear)
{
    if (!value.isEmpty())
        return Edit::Set;
    return clear ? Edit::Remove : Edit::Keep;
}

// The write as it goes into the file. Where the import's reading of the
// song is known, a field it reads as the value set already is left alone
// (as an empty value is), and every other field is written: the stored
// forms need not be compared again (modelled() is false).
TagChanges effectiveChanges(const TagChanges &changes)
{
    if (!changes.imported || changes.clear)
        return changes;
    TagChanges effective = changes;
    const ImportedValues &read = *changes.imported;
    const auto keep = [](QString *value, const QString &now) {
        if (*value == now)
            value->clear();
    };
    keep(&effective.title, read.title);
    keep(&effective.artist, read.artist);
    keep(&effective.album, read.album);
    keep(&effective.genre, read.genre);
    keep(&effective.date, read.date);
    if (effective.trackMin == read.trackMin && effective.trackMax == read.trackMax) {
        effective.trackMin.clear();
        effective.trackMax.clear();
    }
    return effective;
}

// Whether the stored forms are to be compared with the values set, as
// ImportReading reads them: where the import's own reading is not known.
bool modelled(const TagChanges &changes)
{
    return !changes.imported;
}

// Whether the import reads the "PATH" tag as the write sets it already.
bool keepsPath(const TagChanges &changes)
{
    return changes.imported && changes.imported->lyricPath == changes.lyricPath;
}

// Why the last write of this thread failed, for writeTagChanges to hand on.
QString &failureReason()
{
    thread_local QString reason;
    return reason;
}

// The picture the write makes the file's front cover, given the picture the
// import shows as the song's cover (its own reading where known, else
// `storedShown`, the byte layer's finding of the front cover, else the
// first picture): empty when no picture changes, as when the shown picture
// holds the cover file's own bytes, or the picture they are encoded into.
// Another picture holding them (a back cover) changes nothing of that. Only
// a cover the shown picture does not hold is encoded. False, with `error`,
// when it cannot be. Where the file holds no picture (`storedShown` empty),
// the cover the import shows is none of the tags' (a frame of a video
// stream): the cover is written whatever the import shows.
bool newCover(const TagChanges &changes, const QByteArray &storedShown, QByteArray *picture, QString *error)
{
    picture->clear();
    const QByteArray shown = changes.imported && !storedShown.isEmpty() ? changes.imported->cover : storedShown;
    const auto holds = [&shown](const QByteArray &bytes) { return !shown.isEmpty() && shown == bytes; };
    if (changes.cover.isEmpty() || holds(changes.cover))
        return true;
    const QByteArray encoded = changes.encodeCover ? changes.encodeCover(changes.cover) : changes.cover;
    if (encoded.isEmpty()) {
        *error = QStringLiteral("the cover is no picture a song can hold");
        return false;
    }
    if (encoded == changes.cover || !holds(encoded))
        *picture = encoded;
    return true;
}

// Closes the stream a write went through: false, with a log line, when any
// of its writes did not go through whole (a full disk), so that the working
// copy never takes the place of the song.
bool closedWhole(CheckedFileStream &stream, const QString &path)
{
    QString error;
    if (stream.close(&error))
        return true;
    qWarning().noquote() << "[id3] the tags of" << path << "could not be written whole:" << error;
    failureReason() = error;
    return false;
}

// Fails a write that cannot keep what the file holds, with a log line and
// the reason (`what`, then `error`), unless the disk refused a write of it:
// then that is the reason.
bool refused(CheckedFileStream &stream, const QString &path, const QString &what, const QString &error)
{
    if (stream.failed())
        return closedWhole(stream, path);
    const QString reason = (what + QLatin1Char(' ') + error).trimmed();
    qWarning().noquote() << "[id3] the tags of" << path << reason;
    failureReason() = reason;
    return false;
}

// ---------------------------------------------------------------------------
// MP3: ID3v2 frames
//
// The tag is rewritten frame by frame: every frame the write does not set
// stays as the file stores it, in its place, and the tag keeps its version
// (TagLib alone would read every frame into its ID3v2.4 form and drop those
// it cannot convert, such as the loudness, equaliser and date frames of
// ID3v2.3). The frames the write sets are made and rendered by TagLib. Tags
// directly behind the first one (some taggers put a new tag in front of the
// old one) are merged into it: their frames for fields the first lacks join
// it.

using RawFrame = Id3v2TagBytes::Frame;
using RawFrames = Id3v2TagBytes::Frames;

// Room left in a tag that had to grow, for the next edit.
const int kPaddingForGrowth = 1024;

// The write's fields, in the order their frames go at the end of the tag
// where the tag had none.
enum class Mp3Field { Title, Artist, Album, Genre, Date, Track, Path, Lyrics, Cover };

bool isDateFrame(const QByteArray &id)
{
    return id == "TDRC" || id == "TYER" || id == "TDAT" || id == "TIME" || id == "TRDA";
}

QString latin1(const TagLib::ByteVector &bytes)
{
    return QString::fromLatin1(bytes.data(), int(bytes.size()));
}

// TagLib's reading of a frame as stored, to look into it; null when TagLib
// cannot read it, or when a chapter or table of contents read alone holds
// frames past the bounds its tag is read within (Id3v2TagReading).
std::unique_ptr<TagLib::ID3v2::Frame> parsedFrame(const RawFrame &frame)
{
    if (frame.id == "CHAP" || frame.id == "CTOC") {
        const QByteArray alone = Id3v2TagBytes::render(frame.version, {frame}, 0, 0);
        if (Id3v2TagReading::countFrames(alone, Id3v2TagBytes::kMostFrames).past
            != Id3v2TagReading::FrameCount::Past::Nothing)
            return nullptr;
    }
    TagLib::ID3v2::Header header;
    header.setMajorVersion(static_cast<unsigned int>(frame.version));
    return std::unique_ptr<TagLib::ID3v2::Frame>(
        TagLib::ID3v2::FrameFactory::instance()->createFrame(byteVector(frame.bytes), &header));
}

// The frames of `tag` as TagLib renders them in a tag of `version` (ID3v2.3
// takes the date frame in its own forms).
RawFrames renderedFrames(const TagLib::ID3v2::Tag &tag, int version)
{
    const TagLib::ByteVector rendered = tag.render(version == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3);
    Id3v2TagBytes::Tag parsed;
    QString error;
    Id3v2TagBytes::parse(QByteArray(rendered.data(), int(rendered.size())), &parsed, &error);
    return parsed.frames;
}

// The values TagLib reads from a tag (its own keys; frames it has none for
// are left out), to tell whether a conversion kept them.
bool sameValues(const TagLib::PropertyMap &a, const TagLib::PropertyMap &b)
{
    return a.contains(b) && b.contains(a);
}

// An ID3v2.2 frame as its ID3v2.3 counterpart of the same meaning and
// layout, with only its id and header changed (TagLib's own conversion
// makes a lyricist an original lyricist and an original artist an original
// album); the frame itself where it has no such counterpart (a picture,
// whose format the two versions name in other ways; iTunes' frames of its
// own), or is of another version.
RawFrame asId3v23(const RawFrame &frame)
{
    const QByteArray counterpart = frame.version == 2 ? Id3v2TagBytes::id3v23FormOf(frame.id) : QByteArray();
    return counterpart.isEmpty() ? frame : Id3v2TagBytes::frame(3, counterpart, 0, frame.body());
}

// `stored` in a tag of `version`: as stored when it is of that version, else
// as TagLib converts it, when TagLib reads the converted frames back with
// the same values (ID3v2.3 holds only the year of an original release date,
// no seconds of a recording time: such a frame stays as it is). An ID3v2.2
// frame becomes its ID3v2.3 counterpart first (asId3v23); TagLib converts
// only those that have none. A frame TagLib does not know, or cannot
// convert without a loss, moves between ID3v2.3 and 2.4 with only its size
// field rewritten. Empty when it cannot be carried over.
RawFrames inVersion(const RawFrame &stored, int version)
{
    const RawFrame frame = asId3v23(stored);
    if (frame.version == version)
        return {frame};
    std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
    if (parsed && !dynamic_cast<TagLib::ID3v2::UnknownFrame *>(parsed.get())) {
        TagLib::ID3v2::Tag tag;
        tag.addFrame(parsed.release());
        const TagLib::PropertyMap values = tag.properties();
        const RawFrames converted = renderedFrames(tag, version);
        if (!converted.isEmpty()) {
            const Id3v2TagReading back(Id3v2TagBytes::render(version, converted, 0, 0));
            if (sameValues(back.properties(), values))
                return converted;
        }
    }
    if (frame.version >= 3 && frame.flags() == 0)
        return {Id3v2TagBytes::frame(version, frame.id, 0, frame.body())};
    return {};
}

// What makes a frame the same field as another, so that a later tag's frame
// joins only when no earlier one has its field: the frame id, with the
// description, language, owner or picture type where a tag may hold several
// frames of one id; the whole content for frames of other kinds.
QString fieldKey(const RawFrame &stored)
{
    using namespace TagLib::ID3v2;
    // An ID3v2.2 frame is the field of the frame the write makes of it.
    const RawFrame frame = asId3v23(stored);
    const std::unique_ptr<Frame> parsed = parsedFrame(frame);
    const QByteArray id = parsed ? QByteArray(parsed->frameID().data(), int(parsed->frameID().size())) : frame.id;
    if (isDateFrame(id))
        return QStringLiteral("date");
    const QString key = QString::fromLatin1(id) + QLatin1Char('\n');
    const Frame *f = parsed.get();
    if (const auto *user = dynamic_cast<const UserTextIdentificationFrame *>(f))
        return key + qtString(user->description()).toUpper();
    if (const auto *url = dynamic_cast<const UserUrlLinkFrame *>(f))
        return key + qtString(url->description()).toUpper();
    if (dynamic_cast<const TextIdentificationFrame *>(f) || dynamic_cast<const UrlLinkFrame *>(f))
        return key;
    if (const auto *comment = dynamic_cast<const CommentsFrame *>(f))
        return key + latin1(comment->language()) + QLatin1Char('\n') + qtString(comment->description());
    if (const auto *lyrics = dynamic_cast<const UnsynchronizedLyricsFrame *>(f))
        return key + latin1(lyrics->language()) + QLatin1Char('\n') + qtString(lyrics->description());
    if (const auto *lyrics = dynamic_cast<const SynchronizedLyricsFrame *>(f))
        return key + latin1(lyrics->language()) + QLatin1Char('\n') + qtString(lyrics->description());
    if (const auto *picture = dynamic_cast<const AttachedPictureFrame *>(f))
        return key + QString::number(int(picture->type())) + QLatin1Char('\n') + qtString(picture->description());
    if (const auto *priv = dynamic_cast<const PrivateFrame *>(f))
        return key + qtString(priv->owner());
    if (const auto *ufid = dynamic_cast<const UniqueFileIdentifierFrame *>(f))
        return key + qtString(ufid->owner());
    if (const auto *rating = dynamic_cast<const PopularimeterFrame *>(f))
        return key + qtString(rating->email());
    if (const auto *object = dynamic_cast<const GeneralEncapsulatedObjectFrame *>(f))
        return key + qtString(object->description());
    if (const auto *chapter = dynamic_cast<const ChapterFrame *>(f))
        return key + latin1(chapter->elementID());
    if (const auto *toc = dynamic_cast<const TableOfContentsFrame *>(f))
        return key + latin1(toc->elementID());
    // A digest stands for the content: a frame of megabytes has a key of
    // a few bytes.
    return key + QString::fromLatin1(QCryptographicHash::hash(frame.body(), QCryptographicHash::Sha256).toHex());
}

// The frames of the file's tags in one list of `version`: the first tag's
// as they are, a later tag's for fields no earlier tag has. A tag may hold
// several frames of one field (private frames of one owner, several artist
// pages): those of a later tag are kept together. False, with `error`, when
// a frame cannot be kept.
bool mergedFrames(const QList<Id3v2TagBytes::Tag> &tags, int version, RawFrames *frames, QString *error)
{
    QSet<QString> earlier;
    for (int i = 0; i < tags.size(); ++i) {
        QSet<QString> fields;
        // A field's key is looked at only where a later tag may hold it too,
        // or an earlier one did: the one tag of most files needs none.
        const bool keyed = tags.size() > 1;
        for (const RawFrame &frame : tags[i].frames) {
            const QString key = keyed ? fieldKey(frame) : QString();
            if (keyed && earlier.contains(key))
                continue;
            if (keyed && i + 1 < tags.size())
                fields.insert(key);
            const RawFrames kept = inVersion(frame, version);
            if (kept.isEmpty()) {
                *error = QStringLiteral("the ID3v2.%1 frame %2 has no ID3v2.%3 form")
                             .arg(frame.version)
                             .arg(QString::fromLatin1(frame.id))
                             .arg(version);
                return false;
            }
            *frames += kept;
        }
        earlier += fields;
    }
    return true;
}

void setTextFrame(TagLib::ID3v2::Tag *tag, const char *id, const QString &value, bool clear)
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Keep)
        return;
    const TagLib::ByteVector frameId(id);
    const TagLib::ID3v2::FrameList frames = tag->frameList(frameId);
    for (TagLib::ID3v2::Frame *frame : frames)
        tag->removeFrame(frame, true);
    if (edit == Edit::Set) {
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(frameId, TagLib::String::UTF8);
        frame->setText(taglibString(value));
        tag->addFrame(frame);
    }
}

bool isPathFrame(const TagLib::ID3v2::Frame *frame)
{
    // The import reads the key without regard to letter case: "Path" and
    // "path" are this tag too.
    const auto *user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
    return user && qtString(user->description()).compare(QLatin1String(kPathKey), Qt::CaseInsensitive) == 0;
}

// The field of the write `frame` holds, if any.
bool mp3FieldOf(const RawFrame &frame, Mp3Field *field)
{
    static const QMap<QByteArray, Mp3Field> textFields{{"TIT2", Mp3Field::Title}, {"TPE1", Mp3Field::Artist},
                                                       {"TALB", Mp3Field::Album}, {"TCON", Mp3Field::Genre},
                                                       {"TRCK", Mp3Field::Track}, {"USLT", Mp3Field::Lyrics},
                                                       {"SYLT", Mp3Field::Lyrics}};
    if (textFields.contains(frame.id)) {
        *field = textFields.value(frame.id);
        return true;
    }
    if (isDateFrame(frame.id)) {
        *field = Mp3Field::Date;
        return true;
    }
    if (frame.id == "TXXX" && isPathFrame(parsedFrame(frame).get())) {
        *field = Mp3Field::Path;
        return true;
    }
    if (frame.id == "APIC") {
        const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
        const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(parsed.get());
        if (picture && picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            *field = Mp3Field::Cover;
            return true;
        }
    }
    return false;
}

// The new front cover frame, holding `cover` (a picture no frame of
// `frames` holds: newCover). It takes the description of the front cover it
// replaces.
RawFrames coverFrame(const RawFrames &frames, const QByteArray &cover, int version)
{
    using TagLib::ID3v2::AttachedPictureFrame;
    TagLib::String description("Album cover");
    for (const RawFrame &frame : frames) {
        if (frame.id != "APIC")
            continue;
        const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
        const auto *picture = dynamic_cast<const AttachedPictureFrame *>(parsed.get());
        if (picture && picture->type() == AttachedPictureFrame::FrontCover) {
            description = picture->description();
            break;
        }
    }
    auto *front = new AttachedPictureFrame;
    front->setTextEncoding(TagLib::String::UTF8);
    front->setType(AttachedPictureFrame::FrontCover);
    front->setMimeType(mimeType(cover));
    front->setDescription(description);
    front->setPicture(byteVector(cover));
    TagLib::ID3v2::Tag tag;
    tag.addFrame(front);
    return renderedFrames(tag, version);
}

// The first text of a stored text frame read from its bytes, as the import
// reads it (TagLib's reading would turn a genre number into the number
// alone, and an ID3v2.3 date frame into its ID3v2.4 form); false for a frame
// whose bytes are compressed, encrypted or unsynchronised.
bool storedFirstText(const RawFrame &frame, QString *text)
{
    // The low byte holds the flags that change how the body is stored.
    return (frame.flags() & 0xff) == 0 && ImportReading::id3FirstText(frame.body(), text);
}

// Whether the stored text frames of `field` read as a value the way the
// import reads them (`readsAs` tells for a text whether it is the value):
// the first frame of the field, as the import reads no other; a frame
// holding several values (a zero byte between them, as taggers store several
// artists) as its first; a user text frame as the first value behind its
// description; a genre frame's number as the name of its genre. Such frames
// keep their bytes, and every value they hold.
bool mp3FieldReadsAs(const RawFrames &frames, Mp3Field field, const std::function<bool(const QString &)> &readsAs)
{
    for (const RawFrame &frame : frames) {
        Mp3Field of;
        if (!mp3FieldOf(frame, &of) || of != field)
            continue;
        QString read;
        if (field == Mp3Field::Genre) {
            if (!storedFirstText(frame, &read))
                return false;
            read = ImportReading::id3Genre(read);
            if (read.isNull())
                return false;
        } else {
            const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
            const auto *text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(parsed.get());
            if (!text)
                return false;
            const TagLib::StringList values = text->fieldList();
            const unsigned first = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(text) ? 1 : 0;
            if (values.size() <= first)
                return false;
            read = qtString(values[first]);
        }
        return readsAs(read);
    }
    return false;
}

// Whether the stored date frames read as `value`, as the import reads them:
// the first frame of each kind, an ID3v2.3 year, day and time joined into
// one date, else the recording time. They keep their bytes then, every one
// of them.
bool mp3DateReadsAs(const RawFrames &frames, const QString &value)
{
    QMap<QByteArray, QString> first;
    for (const RawFrame &frame : frames) {
        if (!isDateFrame(frame.id) || first.contains(frame.id))
            continue;
        QString text;
        if (!storedFirstText(frame, &text))
            return false;
        first.insert(frame.id, text);
    }
    const QString date = ImportReading::id3Date(first.value("TYER"), first.value("TDAT"), first.value("TIME"),
                                                first.value("TDRC"));
    return !date.isNull() && date == value;
}

// Whether the stored lyrics frames are one unsynchronised lyrics frame
// holding `lyrics` (of any language and description): it keeps its bytes.
bool mp3LyricsAre(const RawFrames &frames, const QString &lyrics)
{
    const TagLib::ID3v2::UnsynchronizedLyricsFrame *only = nullptr;
    std::unique_ptr<TagLib::ID3v2::Frame> parsed;
    for (const RawFrame &frame : frames) {
        Mp3Field of;
        if (!mp3FieldOf(frame, &of) || of != Mp3Field::Lyrics)
            continue;
        if (only)
            return false;
        parsed = parsedFrame(frame);
        only = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(parsed.get());
        if (!only)
            return false;
    }
    return only && qtString(only->text()) == lyrics;
}

// The picture of `frames` the import shows: the first front cover, else the
// first picture; empty for none.
QByteArray mp3ShownPicture(const RawFrames &frames)
{
    QByteArray first;
    bool any = false;
    for (const RawFrame &frame : frames) {
        if (frame.id != "APIC")
            continue;
        const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
        const auto *stored = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(parsed.get());
        if (!stored)
            continue;
        const QByteArray bytes(stored->picture().data(), int(stored->picture().size()));
        if (stored->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return bytes;
        if (!any)
            first = bytes;
        any = true;
    }
    return first;
}

// The field of the write a frame holds besides the frames mp3FieldOf()
// names, which the import reads as that field too: the release time (TDRL,
// read as the date), a user text frame named as a field ("DATE", "TRACK",
// "TITLE", ...). Such a frame keeps its kind and takes a changed value.
bool mp3AliasOf(const RawFrame &frame, Mp3Field *field)
{
    if (frame.id == "TDRL") {
        *field = Mp3Field::Date;
        return true;
    }
    if (frame.id != "TXXX")
        return false;
    static const QMap<QString, Mp3Field> named{{QStringLiteral("TITLE"), Mp3Field::Title},
                                               {QStringLiteral("ARTIST"), Mp3Field::Artist},
                                               {QStringLiteral("ALBUM"), Mp3Field::Album},
                                               {QStringLiteral("GENRE"), Mp3Field::Genre},
                                               {QStringLiteral("DATE"), Mp3Field::Date},
                                               {QStringLiteral("TRACK"), Mp3Field::Track}};
    const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
    const auto *user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(parsed.get());
    if (!user)
        return false;
    const QString description = qtString(user->description()).toUpper();
    if (!named.contains(description))
        return false;
    *field = named.value(description);
    return true;
}

// The value the write gives `field`; empty where it removes it.
QString mp3FieldValue(const TagChanges &changes, Mp3Field field)
{
    switch (field) {
    case Mp3Field::Title:
        return changes.title;
    case Mp3Field::Artist:
        return changes.artist;
    case Mp3Field::Album:
        return changes.album;
    case Mp3Field::Genre:
        return changes.genre;
    case Mp3Field::Date:
        return changes.date;
    case Mp3Field::Track:
        return changes.trackMin.isEmpty() ? QString() : trackValue(changes);
    default:
        return QString();
    }
}

// `frame` (an alias: mp3AliasOf) holding `value` instead, in a tag of
// `version`; none where the value is empty. ID3v2.3 has no release time
// frame, and TagLib drops one from such a tag: its bytes are made here, as
// UTF-16 text, which the import reads in either version.
RawFrames aliasFrame(const RawFrame &frame, const QString &value, int version)
{
    if (value.isEmpty())
        return {};
    TagLib::ID3v2::Tag tag;
    if (frame.id == "TXXX") {
        const std::unique_ptr<TagLib::ID3v2::Frame> parsed = parsedFrame(frame);
        const auto *user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(parsed.get());
        auto *alias = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        alias->setDescription(user ? user->description() : TagLib::String());
        alias->setText(taglibString(value));
        tag.addFrame(alias);
        return renderedFrames(tag, version);
    }
    if (version == 4) {
        auto *release = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector("TDRL"), TagLib::String::UTF8);
        release->setText(taglibString(value));
        tag.addFrame(release);
        return renderedFrames(tag, version);
    }
    QByteArray body("\x01\xff\xfe", 3);
    for (const QChar c : value) {
        body.append(char(c.unicode() & 0xff));
        body.append(char(c.unicode() >> 8));
    }
    return {Id3v2TagBytes::frame(version, frame.id, 0, body)};
}

// The frames each field the write sets gets (none: the field is removed);
// `cover`, when not empty, is the new front cover. A field whose stored
// frames read as the value it sets keeps them.
QMap<Mp3Field, RawFrames> mp3Replacements(const RawFrames &frames, const TagChanges &changes, const QByteArray &cover,
                                          int version)
{
    QMap<Mp3Field, RawFrames> replacements;
    const auto text = [&](Mp3Field field, const char *id, const QString &value,
                          const std::function<bool()> &unchanged) {
        const Edit edit = editFor(value, changes.clear);
        if (edit == Edit::Keep || (edit == Edit::Set && modelled(changes) && unchanged()))
            return;
        TagLib::ID3v2::Tag tag;
        setTextFrame(&tag, id, value, changes.clear);
        replacements.insert(field, renderedFrames(tag, version));
    };
    const auto readAs = [&frames](Mp3Field field, const QString &value) {
        return [&frames, field, value]() {
            return mp3FieldReadsAs(frames, field, [&value](const QString &read) { return read == value; });
        };
    };
    text(Mp3Field::Title, "TIT2", changes.title, readAs(Mp3Field::Title, changes.title));
    text(Mp3Field::Artist, "TPE1", changes.artist, readAs(Mp3Field::Artist, changes.artist));
    text(Mp3Field::Album, "TALB", changes.album, readAs(Mp3Field::Album, changes.album));
    text(Mp3Field::Genre, "TCON", changes.genre, readAs(Mp3Field::Genre, changes.genre));
    text(Mp3Field::Date, "TDRC", changes.date, [&]() { return mp3DateReadsAs(frames, changes.date); });
    text(Mp3Field::Track, "TRCK", changes.trackMin.isEmpty() ? QString() : trackValue(changes), [&]() {
        return mp3FieldReadsAs(frames, Mp3Field::Track, [&changes](const QString &read) {
            return ImportReading::trackReadsAs(read, changes.trackMin, changes.trackMax);
        });
    });

    const bool pathKept = modelled(changes)
        ? mp3FieldReadsAs(frames, Mp3Field::Path, [&changes](const QString &read) { return read == changes.lyricPath; })
        : keepsPath(changes);
    if (!pathKept) {
        TagLib::ID3v2::Tag path;
        auto *pathFrame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        pathFrame->setDescription(kPathKey);
        pathFrame->setText(taglibString(changes.lyricPath));
        path.addFrame(pathFrame);
        replacements.insert(Mp3Field::Path, renderedFrames(path, version));
    }

    if ((!changes.lyrics.isEmpty() && !mp3LyricsAre(frames, changes.lyrics))
        || (changes.lyrics.isEmpty() && changes.clear)) {
        TagLib::ID3v2::Tag lyrics;
        if (!changes.lyrics.isEmpty())
            addUnsyncedLyricsFrame(&lyrics, changes.lyrics);
        replacements.insert(Mp3Field::Lyrics, renderedFrames(lyrics, version));
    }
    if (!cover.isEmpty())
        replacements.insert(Mp3Field::Cover, coverFrame(frames, cover, version));
    return replacements;
}

// The new head of the MP3 file `file`: its ID3v2 tags as one tag with
// `changes` made, in the version of its first tag (ID3v2.3 for a file
// without one, or with an ID3v2.2 tag). `headSize` is the size of the tags
// it replaces; the new tag fills that room when it fits. Empty, with
// `error`, when a frame of the file cannot be kept.
//
// `meant`: see writeMp3. Where the tags give the import no value (a file
// without one, an emptied tag, one holding pictures alone), the import reads
// the ID3v1 tag; the tag the write fills takes its place, so it holds every
// value meant.
QByteArray changedId3v2Head(QIODevice &file, const TagChanges &effective, const TagChanges &meant, qint64 *headSize,
                            QString *error)
{
    QList<Id3v2TagBytes::Tag> tags;
    if (!Id3v2TagBytes::read(file, &tags, headSize, error))
        return QByteArray();
    const TagChanges &changes = Id3v2TagBytes::giveValues(tags) ? effective : meant;
    const int version = !tags.isEmpty() && tags.first().version == 4 ? 4 : 3;
    RawFrames frames;
    if (!mergedFrames(tags, version, &frames, error))
        return QByteArray();

    QByteArray cover;
    if (!newCover(changes, mp3ShownPicture(frames), &cover, error))
        return QByteArray();
    // A field's new frames take the place of its first old one; fields the
    // tag did not have go at its end.
    const QMap<Mp3Field, RawFrames> replacements = mp3Replacements(frames, changes, cover, version);
    RawFrames written;
    QSet<int> placed;
    // Where the tag holds no front cover, the new one goes ahead of every
    // other picture: readers that show a song's first picture show it.
    const bool frontCovered = std::any_of(frames.cbegin(), frames.cend(), [](const RawFrame &frame) {
        Mp3Field field;
        return mp3FieldOf(frame, &field) && field == Mp3Field::Cover;
    });
    for (const RawFrame &frame : frames) {
        Mp3Field field;
        if (frame.id == "APIC" && !frontCovered && replacements.contains(Mp3Field::Cover)
            && !placed.contains(int(Mp3Field::Cover))) {
            written += replacements.value(Mp3Field::Cover);
            placed.insert(int(Mp3Field::Cover));
        }
        if (mp3AliasOf(frame, &field) && replacements.contains(field)) {
            // Read by the import as the field too: the new value in its own
            // kind of frame, in its place.
            written += aliasFrame(frame, mp3FieldValue(changes, field), version);
            continue;
        }
        if (!mp3FieldOf(frame, &field) || !replacements.contains(field)) {
            written.append(frame);
        } else if (!placed.contains(int(field))) {
            written += replacements.value(field);
            placed.insert(int(field));
        }
    }
    for (auto it = replacements.cbegin(); it != replacements.cend(); ++it) {
        if (!placed.contains(int(it.key())))
            written += it.value();
    }
    const QByteArray head = Id3v2TagBytes::render(version, written, *headSize, kPaddingForGrowth);
    if (head.isEmpty())
        *error = QStringLiteral("the tag is too large for ID3v2");
    return head;
}

// The ID3v1 tag `stored` (128 bytes) with the fields the write sets changed
// as far as it can hold them; each other byte as it was. A field whose value
// reads the same stays as stored (padded with blanks, say). The track goes
// only where the comment leaves room for it: a tag whose comment takes all of
// its 30 bytes keeps that comment and gets no track.
QByteArray changedId3v1(const QByteArray &stored, TagLib::ID3v1::Tag *tag, const TagChanges &changes)
{
    const auto apply = [&changes](const QString &value, const std::function<void(const QString &)> &set) {
        if (editFor(value, changes.clear) == Edit::Keep)
            return false;
        set(value);
        return true;
    };
    // What a reader reads from a text field: its Latin-1 text up to the
    // first zero byte, without blanks around it.
    const auto value = [](const QByteArray &field) {
        const int end = field.indexOf('\0');
        return QString::fromLatin1(end < 0 ? field : field.left(end)).trimmed();
    };
    struct Field
    {
        int at;
        int length;
        bool set;
    };
    const QList<Field> fields{
        {3, 30, apply(changes.title, [tag](const QString &v) { tag->setTitle(taglibString(v)); })},
        {33, 30, apply(changes.artist, [tag](const QString &v) { tag->setArtist(taglibString(v)); })},
        {63, 30, apply(changes.album, [tag](const QString &v) { tag->setAlbum(taglibString(v)); })},
        {93, 4, apply(changes.date, [tag](const QString &v) { tag->setYear(v.left(4).toUInt()); })},
        {127, 1, apply(changes.genre, [tag](const QString &v) { tag->setGenre(taglibString(v)); })}};
    const bool track = apply(changes.trackMin, [tag](const QString &v) { tag->setTrack(v.toUInt()); });
    const TagLib::ByteVector renderedTag = tag->render();
    const QByteArray wanted(renderedTag.data(), int(renderedTag.size()));
    QByteArray changed = stored;
    if (wanted.size() != stored.size())
        return changed;
    for (const Field &field : fields) {
        const QByteArray before = stored.mid(field.at, field.length);
        const QByteArray after = wanted.mid(field.at, field.length);
        const bool same = field.length == 1 ? before == after : value(before) == value(after);
        if (field.set && !same)
            changed.replace(field.at, field.length, after);
    }
    // ID3v1.1 keeps the track in the comment's last byte behind a zero.
    if (track && stored.at(125) == '\0')
        changed[126] = wanted.at(126);
    return changed;
}

// `meant`: the changes as the caller asked for them, before the values the
// import reads already were left out (`changes`). A file whose ID3v2 tags
// give no value (none, or an emptied one) gains values there, and the import
// then reads that tag alone, no longer the ID3v1 tag it read the song's
// values from: the new tag holds every value meant, so that those the import
// read stay what it reads.
bool writeMp3(const QByteArray &name, const QString &path, const TagChanges &changes, const TagChanges &meant)
{
    // The ID3v1 tag at the end, when the file has one: its new bytes, empty
    // when they stay as they are. TagLib is given the file's last bytes
    // alone, as many as it looks at to find the tag: it does not read the
    // ID3v2 tags in front then, whose compressed frames it would inflate
    // without a bound (changedId3v2Head reads those).
    QByteArray id3v1;
    {
        QFile stored(path);
        if (!stored.open(QIODevice::ReadOnly)) {
            qWarning() << "Invalid audio file for TagLib processing:" << path << stored.errorString();
            return false;
        }
        const qint64 tailSize = qMin<qint64>(stored.size(), 131);
        QByteArray tail;
        if (stored.seek(stored.size() - tailSize))
            tail = stored.read(tailSize);
        if (tail.size() != tailSize) {
            qWarning() << "Failed to read the ID3v1 tag of" << path;
            return false;
        }
        TagLib::ByteVectorStream tailStream(byteVector(tail));
        TagLib::MPEG::File file(&tailStream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (file.hasID3v1Tag()) {
            const QByteArray bytes = tail.right(128);
            if (bytes.size() != 128 || !bytes.startsWith("TAG")) {
                qWarning() << "Failed to read the ID3v1 tag of" << path;
                return false;
            }
            const QByteArray changed = changedId3v1(bytes, file.ID3v1Tag(), changes);
            if (changed != bytes)
                id3v1 = changed;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to save ID3 tags to file:" << path << file.errorString();
        return false;
    }
    qint64 headSize = 0;
    QString error;
    const QByteArray head = changedId3v2Head(file, changes, meant, &headSize, &error);
    file.close();
    if (head.isEmpty()) {
        qWarning().noquote() << "[id3] the tag of" << path << "cannot be written:" << error;
        failureReason() = error;
        return false;
    }
    CheckedFileStream stream(name);
    if (!stream.isOpen()) {
        qWarning() << "Failed to save ID3 tags to file:" << path;
        return closedWhole(stream, path);
    }
    if (!id3v1.isEmpty()) {
        stream.seek(stream.length() - 128);
        stream.writeBlock(byteVector(id3v1));
    }
    // The new head takes the place of the old tags: written over them when it
    // fits their room, else the audio behind them moves.
    stream.insert(byteVector(head), 0, static_cast<unsigned long>(headSize));
    return closedWhole(stream, path);
}

// ---------------------------------------------------------------------------
// M4A: iTunes items
//
// TagLib saves the item list anew from what it parsed, and what it could not
// parse is gone: a freeform item whose name holds a ':' (TagLib splits its
// key at every colon), a text item that is not UTF-8 (read as empty), a
// second item of one name, an item of a data type TagLib does not expect.
// So TagLib saves the items the write sets (and, where the file has none,
// the atoms that hold the list, with the chunk offsets moved), and then the
// list is written once more as the file stored it, item by item, with only
// the items the write sets in TagLib's rendering: in the place of the first
// stored item of their name, or at the end. The result is read back twice:
// byte by byte, and by TagLib, which must see the items it saw before but
// for those the write sets, and those as set. A write that makes the movie
// grow moves the audio behind it: every offset the file points at it with
// (chunk offsets, fragments' base offsets, the fragment index) moves along,
// and must point at the same bytes as before the write, or the write fails.

const QString kM4aPathKey = QStringLiteral("----:com.apple.iTunes:") + QLatin1String(kPathKey);

// An item's key as TagLib names it: the atom type, or "----:mean:name".
QString m4aKey(const Mp4TagBytes::Item &item)
{
    if (item.type != "----")
        return QString::fromLatin1(item.type);
    return QStringLiteral("----:") + qtString(TagLib::String(byteVector(item.mean), TagLib::String::UTF8))
        + QLatin1Char(':') + qtString(TagLib::String(byteVector(item.name), TagLib::String::UTF8));
}

// The key the write knows an item by: every spelling of "PATH" is the one
// tag the import reads (ffmpeg has no atom for it).
QString m4aField(const QString &key)
{
    return key.compare(kM4aPathKey, Qt::CaseInsensitive) == 0 ? kM4aPathKey : key;
}

// Whether the file stores one item of the field `key`, and it reads as
// `value` the way the import reads it: an item holding several texts (several
// data atoms, as taggers store several artists) as its first, a text stored
// as the older kind of text as well. Such an item keeps its bytes, and every
// text of it.
bool m4aItemReadsAs(const TagLib::MP4::Tag &tag, const QList<Mp4TagBytes::Item> &stored, const QString &key,
                    const QString &value)
{
    int count = 0;
    const Mp4TagBytes::Item *found = nullptr;
    for (const Mp4TagBytes::Item &item : stored) {
        if (m4aField(m4aKey(item)) == key) {
            ++count;
            found = &item;
        }
    }
    if (count != 1)
        return false;
    if (found->type != "----") {
        const QString read = ImportReading::mp4Text(found->bytes);
        return !read.isNull() && read == value;
    }
    const TagLib::MP4::Item item = tag.item(taglibString(m4aKey(*found)));
    const TagLib::StringList texts = item.toStringList();
    return item.isValid() && !texts.isEmpty() && qtString(texts.front()) == value;
}

// Whether the file stores a genre, and each of its genre items reads as
// `value` the way the import reads it: the numbered one ("gnre") as the
// name of its ID3v1 genre, the named one ("\251gen") as its first text.
// They keep their bytes then, every one of them.
bool m4aGenreReadsAs(const QList<Mp4TagBytes::Item> &stored, const QString &value)
{
    bool any = false;
    for (const Mp4TagBytes::Item &item : stored) {
        QString read;
        if (item.type == "gnre")
            read = ImportReading::mp4Genre(item.bytes);
        else if (item.type == "\251gen")
            read = ImportReading::mp4Text(item.bytes);
        else
            continue;
        if (read.isNull() || read != value)
            return false;
        any = true;
    }
    return any;
}

// Whether the file stores one track item, and it reads as `changes` set it
// the way the import reads it: its numbers as "3", or "3/12" with a total.
bool m4aTrackReadsAs(const QList<Mp4TagBytes::Item> &stored, const TagChanges &changes)
{
    QString read;
    int count = 0;
    for (const Mp4TagBytes::Item &item : stored) {
        if (item.type == "trkn") {
            ++count;
            read = ImportReading::mp4Track(item.bytes);
        }
    }
    return count == 1 && !read.isNull() && ImportReading::trackReadsAs(read, changes.trackMin, changes.trackMax);
}

void setM4aItem(TagLib::MP4::Tag *tag, const QList<Mp4TagBytes::Item> &stored, const char *key,
                const QString &value, bool clear, bool modelled, QSet<QString> *set)
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Set && modelled && m4aItemReadsAs(*tag, stored, QString::fromLatin1(key), value))
        return;
    if (edit == Edit::Set)
        tag->setItem(key, TagLib::MP4::Item(TagLib::StringList(taglibString(value))));
    else if (edit == Edit::Remove)
        tag->removeItem(key);
    if (edit != Edit::Keep)
        set->insert(QString::fromLatin1(key));
}

// Makes `changes` in `tag` (`stored`: the items as the file stores them);
// `set` gets the key of every item they set or remove. False, with `error`,
// when the cover cannot be made.
bool changeM4aItems(TagLib::MP4::Tag *tag, const QList<Mp4TagBytes::Item> &stored, const TagChanges &changes,
                    QSet<QString> *set, QString *error)
{
    const bool model = modelled(changes);
    setM4aItem(tag, stored, "\251nam", changes.title, changes.clear, model, set);
    setM4aItem(tag, stored, "\251ART", changes.artist, changes.clear, model, set);
    setM4aItem(tag, stored, "\251alb", changes.album, changes.clear, model, set);
    const Edit genre = editFor(changes.genre, changes.clear);
    if (genre != Edit::Keep && !(genre == Edit::Set && model && m4aGenreReadsAs(stored, changes.genre))) {
        tag->removeItem("gnre"); // the numbered genre says the same
        set->insert(QStringLiteral("gnre"));
        setM4aItem(tag, {}, "\251gen", changes.genre, changes.clear, model, set);
    }
    setM4aItem(tag, stored, "\251day", changes.date, changes.clear, model, set);
    const Edit track = editFor(changes.trackMin, changes.clear);
    if (track == Edit::Set && !(model && m4aTrackReadsAs(stored, changes))) {
        tag->setItem("trkn", TagLib::MP4::Item(changes.trackMin.toInt(), changes.trackMax.toInt()));
        set->insert(QStringLiteral("trkn"));
    } else if (track == Edit::Remove) {
        tag->removeItem("trkn");
        set->insert(QStringLiteral("trkn"));
    }

    const bool pathKept = model ? m4aItemReadsAs(*tag, stored, kM4aPathKey, changes.lyricPath) : keepsPath(changes);
    if (!pathKept) {
        TagLib::StringList stale;
        const TagLib::MP4::ItemMap items = tag->itemMap();
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (m4aField(qtString(it->first)) == kM4aPathKey)
                stale.append(it->first);
        }
        for (const TagLib::String &key : stale)
            tag->removeItem(key);
        tag->setItem(taglibString(kM4aPathKey),
                     TagLib::MP4::Item(TagLib::StringList(taglibString(changes.lyricPath))));
        set->insert(kM4aPathKey);
    }

    // M4A knows no picture types: the import shows the first cover.
    TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
    const QByteArray shown =
        covers.isEmpty() ? QByteArray() : QByteArray(covers.front().data().data(), int(covers.front().data().size()));
    QByteArray picture;
    if (!newCover(changes, shown, &picture, error))
        return false;
    if (!picture.isEmpty()) {
        const TagLib::MP4::CoverArt cover(isPng(picture) ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG,
                                          byteVector(picture));
        if (covers.isEmpty())
            covers.append(cover);
        else
            covers[0] = cover;
        tag->setItem("covr", TagLib::MP4::Item(covers));
        set->insert(QStringLiteral("covr"));
    }
    return true;
}

// The item list to write: `stored` with the items of the fields in `set`
// taken from `saved` (TagLib's rendering).
QList<QByteArray> keptM4aItems(const QList<Mp4TagBytes::Item> &stored, const QList<Mp4TagBytes::Item> &saved,
                               const QSet<QString> &set)
{
    QMap<QString, QList<QByteArray>> rendered;
    QStringList renderedOrder;
    for (const Mp4TagBytes::Item &item : saved) {
        const QString field = m4aField(m4aKey(item));
        if (!set.contains(field))
            continue;
        if (!rendered.contains(field))
            renderedOrder.append(field);
        rendered[field].append(item.bytes);
    }
    QList<QByteArray> items;
    QSet<QString> placed;
    const auto place = [&](const QString &field) {
        if (placed.contains(field))
            return;
        placed.insert(field);
        items += rendered.value(field);
    };
    for (const Mp4TagBytes::Item &item : stored) {
        const QString field = m4aField(m4aKey(item));
        if (set.contains(field))
            place(field);
        else
            items.append(item.bytes);
    }
    for (const QString &field : renderedOrder)
        place(field);
    return items;
}

QList<QByteArray> m4aItemBytes(const QList<Mp4TagBytes::Item> &items)
{
    QList<QByteArray> bytes;
    for (const Mp4TagBytes::Item &item : items)
        bytes.append(item.bytes);
    return bytes;
}

// What TagLib reads from an item, as far as it is kept beside the item's
// kind: its texts, data blocks, pictures (the numbers of an item share room
// with each other and are compared only for the track).
QByteArray m4aValue(const QString &key, const TagLib::MP4::Item &item)
{
    QByteArray value;
    for (const TagLib::String &text : item.toStringList())
        value += QByteArray(text.toCString(true)) + '\n';
    for (const TagLib::ByteVector &data : item.toByteVectorList())
        value += QByteArray(data.data(), int(data.size())).toHex() + '\n';
    for (const TagLib::MP4::CoverArt &cover : item.toCoverArtList())
        value += QByteArray::number(int(cover.format())) + ':'
            + QByteArray(cover.data().data(), int(cover.data().size())).toHex() + '\n';
    if (key == QLatin1String("trkn"))
        value += QByteArray::number(item.toIntPair().first) + '/' + QByteArray::number(item.toIntPair().second);
    return value;
}

// Whether TagLib reads from the written file (`after`) what it read before
// (`before`) for every item the write does not set, and what the write set
// (`edited`) for those in `set`. False, with `error`, where it does not.
bool m4aItemsAgree(const TagLib::MP4::ItemMap &before, const TagLib::MP4::ItemMap &edited,
                   const TagLib::MP4::ItemMap &after, const QSet<QString> &set, QString *error)
{
    QMap<QString, QByteArray> expected;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QString key = qtString(it->first);
        if (!set.contains(m4aField(key)))
            expected.insert(key, m4aValue(key, it->second));
    }
    for (auto it = edited.begin(); it != edited.end(); ++it) {
        const QString key = qtString(it->first);
        if (set.contains(m4aField(key)))
            expected.insert(key, m4aValue(key, it->second));
    }
    QMap<QString, QByteArray> read;
    for (auto it = after.begin(); it != after.end(); ++it)
        read.insert(qtString(it->first), m4aValue(qtString(it->first), it->second));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!read.contains(it.key()) || read.value(it.key()) != it.value()) {
            *error = QStringLiteral("TagLib reads the item %1 otherwise after the write").arg(it.key());
            return false;
        }
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!expected.contains(it.key())) {
            *error = QStringLiteral("TagLib reads an item %1 the file did not hold").arg(it.key());
            return false;
        }
    }
    return true;
}

// Whether TagLib's save can move the chunk offsets of `tag`, whose tables
// places() found to hold what they count: it reads each table behind an
// 8-byte atom header and rewrites as many entries as it finds counted
// there, wherever they end. False, with `error`, where it would not.
bool m4aTablesFitTagLib(const Mp4TagBytes::Tag &tag, QString *error)
{
    for (const Mp4TagBytes::Atom &table : tag.offsets) {
        if (table.type != "saio" && table.headerSize != 8) {
            *error = QStringLiteral("the chunk offset table at %1 has a 64-bit size").arg(table.offset);
            return false;
        }
    }
    return true;
}

// Whether every track of the movie `tag` holds a table of chunk offsets,
// which the write moves with the audio (a fragmented movie's tracks hold
// empty ones, their fragments' offsets are places() too). False, with
// `error`, where one holds none, or the movie no track at all.
bool m4aTracksHoldOffsets(const Mp4TagBytes::Tag &tag, QString *error)
{
    if (tag.tracks.isEmpty()) {
        *error = QStringLiteral("the movie holds no track whose chunk offsets could be moved");
        return false;
    }
    for (const Mp4TagBytes::Atom &track : tag.tracks) {
        const auto inTrack = [&track](const Mp4TagBytes::Atom &table) {
            return table.type != "saio" && table.offset > track.offset && table.offset < track.offset + track.size;
        };
        const bool held = std::any_of(tag.offsets.cbegin(), tag.offsets.cend(), inTrack);
        if (!held) {
            *error = QStringLiteral("the track at %1 holds no table of chunk offsets").arg(track.offset);
            return false;
        }
    }
    return true;
}

// Whether the demuxer finds every audio packet of the written file
// (`after`) where it found it in the song (`before`), moved by `growth`
// where it lay behind the movie ending at `movieEnd`, and of the same
// size: the proof, in the import's own reading, that a write which moved
// the audio moved every offset to it. False, with `error`, where not.
bool packetsMovedAlong(const QVector<packet_index::Entry> &before, const QVector<packet_index::Entry> &after,
                       qint64 movieEnd, qint64 growth, QString *error)
{
    if (before.size() != after.size()) {
        *error = QStringLiteral("the demuxer finds %1 audio packets in the written file, %2 in the song")
                     .arg(after.size())
                     .arg(before.size());
        return false;
    }
    for (int i = 0; i < before.size(); ++i) {
        packet_index::Entry moved = before.at(i);
        if (moved.position >= movieEnd)
            moved.position += growth;
        if (!(after.at(i) == moved)) {
            *error = QStringLiteral("the demuxer finds audio packet %1 at %2 (%3 bytes), not at %4 (%5 bytes)")
                         .arg(i)
                         .arg(after.at(i).position)
                         .arg(after.at(i).size)
                         .arg(moved.position)
                         .arg(moved.size);
            return false;
        }
    }
    return true;
}

// Where the data the movie's offsets point at lies after a save that made
// the movie `growth` bytes longer: what lay behind the movie moved with it.
QVector<qint64> movedM4aTargets(const QVector<Mp4TagBytes::Place> &places, const Mp4TagBytes::Atom &movie,
                                qint64 growth)
{
    QVector<qint64> targets;
    targets.reserve(places.size());
    for (const Mp4TagBytes::Place &place : places)
        targets.append(place.target >= movie.offset + movie.size ? place.target + growth : place.target);
    return targets;
}

bool writeM4a(const QByteArray &name, const QString &path, const TagChanges &changes)
{
    CheckedFileStream stream(name);
    if (!stream.isOpen())
        return closedWhole(stream, path);
    QString error;
    Mp4TagBytes::Tag stored;
    if (!Mp4TagBytes::read(stream, &stored, &error))
        return refused(stream, path, QStringLiteral("cannot be read item by item:"), error);
    // FFmpeg takes its tracks from a compressed movie, whose chunk offsets
    // no write can move with the audio (and the door to FFmpeg never lets
    // such a movie through).
    const qint64 compressed = Mp4TagBytes::compressedMovie(stream);
    if (compressed >= 0)
        return refused(stream, path,
                       QStringLiteral("are not written: the movie is compressed (a cmov box, its signature at"
                                      " byte %1), and the offsets to its audio are out of any write's reach")
                           .arg(compressed),
                       QString());
    // Every place the file points at, and what lies there: a write that
    // moves the audio must leave each offset pointing at the same bytes.
    QVector<Mp4TagBytes::Place> places;
    if (!Mp4TagBytes::places(stream, stored, &places, &error) || !m4aTablesFitTagLib(stored, &error))
        return refused(stream, path, QStringLiteral("cannot be written with the file's offsets:"), error);
    const QVector<quint64> pointed = Mp4TagBytes::placeBytes(stream, places);
    const qint64 length = stream.length();
    // Where the demuxer finds the audio packets of the song as it is, when
    // a write could move them (they lie behind the movie): a move is proven
    // against it.
    const Mp4TagBytes::Atom &storedMovie = stored.path.first();
    const qint64 movieEnd = storedMovie.offset + storedMovie.size;
    packet_index::Outcome packets;
    if (movieEnd < length) {
        packets = packet_index::read(path);
        if (!packets.read)
            return refused(stream, path, QStringLiteral("cannot be written: where the audio lies cannot be read:"),
                           packets.why);
    }

    QSet<QString> set;
    TagLib::MP4::ItemMap before;
    TagLib::MP4::ItemMap edited;
    {
        stream.seek(0); // TagLib reads from where the stream stands
        TagLib::MP4::File file(&stream, false);
        if (!file.isValid() || !file.tag()) {
            qWarning() << "Invalid audio file for TagLib processing:" << path;
            return false;
        }
        before = file.tag()->itemMap();
        if (!changeM4aItems(file.tag(), stored.items, changes, &set, &error))
            return refused(stream, path, QString(), error);
        edited = file.tag()->itemMap();
        if (!file.save() || stream.failed()) {
            qWarning() << "Failed to save M4A tags to file:" << path;
            closedWhole(stream, path);
            return false;
        }
    }

    Mp4TagBytes::Tag saved;
    if (!Mp4TagBytes::read(stream, &saved, &error))
        return refused(stream, path, QStringLiteral("as TagLib saved them cannot be read item by item:"), error);
    // TagLib's save moves the chunk offsets and the first movie fragment's
    // base offset only: every offset to the data behind the movie moves as
    // the save made the movie grow.
    if (stream.length() != length) {
        QVector<Mp4TagBytes::Place> moved;
        if (!Mp4TagBytes::places(stream, saved, &moved, &error)
            || !Mp4TagBytes::pointPlaces(stream, moved,
                                         movedM4aTargets(places, stored.path.first(), stream.length() - length),
                                         &error))
            return refused(stream, path, QStringLiteral("cannot be saved with the file's offsets:"), error);
    }
    const QList<QByteArray> items = keptM4aItems(stored.items, saved.items, set);
    if (items != m4aItemBytes(saved.items)
        && !Mp4TagBytes::replaceItemList(stream, saved, Mp4TagBytes::atom("ilst", items.join()), &error))
        return refused(stream, path, QStringLiteral("cannot be kept:"), error);

    Mp4TagBytes::Tag written;
    if (!Mp4TagBytes::read(stream, &written, &error))
        return refused(stream, path, QStringLiteral("cannot be read back item by item:"), error);
    if (m4aItemBytes(written.items) != items)
        return refused(stream, path, QStringLiteral("do not read back as written"), QString());
    if (stream.length() != length) {
        // The audio behind the movie moved: every track must have had its
        // offsets in a table that moved along.
        if (movieEnd < length && !m4aTracksHoldOffsets(stored, &error))
            return refused(stream, path, QStringLiteral("would move audio whose offsets the file holds out of reach:"),
                           error);
        QVector<Mp4TagBytes::Place> after;
        if (!Mp4TagBytes::places(stream, written, &after, &error))
            return refused(stream, path, QStringLiteral("leave offsets that do not read back:"), error);
        const QVector<quint64> found = Mp4TagBytes::placeBytes(stream, after);
        for (int i = 0; i < std::max(found.size(), pointed.size()); ++i) {
            if (i >= found.size() || i >= pointed.size() || found.at(i) != pointed.at(i)) {
                const qint64 field = i < after.size() ? after.at(i).field : -1;
                return refused(stream, path, QStringLiteral("would leave the file's offsets pointing elsewhere:"),
                               field >= 0 ? QStringLiteral("the offset at %1 points at other bytes than before")
                                                .arg(field)
                                          : QStringLiteral("a track run points at other bytes than before"));
            }
        }
    }
    if (stream.length() != length && movieEnd < length) {
        // The demuxer's own reading of the written file: every audio packet
        // where it was, moved along with the audio. The stream writes
        // straight to the file: the reader reads what it wrote.
        if (stream.failed())
            return closedWhole(stream, path);
        const packet_index::Outcome moved = packet_index::read(path);
        if (!moved.read)
            return refused(stream, path, QStringLiteral("cannot prove where the moved audio lies:"), moved.why);
        if (!packetsMovedAlong(packets.entries, moved.entries, movieEnd, stream.length() - length, &error))
            return refused(stream, path, QStringLiteral("would move audio the demuxer no longer finds:"), error);
    }
    stream.seek(0); // TagLib reads from where the stream stands
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid() || !file.tag())
        return refused(stream, path, QStringLiteral("do not read back with TagLib"), QString());
    if (!m4aItemsAgree(before, edited, file.tag()->itemMap(), set, &error))
        return refused(stream, path, QStringLiteral("disagree with TagLib's reading:"), error);
    return closedWhole(stream, path);
}

// ---------------------------------------------------------------------------
// FLAC: Vorbis comment fields and picture blocks
//
// The metadata blocks are rewritten block by block: every block the write
// does not change stays as the file stores it, in its place, and in the
// Vorbis comment every field the write does not set keeps its bytes and its
// place (TagLib alone renders the blocks anew from what it read: it drops a
// second comment block, fields that are not UTF-8, picture fields and
// picture blocks it cannot read, turns a COVERART field into a picture field
// without its MIME type, and renders an ID3v1 tag behind the stream anew).
// Several comment blocks, which the format does not allow but old taggers
// wrote, become one: their fields, in their order, in the place of the
// first, so that every reader reads all of them, as FFmpeg (and so our
// import) read them before. The tags in front of the stream (ID3v2) and
// behind it (ID3v1, APE) are not touched.

using FlacBlock = FlacMetadataBytes::Block;

// Room left in a head that had to grow, for the next edit.
const int kFlacPaddingForGrowth = 4096;

struct XiphEdit
{
    QByteArray key;
    Edit edit;
    QString value;
    // Whether what the import reads from the stored fields is the value;
    // unset: the same text.
    std::function<bool(const QString &)> readsAs;
    // Written only where the comment holds the key (a field the import reads
    // as the same value as another: TRACK beside TRACKNUMBER).
    bool onlyWherePresent = false;
    // The stored fields are not compared (the import's reading said the
    // value changes).
    bool force = false;
};

// The fields the write sets, in the order new ones go at the end.
QList<XiphEdit> xiphEdits(const TagChanges &changes, const TagChanges &meant)
{
    const auto edit = [](const char *key, const QString &value, bool clear) {
        return XiphEdit{QByteArray(key), editFor(value, clear), value, {}};
    };
    const bool clear = changes.clear;
    XiphEdit track = edit("TRACKNUMBER", changes.trackMin.isEmpty() ? QString() : trackValue(changes), clear);
    track.readsAs = [trackMin = changes.trackMin, trackMax = changes.trackMax](const QString &read) {
        return ImportReading::trackReadsAs(read, trackMin, trackMax);
    };
    // The import reads a TRACK field as the track as well, the later one
    // winning.
    XiphEdit trackAlias = track;
    trackAlias.key = "TRACK";
    trackAlias.onlyWherePresent = true;
    // A total saved goes into the total field the song holds beside its
    // track number too, which players read the total from, whether the
    // import reads the track as set already or not.
    XiphEdit trackTotal = edit("TRACKTOTAL", meant.trackMin.isEmpty() ? QString() : meant.trackMax, false);
    trackTotal.onlyWherePresent = true;
    XiphEdit totalTracks = trackTotal;
    totalTracks.key = "TOTALTRACKS";
    XiphEdit path = edit(kPathKey, changes.lyricPath, true);
    if (keepsPath(changes))
        path.edit = Edit::Keep;
    QList<XiphEdit> edits{edit("TITLE", changes.title, clear),
                          edit("ARTIST", changes.artist, clear),
                          edit("ALBUM", changes.album, clear),
                          edit("GENRE", changes.genre, clear),
                          edit("DATE", changes.date, clear),
                          track,
                          trackAlias,
                          trackTotal,
                          totalTracks,
                          path,
                          edit("LYRICS", changes.lyrics, clear)};
    for (XiphEdit &each : edits)
        each.force = !modelled(changes) && each.key != "LYRICS" && each.key != trackTotal.key
            && each.key != totalTracks.key;
    return edits;
}

// Makes `edit` in `fields` (keys compare without letter case: "Path" is
// "PATH"): the first field of its key takes the new value, the others go; a
// new field goes at the end. Stored fields that read as the value, as the
// import reads them (as UTF-8, several joined by ';'), stay as they are: a
// Latin-1 "Bj\xf6rk" the import read as "Bj\uFFFDrk" keeps its letter, "3/"
// stays where the track 3 is written. True when the fields changed.
bool setXiphField(QList<QByteArray> *fields, const XiphEdit &edit)
{
    QList<int> at;
    QStringList read;
    for (int i = 0; i < fields->size(); ++i) {
        if (FlacMetadataBytes::fieldKey(fields->at(i)) == edit.key) {
            at.append(i);
            read.append(QString::fromUtf8(FlacMetadataBytes::fieldValue(fields->at(i))));
        }
    }
    if (edit.onlyWherePresent && at.isEmpty())
        return false;
    const QString stored = read.join(QLatin1Char(';'));
    if (edit.edit == Edit::Set && !at.isEmpty() && !edit.force
        && (edit.readsAs ? edit.readsAs(stored) : stored == edit.value))
        return false;
    const int place = at.isEmpty() ? fields->size() : at.first();
    // In one pass: a comment of many fields costs no more than one.
    fields->erase(std::remove_if(fields->begin(), fields->end(),
                                 [&edit](const QByteArray &field) {
                                     return FlacMetadataBytes::fieldKey(field) == edit.key;
                                 }),
                  fields->end());
    if (edit.edit == Edit::Set)
        fields->insert(place, edit.key + '=' + edit.value.toUtf8());
    return true;
}

// The picture of the FLAC stream the import shows: the first front cover
// among its pictures (picture blocks, and picture comment fields, as Ogg
// streams and some taggers keep them, in the order of the blocks), else the
// first picture; empty for none.
QByteArray flacShownPicture(const QList<FlacBlock> &blocks, const QList<QByteArray> &fields)
{
    QByteArray first;
    bool any = false;
    const auto consider = [&](quint32 type, const QByteArray &data) {
        if (type == TagLib::FLAC::Picture::FrontCover)
            return true;
        if (!any)
            first = data;
        any = true;
        return false;
    };
    for (const FlacBlock &block : blocks) {
        quint32 type = 0;
        QByteArray data;
        if (block.type == FlacMetadataBytes::Picture && FlacMetadataBytes::parsePicture(block.body, &type, &data)
            && consider(type, data))
            return data;
        if (block.type != FlacMetadataBytes::VorbisComment)
            continue;
        for (const QByteArray &field : fields) {
            if (FlacMetadataBytes::fieldKey(field) == "METADATA_BLOCK_PICTURE"
                && FlacMetadataBytes::parseCommentPicture(field, &type, &data) && consider(type, data))
                return data;
        }
    }
    return first;
}

// Makes the cover of `changes` the front cover of the FLAC stream whose
// blocks are `blocks` and whose Vorbis comment fields are `fields`, unless
// the picture the import shows (flacShownPicture) is it already: holding
// the cover file's bytes or the picture they are encoded into. Then nothing
// changes. Otherwise the front covers give way to one
// picture block holding the new one, in the place of the first front cover
// block (ahead of every other picture where the song holds no front cover
// at all, at the end where front cover fields alone give way): the front
// cover blocks, and the picture
// comment fields whose type (read from the start of their text) says front
// cover, whether the rest of them can be read or not. A picture comment
// field whose type cannot be read stays: no reader can show it, and what it
// is cannot be told. `written` gets the new picture, empty when none. False,
// with `error`, when the cover cannot be encoded or is too large for a
// block.
bool setFlacCover(QList<FlacBlock> *blocks, QList<QByteArray> *fields, const TagChanges &changes,
                  QByteArray *written, QString *error)
{
    written->clear();
    QByteArray cover;
    if (!changes.cover.isEmpty()
        && !newCover(changes, flacShownPicture(*blocks, *fields), &cover, error))
        return false;
    if (cover.isEmpty())
        return true;
    TagLib::FLAC::Picture picture;
    picture.setType(TagLib::FLAC::Picture::FrontCover);
    picture.setMimeType(mimeType(cover));
    picture.setData(byteVector(cover));
    const TagLib::ByteVector body = picture.render();
    if (body.size() > FlacMetadataBytes::kLargestBlock) {
        *error = QStringLiteral("the cover is too large for a FLAC picture block");
        return false;
    }
    QList<int> fronts;
    for (int i = 0; i < blocks->size(); ++i) {
        quint32 type = 0;
        QByteArray data;
        if (blocks->at(i).type == FlacMetadataBytes::Picture
            && FlacMetadataBytes::parsePicture(blocks->at(i).body, &type, &data)
            && type == TagLib::FLAC::Picture::FrontCover)
            fronts.append(i);
    }
    for (int i = fronts.size() - 1; i >= 0; --i)
        blocks->removeAt(fronts[i]);
    const auto firstKept = std::remove_if(fields->begin(), fields->end(), [](const QByteArray &field) {
        quint32 type = 0;
        return FlacMetadataBytes::commentPictureType(field, &type) && type == TagLib::FLAC::Picture::FrontCover;
    });
    const bool frontField = firstKept != fields->end();
    fields->erase(firstKept, fields->end());
    // Where the song held no front cover, ahead of every other picture (a
    // block, or the comment block holding picture fields): readers that
    // show a song's first picture show it. One that replaces front cover
    // fields alone goes at the end.
    const bool pictureFields = std::any_of(fields->cbegin(), fields->cend(), [](const QByteArray &field) {
        return FlacMetadataBytes::fieldKey(field) == "METADATA_BLOCK_PICTURE";
    });
    const auto holdsPictures = [pictureFields](const FlacBlock &block) {
        return block.type == FlacMetadataBytes::Picture
            || (pictureFields && block.type == FlacMetadataBytes::VorbisComment);
    };
    int place = fronts.isEmpty() ? blocks->size() : fronts.first();
    if (fronts.isEmpty() && !frontField)
        place = int(std::find_if(blocks->cbegin(), blocks->cend(), holdsPictures) - blocks->cbegin());
    blocks->insert(place, FlacBlock{FlacMetadataBytes::Picture, QByteArray(body.data(), int(body.size()))});
    *written = cover;
    return true;
}

// Whether the new head `after` reads alike byte by byte and in TagLib, and
// TagLib reads from it what it read from `before` but for the fields `set`
// (those `written` as written: removed, or with their new value; the others
// kept as stored) and, with a `newCover`, the front covers it replaced, in
// picture blocks and in picture comment fields. The fields of later comment
// blocks, which TagLib did not read before, come behind those of the first.
bool readsAsChanged(const QByteArray &before, const QByteArray &after, const QSet<QByteArray> &set,
                    const QList<XiphEdit> &written, const QByteArray &newCover, QString *error)
{
    QList<FlacBlock> blocks;
    if (!FlacMetadataBytes::parse(after, &blocks, error)) {
        *error = QStringLiteral("the new metadata blocks do not read back: ") + *error;
        return false;
    }
    const FlacTagLibReading old(before);
    const FlacTagLibReading now(after);
    const QMap<QString, QStringList> &fields = now.fields();
    bool same = true;
    for (auto it = old.fields().cbegin(); it != old.fields().cend(); ++it) {
        if (!set.contains(it.key().toLatin1()))
            same = same && fields.value(it.key()).mid(0, it->size()) == *it;
    }
    for (const XiphEdit &edit : written) {
        const QString key = QString::fromLatin1(edit.key);
        same = same && (edit.edit == Edit::Set ? fields.value(key) == QStringList(edit.value) : !fields.contains(key));
    }
    FlacTagLibReading::Pictures commentPictures;
    for (const auto &picture : old.commentPictures()) {
        if (newCover.isEmpty() || picture.first != TagLib::FLAC::Picture::FrontCover)
            commentPictures.append(picture);
    }
    same = same && now.commentPictures().mid(0, commentPictures.size()) == commentPictures;
    FlacTagLibReading::Pictures expected;
    for (const auto &picture : old.pictures()) {
        if (newCover.isEmpty() || picture.first != TagLib::FLAC::Picture::FrontCover)
            expected.append(picture);
    }
    FlacTagLibReading::Pictures pictures = now.pictures();
    if (!newCover.isEmpty())
        same = same && pictures.removeOne({int(TagLib::FLAC::Picture::FrontCover), newCover});
    if (!same || pictures != expected) {
        *error = QStringLiteral("TagLib reads other fields or pictures from the new metadata blocks");
        return false;
    }
    return true;
}

// The head of the FLAC stream `head` (its blocks `stored`) with `changes`
// made; empty, with `error`, when it cannot be made without a loss.
QByteArray changedFlacHead(const QByteArray &head, const QList<FlacBlock> &stored, const TagChanges &changes,
                           const TagChanges &meant, QString *error)
{
    QList<FlacBlock> blocks;
    FlacMetadataBytes::Comment comment;
    bool commented = false;
    for (const FlacBlock &block : stored) {
        if (block.type == FlacMetadataBytes::Padding)
            continue;
        if (block.type != FlacMetadataBytes::VorbisComment) {
            blocks.append(block);
            continue;
        }
        FlacMetadataBytes::Comment read;
        if (!FlacMetadataBytes::parseComment(block.body, &read, error))
            return QByteArray();
        if (!commented) {
            commented = true;
            comment = read;
            blocks.append(block);
        } else if (!read.tail.isEmpty()) {
            *error = QStringLiteral("a second Vorbis comment block holds bytes behind its fields");
            return QByteArray();
        } else {
            comment.fields += read.fields;
        }
    }
    if (!commented)
        blocks.append(FlacBlock{FlacMetadataBytes::VorbisComment, QByteArray()});
    QSet<QByteArray> set;
    QList<XiphEdit> written;
    for (const XiphEdit &edit : xiphEdits(changes, meant)) {
        if (edit.edit == Edit::Keep)
            continue;
        set.insert(edit.key);
        if (setXiphField(&comment.fields, edit))
            written.append(edit);
    }
    QByteArray cover;
    if (!setFlacCover(&blocks, &comment.fields, changes, &cover, error))
        return QByteArray();
    // The one comment block left holds the fields of them all.
    for (FlacBlock &block : blocks) {
        if (block.type == FlacMetadataBytes::VorbisComment)
            block.body = FlacMetadataBytes::renderComment(comment);
    }
    const QByteArray changed = FlacMetadataBytes::render(blocks, head.size(), kFlacPaddingForGrowth);
    if (changed.isEmpty()) {
        *error = QStringLiteral("the Vorbis comments are too large for a FLAC metadata block");
        return QByteArray();
    }
    if (!readsAsChanged(head, changed, set, written, cover, error))
        return QByteArray();
    return changed;
}

// `start`: where the FLAC stream starts. Only its metadata blocks change.
bool writeFlac(const QByteArray &name, qint64 start, const QString &path, const TagChanges &changes,
               const TagChanges &meant)
{
    QByteArray head;
    QList<FlacBlock> blocks;
    QString error;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "Invalid FLAC file:" << path << file.errorString();
            return false;
        }
        if (!FlacMetadataBytes::read(file, start, &head, &blocks, &error)) {
            qWarning().noquote() << "Invalid FLAC file:" << path << error;
            failureReason() = error;
            return false;
        }
    }
    const QByteArray changed = changedFlacHead(head, blocks, changes, meant, &error);
    if (changed.isEmpty()) {
        qWarning().noquote() << "[id3] the tags of" << path << "cannot be written:" << error;
        failureReason() = error;
        return false;
    }
    if (changed == head)
        return true;
    CheckedFileStream stream(name, start);
    if (!stream.isOpen()) {
        qWarning() << "Failed to save FLAC tags";
        return closedWhole(stream, path);
    }
    // The new head takes the place of the old: written over it when it is as
    // long, else the audio behind it moves.
    stream.insert(byteVector(changed), 0, static_cast<unsigned long>(head.size()));
    return closedWhole(stream, path);
}

// ---------------------------------------------------------------------------
// WMA: ASF content description and attributes

// Sets the attribute `name` (none for the content description's title and
// artist), when the file has it or `always`, and the
// attributes that readers take for the same field: other names ffmpeg writes
// ("title", "album", ...) among `aliases`, compared without regard to letter
// case. Other spellings of `name` itself are removed. A field the file holds
// in attributes that the import reads as `value` (`readsAs`; unset: the same
// text), texts or numbers, stays as it is.
void setAsfAttributes(TagLib::ASF::Tag *tag, const char *name, const QStringList &aliases, const QString &value,
                      bool clear, bool always, bool modelled, const std::function<bool(const QString &)> &readsAs = {})
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Keep)
        return;
    TagLib::StringList present;
    const TagLib::ASF::AttributeListMap attributes = tag->attributeListMap();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        const QString key = qtString(it->first);
        for (const QString &alias : aliases) {
            if (key.compare(alias, Qt::CaseInsensitive) == 0)
                present.append(it->first);
        }
    }
    const QString canonical = name ? QLatin1String(name) : QString();
    // An attribute holding several values (as taggers store several genres)
    // that the import read as `value`, its last value as the file holds
    // them, keeps every value, and its kind (a track number stored as a
    // number stays one); the attribute `name` joins it where `always` asks
    // for it.
    if (edit == Edit::Set && modelled && !present.isEmpty()) {
        bool readAsValue = true;
        bool hadName = false;
        for (const TagLib::String &key : present) {
            const TagLib::ASF::AttributeList values = tag->attribute(key);
            const QString read = values.isEmpty() ? QString() : ImportReading::asfValue(values.back());
            readAsValue = readAsValue && !read.isNull() && (readsAs ? readsAs(read) : read == value);
            hadName = hadName || (name && qtString(key).compare(canonical, Qt::CaseInsensitive) == 0);
        }
        if (readAsValue) {
            if (name && always && !hadName)
                tag->setAttribute(name, TagLib::ASF::Attribute(taglibString(value)));
            return;
        }
    }
    for (const TagLib::String &key : present) {
        const bool otherName = !name || qtString(key).compare(canonical, Qt::CaseInsensitive) != 0;
        if (edit == Edit::Set && otherName)
            tag->setAttribute(key, TagLib::ASF::Attribute(taglibString(value)));
        else
            tag->removeItem(key);
    }
    bool hadName = false;
    for (const TagLib::String &key : present)
        hadName = hadName || (name && qtString(key).compare(canonical, Qt::CaseInsensitive) == 0);
    if (name && edit == Edit::Set && (always || hadName))
        tag->setAttribute(name, TagLib::ASF::Attribute(taglibString(value)));
}

// TagLib saves the first value of an attribute in the extended content
// description object and the others in the metadata library object (inside
// the header extension object), and reads the values back in the order the
// file holds those objects. So where the header extension comes first (as
// ffmpeg writes the header), two values saved as "A, B" read back as
// "B, A". Whether that is so for the file whose header is `header` once
// TagLib has saved it (an object the file lacks is added at the end of the
// header).
bool libraryReadFirst(const AsfHeaderBytes::Header &header)
{
    const int extensionAt = AsfHeaderBytes::indexOf(header, AsfHeaderBytes::kHeaderExtensionGuid);
    const int descriptionAt = AsfHeaderBytes::indexOf(header, AsfHeaderBytes::kExtendedContentDescriptionGuid);
    return extensionAt >= 0 && (descriptionAt < 0 || extensionAt < descriptionAt);
}

// `values` in the order that reads back as `values` after TagLib's save:
// where the library is read first, the last value goes first, into the
// extended content description. Lists TagLib spreads otherwise (values of
// a stream, or whose last value cannot go into that object) stay as they are.
TagLib::ASF::AttributeList savedOrder(const TagLib::ASF::AttributeList &values, bool libraryFirst)
{
    if (!libraryFirst || values.size() < 2)
        return values;
    for (const TagLib::ASF::Attribute &value : values) {
        if (value.stream() != 0)
            return values;
    }
    const TagLib::ASF::Attribute &last = values.back();
    if (last.type() == TagLib::ASF::Attribute::GuidType || last.dataSize() > 65535 || last.language() != 0)
        return values;
    TagLib::ASF::AttributeList order;
    order.append(last);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (std::next(it) != values.end())
            order.append(*it);
    }
    return order;
}

// The content description TagLib saved (`saved`, the fields of the object
// at `index` of the header) with every field the write does not set
// (`set`: one flag per field) as the file stored it (`stored`, empty where
// the file had no such object), and a field the write empties without
// bytes: TagLib writes every field, empty ones as a terminating zero, which
// readers take for a field with an empty value (a blank description in
// front of the comment, an empty copyright and rating). An object that is
// left without any field where the file had none is dropped.
void keepContentDescription(AsfHeaderBytes::Header *saved, int index, const QList<QByteArray> &savedFields,
                            const QList<QByteArray> &stored, const QList<bool> &set, bool hadObject)
{
    QList<QByteArray> fields;
    bool empty = true;
    for (int i = 0; i < AsfHeaderBytes::kContentDescriptionFields; ++i) {
        QByteArray field = set.value(i) ? savedFields.value(i) : stored.value(i);
        if (set.value(i) && field.count('\0') == field.size())
            field.clear();
        empty = empty && field.isEmpty();
        fields.append(field);
    }
    if (!hadObject && empty)
        saved->objects.removeAt(index);
    else
        saved->objects[index].bytes = AsfHeaderBytes::contentDescriptionObject(fields);
}

// The objects of the `stored` header behind those its count named (ffmpeg
// leaves one out of the count when it writes chapters): TagLib reads only
// the counted ones and drops the others when it saves. Each that `saved`
// lacks goes back at its end, byte for byte, now counted.
void putBackUncounted(const AsfHeaderBytes::Header &stored, AsfHeaderBytes::Header *saved)
{
    for (int i = stored.counted; i < stored.objects.size(); ++i) {
        const QByteArray &bytes = stored.objects.at(i).bytes;
        const bool kept = std::any_of(saved->objects.cbegin(), saved->objects.cend(),
                                      [&bytes](const AsfHeaderBytes::Object &object) { return object.bytes == bytes; });
        if (!kept)
            saved->objects.append(stored.objects.at(i));
    }
}

// Whether the content description's field `stored` (as TagLib reads it)
// is to be written for `value`: where the write sets it to another value.
bool contentFieldSet(const TagLib::String &stored, const QString &value, bool clear)
{
    const Edit edit = editFor(value, clear);
    return edit == Edit::Remove || (edit == Edit::Set && qtString(stored) != value);
}

// Makes `changes` in `tag`; `libraryFirst`: see libraryReadFirst. `year`:
// the date the write means for WM/Year (see writeWma).
// `setFields` gets a flag for each field of the content description (title,
// author, copyright, description, rating): whether the write sets it. False,
// with `error`, when the cover cannot be made.
bool changeWmaTag(TagLib::ASF::Tag *tag, const TagChanges &changes, const QString &year, bool libraryFirst,
                  QList<bool> *setFields, QString *error)
{
    const bool clear = changes.clear;
    *setFields = {contentFieldSet(tag->title(), changes.title, clear),
                  contentFieldSet(tag->artist(), changes.artist, clear), false, false, false};
    if (setFields->at(0))
        tag->setTitle(taglibString(changes.title));
    const bool model = modelled(changes);
    setAsfAttributes(tag, nullptr, {QStringLiteral("Title")}, changes.title, clear, false, model);
    if (setFields->at(1))
        tag->setArtist(taglibString(changes.artist));
    setAsfAttributes(tag, nullptr, {QStringLiteral("Author"), QStringLiteral("artist")}, changes.artist, clear,
                     false, model);
    setAsfAttributes(tag, "WM/AlbumTitle", {QStringLiteral("WM/AlbumTitle"), QStringLiteral("album")},
                     changes.album, clear, true, model);
    setAsfAttributes(tag, "WM/Genre", {QStringLiteral("WM/Genre"), QStringLiteral("genre")}, changes.genre, clear,
                     true, model);
    // The import reads a WMA's date from a "date" attribute alone, never
    // from WM/Year, which other players read: a changed date goes into both,
    // so that the import reads it back and no player reads another. (The
    // import is not taught WM/Year instead: that would change what it reads
    // from every song that holds both.) Where the stored forms are
    // compared, a WM/Year alone never counts as the date read. WM/Year is
    // compared with the date meant itself: a date the import reads already
    // still reaches a WM/Year that lacks it or holds another, and one that
    // holds it stays byte for byte.
    setAsfAttributes(tag, "date", {QStringLiteral("date")}, changes.date, clear, true, model);
    const TagLib::ASF::AttributeList years = tag->attribute("WM/Year");
    const bool yearHeld = years.size() == 1 && ImportReading::asfValue(years.front()) == year;
    if (!yearHeld)
        setAsfAttributes(tag, "WM/Year", {QStringLiteral("WM/Year")}, year, clear, true, model);
    setAsfAttributes(tag, "WM/TrackNumber", {QStringLiteral("WM/TrackNumber"), QStringLiteral("track")},
                     changes.trackMin.isEmpty() ? QString() : trackValue(changes), clear, true, model,
                     [&changes](const QString &read) {
                         return ImportReading::trackReadsAs(read, changes.trackMin, changes.trackMax);
                     });
    if (!keepsPath(changes))
        setAsfAttributes(tag, kPathKey, {QLatin1String(kPathKey)}, changes.lyricPath, false, true, model);

    // The picture the import shows: the first front cover, else the first.
    const TagLib::ASF::AttributeList pictures = tag->attribute("WM/Picture");
    QByteArray shown;
    for (const TagLib::ASF::Attribute &attribute : pictures) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        const QByteArray bytes(picture.picture().data(), int(picture.picture().size()));
        if (picture.type() == TagLib::ASF::Picture::FrontCover) {
            shown = bytes;
            break;
        }
        if (&attribute == &pictures.front())
            shown = bytes;
    }
    QByteArray cover;
    if (!newCover(changes, shown, &cover, error))
        return false;
    if (!cover.isEmpty()) {
        TagLib::ASF::AttributeList kept;
        for (const TagLib::ASF::Attribute &attribute : pictures) {
            if (attribute.toPicture().type() != TagLib::ASF::Picture::FrontCover)
                kept.append(attribute);
        }
        TagLib::ASF::Picture picture;
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setMimeType(mimeType(cover));
        picture.setPicture(byteVector(cover));
        kept.prepend(TagLib::ASF::Attribute(picture));
        tag->setAttribute("WM/Picture", kept);
    }
    const TagLib::ASF::AttributeListMap attributes = tag->attributeListMap();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->second.size() > 1)
            tag->setAttribute(it->first, savedOrder(it->second, libraryFirst));
    }
    return true;
}

// The content description's fields as TagLib holds them: title, author,
// copyright, description, rating.
QStringList contentDescription(const TagLib::ASF::Tag &tag)
{
    return {qtString(tag.title()), qtString(tag.artist()), qtString(tag.copyright()), qtString(tag.comment()),
            qtString(tag.rating())};
}

// `year`: the date the write means, as the caller asked for it (`changes`
// leaves out a date the import reads already; WM/Year, which the import
// never reads, is compared with it on its own).
bool writeWma(const QByteArray &name, const QString &path, const TagChanges &changes, const QString &year)
{
    CheckedFileStream stream(name);
    if (!stream.isOpen())
        return closedWhole(stream, path);
    QString error;
    AsfHeaderBytes::Header stored;
    if (!AsfHeaderBytes::read(stream, &stored, &error))
        return refused(stream, path, QStringLiteral("cannot be read object by object:"), error);
    const int storedDescription = AsfHeaderBytes::indexOf(stored, AsfHeaderBytes::kContentDescriptionGuid);
    QList<QByteArray> storedFields;
    if (storedDescription >= 0
        && !AsfHeaderBytes::contentDescription(stored.objects.at(storedDescription).bytes, &storedFields, &error))
        return refused(stream, path, QStringLiteral("cannot be read object by object:"), error);
    const bool libraryFirst = libraryReadFirst(stored);
    // Title, author, copyright, description, rating: the fields the write sets.
    QList<bool> setFields;

    QStringList described;
    {
        stream.seek(0); // TagLib reads from where the stream stands
        TagLib::ASF::File file(&stream, false);
        if (!file.isValid() || !file.tag()) {
            qWarning() << "Invalid audio file for TagLib processing:" << path;
            return false;
        }
        if (!changeWmaTag(file.tag(), changes, year, libraryFirst, &setFields, &error))
            return refused(stream, path, QString(), error);
        described = contentDescription(*file.tag());
        if (!file.save() || stream.failed()) {
            qWarning() << "Failed to save WMA tags to file:" << path;
            closedWhole(stream, path);
            return false;
        }
    }

    AsfHeaderBytes::Header saved;
    if (!AsfHeaderBytes::read(stream, &saved, &error))
        return refused(stream, path, QStringLiteral("as TagLib saved them cannot be read object by object:"), error);
    const int savedDescription = AsfHeaderBytes::indexOf(saved, AsfHeaderBytes::kContentDescriptionGuid);
    QList<QByteArray> savedFields;
    if (savedDescription < 0
        || !AsfHeaderBytes::contentDescription(saved.objects.at(savedDescription).bytes, &savedFields, &error))
        return refused(stream, path, QStringLiteral("as TagLib saved them hold no content description"), error);
    const QByteArray savedHeader = AsfHeaderBytes::render(saved);
    keepContentDescription(&saved, savedDescription, savedFields, storedFields, setFields, storedDescription >= 0);
    putBackUncounted(stored, &saved);
    const QByteArray header = AsfHeaderBytes::render(saved);
    if (header != savedHeader)
        stream.insert(byteVector(header), 0, static_cast<unsigned long>(savedHeader.size()));

    // TagLib reads back what it held when it saved.
    stream.seek(0); // TagLib reads from where the stream stands
    TagLib::ASF::File file(&stream, false);
    if (!file.isValid() || !file.tag())
        return refused(stream, path, QStringLiteral("do not read back with TagLib"), QString());
    if (contentDescription(*file.tag()) != described)
        return refused(stream, path,
                       QStringLiteral("disagree with TagLib's reading of their content description"), QString());
    return closedWhole(stream, path);
}

// The container a file's suffix names.
AudioContainer containerOfSuffix(const QString &suffix)
{
    const QString format = suffix.toLower();
    if (format == QLatin1String("mp3"))
        return AudioContainer::Mp3;
    if (format == QLatin1String("m4a") || format == QLatin1String("mp4"))
        return AudioContainer::Mp4;
    if (format == QLatin1String("flac"))
        return AudioContainer::Flac;
    if (format == QLatin1String("wma"))
        return AudioContainer::Asf;
    return AudioContainer::Unknown;
}

// `meant`: see writeMp3; `changes`: effectiveChanges(meant).
bool writeTagChangesOf(const QString &path, const QString &suffix, const TagChanges &changes,
                       const TagChanges &meant)
{
    const QByteArray name = file_system_name(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Invalid audio file for TagLib processing:" << path << file.errorString();
        return false;
    }
    // The bytes decide: a tag of one container written into another makes
    // the file unplayable.
    const AudioContainer container = sniffAudioContainer(file);
    // Where the stream starts behind the ID3v2 tags some rippers put in
    // front of a FLAC stream.
    const qint64 streamStart = audioStreamStart(file);
    file.close();
    const AudioContainer named = containerOfSuffix(suffix);
    if (container != named && container != AudioContainer::Unknown)
        qDebug().noquote() << "[id3]" << path << "holds" << audioContainerName(container) << "audio, not"
                           << suffix.toLower() << "audio; its tags are written as" << audioContainerName(container)
                           << "tags";
    switch (container) {
    case AudioContainer::Mp3:
        return writeMp3(name, path, changes, meant);
    case AudioContainer::Mp4:
        return writeM4a(name, path, changes);
    case AudioContainer::Flac:
        return writeFlac(name, streamStart, path, changes, meant);
    case AudioContainer::Asf:
        return writeWma(name, path, changes, meant.date);
    case AudioContainer::Unknown:
        break;
    }
    qWarning().noquote() << "[id3]" << path << "is no MP3, FLAC, MP4 or WMA file; its tags are not written";
    return false;
}

} // namespace

bool writeTagChanges(const QString &path, const QString &suffix, const TagChanges &changes, QString *error)
{
    failureReason().clear();
    const bool written = writeTagChangesOf(path, suffix, effectiveChanges(changes), changes);
    if (!written && error)
        *error = failureReason();
    return written;
}

bool keepsLyricsInside(AudioContainer container)
{
    return container == AudioContainer::Mp3 || container == AudioContainer::Flac;
}

QByteArray id3v22TextFrameWrittenAs(const QByteArray &id)
{
    if (id.size() != 3)
        return QByteArray();
    // A frame holding the Latin-1 text "1", converted as a write converts it.
    RawFrame frame;
    frame.id = id;
    frame.version = 2;
    frame.bytes = id + QByteArray("\0\0\x02\0" "1", 5);
    const RawFrames converted = inVersion(frame, 3);
    return converted.size() == 1 ? converted.first().id : QByteArray();
}
