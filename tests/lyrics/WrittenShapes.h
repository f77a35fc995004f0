#pragma once

// What the tests of written shapes share: ID3v2 tags and frames made byte by
// byte, an MP3 whose first frame carries a LAME header, and what ffprobe,
// TagLib and the import read back from a song.

#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/Id3v2TagBytes.h"
#include "tags/ImportedValues.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/support/AudioFixture.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "tests/tags/ProbedTags.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <attachedpictureframe.h>
#include <chapterframe.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

inline QByteArray sizeBytes(quint32 value, int length, int bits)
{
    QByteArray bytes;
    for (int shift = (length - 1) * bits; shift >= 0; shift -= bits)
        bytes.append(char((value >> shift) & ((1u << bits) - 1)));
    return bytes;
}

// One frame of an ID3v2 tag of `version` (2, 3 or 4).
inline QByteArray frame(int version, const QByteArray &id, const QByteArray &body)
{
    if (version == 2)
        return id + sizeBytes(quint32(body.size()), 3, 8) + body;
    return id + sizeBytes(quint32(body.size()), 4, version == 4 ? 7 : 8) + QByteArray(2, '\0') + body;
}

inline QByteArray text(const QString &value)
{
    return QByteArray(1, '\0') + value.toLatin1();
}

inline QByteArray textFrame(int version, const QByteArray &id, const char *value)
{
    return frame(version, id, text(QString::fromLatin1(value)));
}

inline QByteArray jpegFrame(int version, const QByteArray &jpeg)
{
    return frame(version, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + jpeg);
}

// A comment or lyrics body: Latin-1, English, `description`, `value`.
inline QByteArray described(const QByteArray &description, const QByteArray &value)
{
    return QByteArray("\0eng", 4) + description + QByteArray(1, '\0') + value;
}

inline QByteArray tag(int version, const QByteArray &frames, int padding, bool footer = false)
{
    const QByteArray size = sizeBytes(quint32(frames.size() + padding), 4, 7);
    QByteArray bytes = "ID3" + QByteArray(1, char(version)) + QByteArray(1, '\0')
        + QByteArray(1, char(footer ? 0x10 : 0)) + size + frames + QByteArray(padding, '\0');
    if (footer)
        bytes += "3DI" + QByteArray(1, char(version)) + QByteArray(1, '\0') + QByteArray(1, char(0x10)) + size;
    return bytes;
}

// Where the audio starts behind the ID3v2 tags at the head of `bytes`.
inline int audioStart(const QByteArray &bytes)
{
    int at = 0;
    while (bytes.mid(at, 3) == "ID3") {
        int size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (quint8(bytes.at(at + i)) & 0x7f);
        at += 10 + size + ((quint8(bytes.at(at + 5)) & 0x10) ? 10 : 0);
    }
    return at;
}

inline quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

// The bytes of the first frame up to the end of its LAME header (its CRC).
inline QByteArray lameFrame(const QByteArray &song)
{
    const int start = audioStart(song);
    const int info = song.indexOf("Info", start);
    return info < 0 ? QByteArray() : song.mid(start, info + 120 + 36 - start);
}

// A tone encoded by ffmpeg's LAME encoder, bare (no tag), whose first
// frame's LAME header names `encoder` with a CRC that holds, as the lame
// tool writes it.
inline QByteArray lameAudio(const QString &folder, int sampleRate, const QByteArray &encoder)
{
    const QString made = folder + QStringLiteral("/lame-%1.mp3").arg(sampleRate);
    if (!AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=d=2:r=%1").arg(sampleRate), QStringLiteral("-c:a"),
                                  QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                                  QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                                  QStringLiteral("-write_id3v1"), QStringLiteral("0"), made}))
        return QByteArray();
    QByteArray audio = readWholeFile(made);
    const int info = audio.indexOf("Info");
    if (info < 0 || audio.size() < info + 156)
        return QByteArray();
    audio.replace(info + 120, 9, encoder.leftJustified(9, '\0', true));
    const quint16 crc = crc16(audio.left(info + 154));
    audio[info + 154] = char(crc >> 8);
    audio[info + 155] = char(crc & 0xff);
    return audio;
}

// The tags of the audio stream and the attached pictures ffprobe reads.
struct Probed
{
    QVariantMap audioTags;
    QList<QByteArray> pictures; // in stream order
    QStringList pictureTypes;
};

inline Probed probed(const QString &path)
{
    Probed result;
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                             QStringLiteral("json"), path},
                 &json))
        return result;
    const QJsonArray streams = QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QVariantMap tags = stream.value(QStringLiteral("tags")).toObject().toVariantMap();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            result.audioTags = tags;
            continue;
        }
        QByteArray picture;
        runTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                 QStringLiteral("0:%1").arg(stream.value(QStringLiteral("index")).toInt()), QStringLiteral("-c"),
                 QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-")},
                &picture);
        result.pictures.append(picture);
        result.pictureTypes.append(tags.value(QStringLiteral("comment")).toString());
    }
    return result;
}

// A text as a frame's body holds it: its encoding, UTF-16 with its byte
// order mark (FF FE, a false sync) or Latin-1, then its terminator.
inline QByteArray encodedText(const QString &value, bool utf16)
{
    if (!utf16)
        return QByteArray(1, '\0') + value.toLatin1() + '\0';
    QByteArray bytes("\x01\xff\xfe", 3);
    for (const QChar c : value) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes + QByteArray(2, '\0');
}

// A comment's body: English, no description, `value`.
inline QByteArray commentBody(const QString &value, bool utf16)
{
    const QByteArray text = encodedText(value, utf16);
    return text.left(1) + "eng" + encodedText(QString(), utf16).mid(1) + text.mid(1);
}

// A tag of `version` holding `frames` (id, body) as a tagger that
// unsynchronises stores it: the body of an ID3v2.2 or 2.3 tag unsynchronised
// as a whole, the tag's flag `tagFlags`; each frame's body of an ID3v2.4 tag
// unsynchronised, with its flags `frameFlags` (and its length stated first
// where they say so), the tag's flags `tagFlags`.
inline QByteArray unsynchronisedTag(int version, int tagFlags, int frameFlags,
                             const QList<QPair<QByteArray, QByteArray>> &frames)
{
    QByteArray body;
    for (const auto &each : frames) {
        if (version < 4) {
            body += frame(version, each.first, each.second);
            continue;
        }
        QByteArray stored = unsynchronised(each.second);
        if (frameFlags & 0x01)
            stored.prepend(sizeBytes(quint32(each.second.size()), 4, 7));
        QByteArray bytes = frame(4, each.first, stored);
        bytes[9] = char(frameFlags);
        body += bytes;
    }
    if (version < 4)
        body = unsynchronised(body);
    body += QByteArray(64, '\0');
    return "ID3" + QByteArray(1, char(version)) + '\0' + char(tagFlags) + sizeBytes(quint32(body.size()), 4, 7)
        + body;
}

// The title, artist, album and comment TagLib reads from the MP3 at `path`.
inline QStringList valuesTagLibReads(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    const TagLib::Tag *tag = file.ID3v2Tag();
    if (!tag)
        return {};
    QStringList values;
    for (const TagLib::String &value : {tag->title(), tag->artist(), tag->album(), tag->comment()})
        values << QString::fromStdWString(value.toWString());
    return values;
}

// The lyrics of the USLT frames TagLib reads from the MP3 at `path`.
inline QStringList lyricsTagLibReads(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    QStringList lyrics;
    if (!file.ID3v2Tag())
        return lyrics;
    for (const TagLib::ID3v2::Frame *f : file.ID3v2Tag()->frameList("USLT")) {
        if (const auto *frame = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(f))
            lyrics << QString::fromStdWString(frame->text().toWString());
    }
    return lyrics;
}

// Each chapter TagLib reads from the MP3 at `path`, as its element id, its
// title and a digest of its picture.
inline QStringList chaptersTagLibReads(const QString &path)
{
    using namespace TagLib::ID3v2;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    QStringList chapters;
    if (!file.ID3v2Tag())
        return chapters;
    for (const Frame *f : file.ID3v2Tag()->frameList("CHAP")) {
        const auto *chapter = dynamic_cast<const ChapterFrame *>(f);
        if (!chapter)
            continue;
        QString title;
        QByteArray picture;
        for (const Frame *inside : chapter->embeddedFrameList()) {
            if (inside->frameID() == "TIT2")
                title = QString::fromStdWString(inside->toString().toWString());
            if (const auto *apic = dynamic_cast<const AttachedPictureFrame *>(inside))
                picture = QByteArray(apic->picture().data(), int(apic->picture().size()));
        }
        chapters << QString::fromLatin1(chapter->elementID().data(), int(chapter->elementID().size())) + '|' + title
                + '|' + QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex());
    }
    return chapters;
}

inline ImportedValues importRead(const QString &path)
{
    const song_reading::Outcome outcome = song_reading::read(path);
    if (outcome.status != song_reading::Status::Read || outcome.reading.kind != SongFileReading::Kind::Song)
        return ImportedValues();
    return WrittenTagsCheck::valuesOf(outcome.reading);
}

inline QStringList others(const ImportedValues &values, bool withLyrics)
{
    QStringList list;
    for (const auto &tag : values.others) {
        if (withLyrics || !tag.first.startsWith(QLatin1String("lyrics")))
            list.append(tag.first + QLatin1Char('=') + tag.second);
    }
    list.sort();
    return list;
}
