/*
 * Writes one set of tag changes into an MP3, M4A, FLAC or WMA file through TagLib.
 * writeTagChanges() picks the format's writer by suffix; the writer opens the file, edits its tag
 * in memory and saves once at the end, so a return before the save leaves the file as it was. For
 * the text fields editFor() decides between setting, removing and keeping. A cover is added only
 * when no stored picture has the same bytes. The lyrics text goes into MP3 and FLAC, the lyric
 * file's path into all four formats.
 */
#include "lyrics/AudioTagWriter.h"

#include "lyrics/LyricsFrames.h"
#include "platform/FileSystemPath.h"

#include <QDebug>
#include <QSet>
#include <QStringList>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v1tag.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mp4coverart.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <xiphcomment.h>

#include <functional>
#include <vector>

namespace {

// One spelling for writing in all four formats; the searches for an older tag of this name ignore
// letter case.
const char kPathKey[] = "PATH";

TagLib::String taglibString(const QString &text)
{
    // The encoding has to be named, since TagLib takes a plain char pointer for Latin-1 otherwise.
    // The temporary UTF-8 bytes live until the String has copied them.
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QString qtString(const TagLib::String &text)
{
    // Goes through wide characters, so no text is lost to an 8-bit encoding on the way.
    return QString::fromStdWString(text.toWString());
}

TagLib::ByteVector byteVector(const QByteArray &bytes)
{
    // The length is passed along because picture data holds zero bytes, at which a plain C string
    // would end.
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

bool sameBytes(const TagLib::ByteVector &data, const QByteArray &bytes)
{
    // The sizes are compared first: std::equal is given no end for the second range and would read
    // past `bytes` if `data` were longer.
    return data.size() == static_cast<unsigned int>(bytes.size())
        && std::equal(data.begin(), data.end(), bytes.constBegin());
}

bool isPng(const QByteArray &picture)
{
    // The escape ends at 89, as "P" is no hexadecimal digit. Four bytes are compared; a shorter or
    // empty picture does not match.
    return picture.startsWith("\x89PNG");
}

const char *mimeType(const QByteArray &picture)
{
    // Anything that is not PNG is labelled JPEG, so the caller has to supply one of these two
    // kinds.
    return isPng(picture) ? "image/png" : "image/jpeg";
}

QString trackValue(const TagChanges &changes)
{
    // "3" and "12" give "3/12", "3" alone gives "3". With an empty trackMin the result would be
    // "/12", which is why the callers test trackMin first and pass an empty text instead.
    return changes.trackMax.isEmpty() ? changes.trackMin
                                      : changes.trackMin + QLatin1Char('/') + changes.trackMax;
}

// Whether a value is written (true, with the value) or its tag removed
// (false with an empty value), or left alone (false, non-empty `skip`).
enum class Edit { Keep, Set, Remove };

Edit editFor(const QString &value, bool clear)
{
    // A value wins over `clear`: "Rock" is set either way. An empty value removes the field with
    // `clear` and keeps what the file has without it, so an empty text never stands for "write an
    // empty field" here.
    if (!value.isEmpty())
        return Edit::Set;
    return clear ? Edit::Remove : Edit::Keep;
}

// ---------------------------------------------------------------------------
// MP3: ID3v2 frames

void setTextFrame(TagLib::ID3v2::Tag *tag, const char *id, const QString &value, bool clear)
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Keep)
        return;
    const TagLib::ByteVector frameId(id);
    // A copy of the list is walked, because removeFrame() takes entries out of the tag's own list.
    // Every frame of this id goes, so that a file with two titles ends up with the one new title.
    const TagLib::ID3v2::FrameList frames = tag->frameList(frameId);
    for (TagLib::ID3v2::Frame *frame : frames)
        tag->removeFrame(frame, true);
    if (edit == Edit::Set) {
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(frameId, TagLib::String::UTF8);
        frame->setText(taglibString(value));
        // The tag owns the frame from here on and deletes it.
        tag->addFrame(frame);
    }
}

void setUserTextFrame(TagLib::ID3v2::Tag *tag, const QString &description, const QString &value)
{
    // The import reads the key without regard to letter case: "Path" and
    // "path" are this tag too.
    const TagLib::ID3v2::FrameList frames = tag->frameList("TXXX");
    for (TagLib::ID3v2::Frame *frame : frames) {
        // TXXX frames share one id and differ by their description, so only those whose
        // description matches are removed; the user's other TXXX frames stay.
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (user && qtString(user->description()).compare(description, Qt::CaseInsensitive) == 0)
            tag->removeFrame(frame, true);
    }
    // Runs whatever the changes' `clear` says: this tag does not go through editFor(), and the
    // frame is added even for an empty value.
    auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(taglibString(description));
    frame->setText(taglibString(value));
    tag->addFrame(frame);
}

void setId3Cover(TagLib::ID3v2::Tag *tag, const QByteArray &cover)
{
    using TagLib::ID3v2::AttachedPictureFrame;
    // No cover in the changes means the file's pictures stay, even when the other fields are
    // cleared.
    if (cover.isEmpty())
        return;
    const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
    for (TagLib::ID3v2::Frame *frame : pictures) {
        auto *picture = dynamic_cast<AttachedPictureFrame *>(frame);
        // The same picture under any type counts as present, so writing the same changes twice
        // adds no second copy.
        if (picture && sameBytes(picture->picture(), cover))
            return;
    }
    auto *front = new AttachedPictureFrame;
    front->setTextEncoding(TagLib::String::UTF8);
    front->setType(AttachedPictureFrame::FrontCover);
    front->setMimeType(mimeType(cover));
    front->setDescription("Album cover");
    front->setPicture(byteVector(cover));

    // The new front cover takes the place of the old one among the frames,
    // since players show the first picture.
    // A plain copy: a copy of the tag's own list would share its ownership
    // of the frames.
    const std::vector<TagLib::ID3v2::Frame *> frames(tag->frameList().begin(), tag->frameList().end());
    // Detached but not deleted: the loop below adds the same frame objects again, in their old
    // order, with the new cover put in between.
    for (TagLib::ID3v2::Frame *frame : frames)
        tag->removeFrame(frame, false);
    bool placed = false;
    for (TagLib::ID3v2::Frame *frame : frames) {
        auto *picture = dynamic_cast<AttachedPictureFrame *>(frame);
        // The first front cover gives its place and its description to the new one; further front
        // covers are dropped. Title, front A, back, front B becomes title, new front, back.
        if (picture && picture->type() == AttachedPictureFrame::FrontCover) {
            if (!placed) {
                front->setDescription(picture->description());
                tag->addFrame(front);
                placed = true;
            }
            // The frame left the tag without being deleted, so it is freed here, after its
            // description was read.
            delete frame;
        } else {
            tag->addFrame(frame);
        }
    }
    // No front cover was there to replace: the new one goes last, and the tag takes ownership of
    // it in this case too.
    if (!placed)
        tag->addFrame(front);
}

// An ID3v1 tag, when the file has one, follows the new values as far as it
// can hold them.
void updateId3v1(TagLib::ID3v1::Tag *tag, const TagChanges &changes)
{
    // With `clear` an empty value reaches the setters as well. It empties the text fields, and
    // toUInt() turns it into 0, which TagLib takes for no year or no track.
    const auto apply = [&changes](const QString &value, const std::function<void(const QString &)> &set) {
        if (editFor(value, changes.clear) != Edit::Keep)
            set(value);
    };
    apply(changes.title, [tag](const QString &value) { tag->setTitle(taglibString(value)); });
    apply(changes.artist, [tag](const QString &value) { tag->setArtist(taglibString(value)); });
    apply(changes.album, [tag](const QString &value) { tag->setAlbum(taglibString(value)); });
    apply(changes.genre, [tag](const QString &value) { tag->setGenre(taglibString(value)); });
    // ID3v1 holds a year alone: "2021-05-03" is cut to "2021".
    apply(changes.date, [tag](const QString &value) { tag->setYear(value.left(4).toUInt()); });
    apply(changes.trackMin, [tag](const QString &value) { tag->setTrack(value.toUInt()); });
}

// The ids of the frames in a rendered ID3v2.3 tag.
QSet<QByteArray> renderedFrameIds(const TagLib::ByteVector &tag)
{
    QSet<QByteArray> ids;
    const QByteArray data(tag.data(), int(tag.size()));
    int position = 10; // the tag header
    // A frame header takes 10 bytes: four of id, four of size, two of flags. The loop ends when no
    // whole header is left or at a zero byte, where the padding begins.
    while (position + 10 <= data.size() && data.at(position) != '\0') {
        const QByteArray id = data.mid(position, 4);
        // ID3v2.3 stores the size as a plain big-endian number, not in the 7-bit bytes of ID3v2.4,
        // so this reading suits only a tag rendered as v3. The bytes 0, 0, 1, 5 give 256 + 5 =
        // 261, and the next header starts 271 bytes further on.
        const quint32 size = (quint32(quint8(data.at(position + 4))) << 24)
            | (quint32(quint8(data.at(position + 5))) << 16) | (quint32(quint8(data.at(position + 6))) << 8)
            | quint32(quint8(data.at(position + 7)));
        ids.insert(id);
        // A size beyond the whole tag cannot be right. Stopping here also keeps the conversion to
        // int and the sum below from overflowing. The id was already noted.
        if (size > quint32(data.size()))
            break;
        position += 10 + int(size);
    }
    return ids;
}

// Whether saving the tag as ID3v2.3 keeps every kind of frame it holds.
// Dates and the people lists take their ID3v2.3 forms on the way.
bool fitsId3v23(const TagLib::ID3v2::Tag *tag)
{
    // A trial rendering in memory shows which frames survive; the tag and the file stay unchanged.
    // The renamed frames are then added under their ID3v2.4 ids, since the loop below compares
    // with the ids the tag itself holds: TDRC is saved as TYER and would otherwise count as lost.
    QSet<QByteArray> saved = renderedFrameIds(tag->render(TagLib::ID3v2::v3));
    if (saved.contains("TYER"))
        saved.insert("TDRC");
    if (saved.contains("TORY"))
        saved.insert("TDOR");
    if (saved.contains("IPLS"))
        saved << "TIPL" << "TMCL";
    for (const TagLib::ID3v2::Frame *frame : tag->frameList()) {
        // One missing kind is enough: a mood frame (TMOO) is left out of the v3 rendering, so the
        // answer is false. Kinds are compared, not numbers of frames.
        if (!saved.contains(QByteArray(frame->frameID().data(), int(frame->frameID().size()))))
            return false;
    }
    return true;
}

bool writeMp3(const QByteArray &name, const QString &path, const TagChanges &changes)
{
    // The second argument turns off reading the audio properties, which the tag edit does not
    // need.
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid()) {
        qWarning() << "Invalid audio file for TagLib processing:" << path;
        return false;
    }
    // With true an empty tag is made when the file has none, so the calls below always have one to
    // work on.
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    setTextFrame(tag, "TIT2", changes.title, changes.clear);
    setTextFrame(tag, "TPE1", changes.artist, changes.clear);
    setTextFrame(tag, "TALB", changes.album, changes.clear);
    setTextFrame(tag, "TCON", changes.genre, changes.clear);
    setTextFrame(tag, "TDRC", changes.date, changes.clear);
    // The number decides for the whole field: a total without a number counts as an empty value.
    setTextFrame(tag, "TRCK", changes.trackMin.isEmpty() ? QString() : trackValue(changes), changes.clear);
    setUserTextFrame(tag, QLatin1String(kPathKey), changes.lyricPath);
    if (!changes.lyrics.isEmpty()) {
        // The old lyrics frames go first, as adding does not replace them. Without new lyrics they
        // are removed only under `clear`.
        removeLyricsFrames(tag);
        addUnsyncedLyricsFrame(tag, changes.lyrics);
    } else if (changes.clear) {
        removeLyricsFrames(tag);
    }
    setId3Cover(tag, changes.cover);
    // An ID3v1 tag is saved only if the file already had one; none is created.
    int tags = TagLib::MPEG::File::ID3v2;
    if (file.hasID3v1Tag()) {
        updateId3v1(file.ID3v1Tag(), changes);
        tags |= TagLib::MPEG::File::ID3v1;
    }

    // ID3v2.3 is what most players read. It has no place for a few frames
    // of ID3v2.4 (sort names, moods, ...): a tag holding one stays ID3v2.4.
    TagLib::ID3v2::Version version = TagLib::ID3v2::v3;
    // Has to follow all the edits above, since it judges the frames the tag is about to be saved
    // with.
    if (!fitsId3v23(tag)) {
        qDebug() << "[id3] ID3v2.3 cannot hold every frame of" << path << "- the tag stays ID3v2.4";
        version = TagLib::ID3v2::v4;
    }
    // StripNone leaves the tags not named in `tags` in the file, and DoNotDuplicate keeps TagLib
    // from filling gaps in one tag with values from the other, which would bring back a field just
    // cleared.
    if (!file.save(tags, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate)) {
        qWarning() << "Failed to save ID3 tags to file:" << path;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// M4A: iTunes items

void setM4aItem(TagLib::MP4::Tag *tag, const char *key, const QString &value, bool clear)
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Set)
        tag->setItem(key, TagLib::MP4::Item(TagLib::StringList(taglibString(value))));
    else if (edit == Edit::Remove)
        tag->removeItem(key);
}

bool writeM4a(const QByteArray &name, const QString &path, const TagChanges &changes)
{
    // False skips the audio properties; only the tag is used.
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || !file.tag()) {
        qWarning() << "Invalid audio file for TagLib processing:" << path;
        return false;
    }
    TagLib::MP4::Tag *tag = file.tag();
    setM4aItem(tag, "\251nam", changes.title, changes.clear);
    setM4aItem(tag, "\251ART", changes.artist, changes.clear);
    setM4aItem(tag, "\251alb", changes.album, changes.clear);
    const Edit genre = editFor(changes.genre, changes.clear);
    // Goes for setting and removing alike; with Keep the file's numbered genre has to stay, being
    // perhaps its only one.
    if (genre != Edit::Keep)
        tag->removeItem("gnre"); // the numbered genre says the same
    setM4aItem(tag, "\251gen", changes.genre, changes.clear);
    setM4aItem(tag, "\251day", changes.date, changes.clear);
    const Edit track = editFor(changes.trackMin, changes.clear);
    // The item holds two integers, not a text: "7" with an empty total is stored as 7 and 0, since
    // toInt() gives 0 for an empty text.
    if (track == Edit::Set)
        tag->setItem("trkn", TagLib::MP4::Item(changes.trackMin.toInt(), changes.trackMax.toInt()));
    else if (track == Edit::Remove)
        tag->removeItem("trkn");

    // ffmpeg has no atom for "PATH": a freeform item, where the import reads
    // it back; other spellings of the key are the same tag.
    const QString pathKey = QStringLiteral("----:com.apple.iTunes:") + QLatin1String(kPathKey);
    // The keys are gathered first and removed afterwards, so no item is taken away while the map
    // is walked. The tag's keys are case-sensitive, hence the search over all of them:
    // "----:com.apple.iTunes:Path" is found and replaced by the spelling in capitals.
    TagLib::StringList stale;
    const TagLib::MP4::ItemMap items = tag->itemMap();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (qtString(it->first).compare(pathKey, Qt::CaseInsensitive) == 0)
            stale.append(it->first);
    }
    for (const TagLib::String &key : stale)
        tag->removeItem(key);
    tag->setItem(taglibString(pathKey), TagLib::MP4::Item(TagLib::StringList(taglibString(changes.lyricPath))));

    if (!changes.cover.isEmpty()) {
        // A file without covers gives an empty list here, and the new cover becomes its first
        // entry.
        TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        bool present = false;
        for (const TagLib::MP4::CoverArt &cover : covers)
            present = present || sameBytes(cover.data(), changes.cover);
        if (!present) {
            const TagLib::MP4::CoverArt cover(isPng(changes.cover) ? TagLib::MP4::CoverArt::PNG
                                                                   : TagLib::MP4::CoverArt::JPEG,
                                              byteVector(changes.cover));
            // Items of "covr" carry no picture type, so the first one is taken for the front cover
            // and replaced; the others keep their places.
            if (covers.isEmpty())
                covers.append(cover);
            else
                covers[0] = cover;
            // The list is a copy of the tag's, so the change counts only once it is stored back.
            tag->setItem("covr", TagLib::MP4::Item(covers));
        }
    }
    if (!file.save()) {
        qWarning() << "Failed to save M4A tags to file:" << path;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// FLAC: Xiph comment fields and picture blocks

void setXiphField(TagLib::Ogg::XiphComment *comment, const char *key, const QString &value, bool clear)
{
    const Edit edit = editFor(value, clear);
    // The last argument of addField() replaces all fields of this key; without it the new value
    // would be added beside the old ones.
    if (edit == Edit::Set)
        comment->addField(key, taglibString(value), true);
    else if (edit == Edit::Remove)
        comment->removeFields(key);
}

bool writeFlac(const QByteArray &name, const QString &path, const TagChanges &changes)
{
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid()) {
        qWarning() << "Invalid FLAC file:" << path;
        return false;
    }
    // With true a comment block is made for a file that has none.
    TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
    if (!comment) {
        qWarning() << "Failed to get/create XiphComment";
        return false;
    }
    // Field names are stored in capitals: "Path" is "PATH".
    setXiphField(comment, "TITLE", changes.title, changes.clear);
    setXiphField(comment, "ARTIST", changes.artist, changes.clear);
    setXiphField(comment, "ALBUM", changes.album, changes.clear);
    setXiphField(comment, "GENRE", changes.genre, changes.clear);
    setXiphField(comment, "DATE", changes.date, changes.clear);
    setXiphField(comment, "TRACKNUMBER", changes.trackMin.isEmpty() ? QString() : trackValue(changes),
                 changes.clear);
    // Written directly, not through editFor(), so `clear` has no say in it.
    comment->addField(kPathKey, taglibString(changes.lyricPath), true);
    setXiphField(comment, "LYRICS", changes.lyrics, changes.clear);

    if (!changes.cover.isEmpty()) {
        // A copy of the file's list, which makes it possible to remove pictures from the file in
        // the loop below.
        const TagLib::List<TagLib::FLAC::Picture *> pictures = file.pictureList();
        bool present = false;
        for (const TagLib::FLAC::Picture *picture : pictures)
            present = present || sameBytes(picture->data(), changes.cover);
        // The old front covers are removed only once it is known that the new bytes are not there
        // yet. Other kinds, such as a back cover, stay.
        if (!present) {
            for (TagLib::FLAC::Picture *picture : pictures) {
                if (picture->type() == TagLib::FLAC::Picture::FrontCover)
                    file.removePicture(picture, true);
            }
            auto *picture = new TagLib::FLAC::Picture;
            picture->setType(TagLib::FLAC::Picture::FrontCover);
            picture->setMimeType(mimeType(changes.cover));
            picture->setData(byteVector(changes.cover));
            // The file object takes ownership of the picture.
            file.addPicture(picture);
        }
    }
    if (!file.save()) {
        qWarning() << "Failed to save FLAC tags";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// WMA: ASF content description and attributes

// Sets the attribute `name` (none for the content description's title and
// artist), when the file has it or `always`, and the
// attributes that readers take for the same field: other names ffmpeg writes
// ("title", "album", ...) among `aliases`, compared without regard to letter
// case. Other spellings of `name` itself are removed.
void setAsfAttributes(TagLib::ASF::Tag *tag, const char *name, const QStringList &aliases, const QString &value,
                      bool clear, bool always)
{
    const Edit edit = editFor(value, clear);
    if (edit == Edit::Keep)
        return;
    // The names are gathered in the file's own spelling, because the tag looks attributes up by
    // exact key and the loop below has to reach each one.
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
    for (const TagLib::String &key : present) {
        // For a genre "Rock" and a file with "wm/genre" and "genre": "wm/genre" is another
        // spelling of `name` and is removed, "genre" is another name and set to "Rock", and
        // "WM/Genre" is written at the end. Without a `name` every match counts as another name.
        // When the edit is Remove, all of them go.
        const bool otherName = !name || qtString(key).compare(canonical, Qt::CaseInsensitive) != 0;
        if (edit == Edit::Set && otherName)
            tag->setAttribute(key, TagLib::ASF::Attribute(taglibString(value)));
        else
            tag->removeItem(key);
    }
    bool hadName = false;
    for (const TagLib::String &key : present)
        hadName = hadName || (name && qtString(key).compare(canonical, Qt::CaseInsensitive) == 0);
    // Comes after the loop, which would otherwise remove the attribute just written.
    if (name && edit == Edit::Set && (always || hadName))
        tag->setAttribute(name, TagLib::ASF::Attribute(taglibString(value)));
}

bool writeWma(const QByteArray &name, const QString &path, const TagChanges &changes)
{
    TagLib::ASF::File file(name.constData(), false);
    if (!file.isValid() || !file.tag()) {
        qWarning() << "Invalid audio file for TagLib processing:" << path;
        return false;
    }
    TagLib::ASF::Tag *tag = file.tag();
    const bool clear = changes.clear;
    // Title and artist live in the content description, which has fixed fields instead of
    // attributes: under `clear` they are set to an empty text. Attributes that repeat them are
    // only updated where the file has them, as no `name` is passed.
    if (editFor(changes.title, clear) != Edit::Keep)
        tag->setTitle(taglibString(changes.title));
    setAsfAttributes(tag, nullptr, {QStringLiteral("Title")}, changes.title, clear, false);
    if (editFor(changes.artist, clear) != Edit::Keep)
        tag->setArtist(taglibString(changes.artist));
    setAsfAttributes(tag, nullptr, {QStringLiteral("Author"), QStringLiteral("artist")}, changes.artist, clear,
                     false);
    setAsfAttributes(tag, "WM/AlbumTitle", {QStringLiteral("WM/AlbumTitle"), QStringLiteral("album")},
                     changes.album, clear, true);
    setAsfAttributes(tag, "WM/Genre", {QStringLiteral("WM/Genre"), QStringLiteral("genre")}, changes.genre, clear,
                     true);
    setAsfAttributes(tag, "WM/Year", {QStringLiteral("WM/Year"), QStringLiteral("date")}, changes.date, clear,
                     true);
    setAsfAttributes(tag, "WM/TrackNumber", {QStringLiteral("WM/TrackNumber"), QStringLiteral("track")},
                     changes.trackMin.isEmpty() ? QString() : trackValue(changes), clear, true);
    // `clear` is passed as false, so an empty lyricPath leaves the attribute as it is.
    setAsfAttributes(tag, kPathKey, {QLatin1String(kPathKey)}, changes.lyricPath, false, true);

    if (!changes.cover.isEmpty()) {
        const TagLib::ASF::AttributeList pictures = tag->attribute("WM/Picture");
        bool present = false;
        for (const TagLib::ASF::Attribute &attribute : pictures)
            present = present || sameBytes(attribute.toPicture().picture(), changes.cover);
        if (!present) {
            // All pictures share the attribute "WM/Picture", so the list is rebuilt: everything
            // but the front covers is kept in order, with the new cover in front, and the whole
            // list is stored in one call.
            TagLib::ASF::AttributeList kept;
            for (const TagLib::ASF::Attribute &attribute : pictures) {
                if (attribute.toPicture().type() != TagLib::ASF::Picture::FrontCover)
                    kept.append(attribute);
            }
            TagLib::ASF::Picture picture;
            picture.setType(TagLib::ASF::Picture::FrontCover);
            picture.setMimeType(mimeType(changes.cover));
            picture.setPicture(byteVector(changes.cover));
            kept.prepend(TagLib::ASF::Attribute(picture));
            tag->setAttribute("WM/Picture", kept);
        }
    }
    if (!file.save()) {
        qWarning() << "Failed to save WMA tags to file:" << path;
        return false;
    }
    return true;
}

} // namespace

bool writeTagChanges(const QString &path, const QString &suffix, const TagChanges &changes)
{
    // TagLib opens the file by this name in the file system's form; `path` itself serves the log
    // messages.
    const QByteArray name = file_system_name(path);
    // "MP3" and "mp3" are the same format. The suffix alone decides; the file's content is first
    // looked at by the writer, which returns false if TagLib finds it invalid.
    const QString format = suffix.toLower();
    if (format == QLatin1String("mp3"))
        return writeMp3(name, path, changes);
    if (format == QLatin1String("m4a"))
        return writeM4a(name, path, changes);
    if (format == QLatin1String("flac"))
        return writeFlac(name, path, changes);
    if (format == QLatin1String("wma"))
        return writeWma(name, path, changes);
    // Reached before any file is opened, so an unsupported file stays untouched.
    qWarning() << "Unsupported file format:" << suffix;
    return false;
}
