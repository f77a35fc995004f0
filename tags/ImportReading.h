#pragma once

#include <QByteArray>
#include <QString>

namespace TagLib {
namespace ASF {
class Attribute;
}
} // namespace TagLib

// How the import (libavformat, in AudioFileParseWork) reads the
// values the tag writer sets from the forms the files store them in, so that
// a write that sets a value the file already holds can tell and keep the
// stored form: a genre stored as its ID3v1 number, an ID3v2.3 date spread
// over three frames, a WMA track number stored as a number, an M4A genre
// stored as a number. A value this does not know how the import reads is a
// null text: the writer then writes the value anew, as it would a changed
// one. Reads only the bytes it is given. Any thread.
class ImportReading
{
public:
    // The name of the ID3v1 genre `number` (0 to 191) as the import spells
    // it; null for other numbers and for a name it spells in a way this
    // does not know.
    static QString genreName(int number);

    // The genre an ID3v2 genre frame whose first text is `text` reads as: a
    // number, alone or in parentheses and followed by anything ("17",
    // "(17)", "(17)Rock", "2 Tone"), reads as the name of that ID3v1 genre
    // when it is one; any other text as it is.
    static QString id3Genre(const QString &text);

    // The date an ID3v2 tag reads as, given the first text of its first
    // frame of each kind (null where it has none): a year of four digits
    // (TYER) with, when they are four digits, the day and month (TDAT) and
    // then the time (TIME), as "1999-12-31 23:59"; else the recording time
    // (TDRC) as it is.
    static QString id3Date(const QString &year, const QString &dayMonth, const QString &time,
                           const QString &recordingTime);

    // The first text of an ID3v2 text frame's body (its encoding byte, then
    // the text up to the first terminator); false where that cannot be
    // read: no body, an encoding of no known number, UTF-16 without a
    // byte-order mark, or of an odd length.
    static bool id3FirstText(const QByteArray &body, QString *text);

    // Whether a stored track text reads as `trackMin` and `trackMax`: the
    // import takes what stands in front of the first "/" for the one and what
    // stands behind it, up to a second one, for the other ("3/" reads as 3
    // and no total, as the value "3" does).
    static bool trackReadsAs(const QString &stored, const QString &trackMin, const QString &trackMax);

    // The genre an MP4 "gnre" item (the whole item atom as stored) reads as:
    // the name of the ID3v1 genre one below its number. Null when it reads
    // as none, or is no such item.
    static QString mp4Genre(const QByteArray &item);

    // The text an MP4 text item (as "\251gen") reads as: its first data
    // atom's text up to the first zero byte, UTF-8, or ASCII in the older
    // kinds of text. Null for data of other kinds, and for old text past
    // ASCII.
    static QString mp4Text(const QByteArray &item);

    // The track an MP4 "trkn" item reads as: "3", or "3/12" with a total.
    // Null when it reads as none, or is no such item.
    static QString mp4Track(const QByteArray &item);

    // The text a WMA attribute value reads as: a text as it is, a number in
    // decimal. Null for other kinds (a flag, bytes, a GUID).
    static QString asfValue(const TagLib::ASF::Attribute &value);
};
