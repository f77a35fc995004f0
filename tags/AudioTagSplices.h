#pragma once

#include "core/FileHelpers.h"

#include <QString>
#include <QVector>

#include <functional>

struct TagChanges;

// A tag write into an MP3 or FLAC file told as splices of the file, so that
// edit_file_atomically reads and writes a large file once instead of
// letting TagLib move all of its audio behind a growing tag in small steps.
//
// The edit runs on a sample of the file beside it: the file's head (MP3:
// the ID3v2 tags at its start; FLAC: any ID3v2 tags in front, "fLaC" and
// every metadata block), the first 64 KiB of the audio behind it, and the
// file's end (the last 64 KiB of the audio and the tags behind it: ID3v1,
// APE). The sample's new head and end then take the place of the old ones;
// the audio between them is copied unchanged. The layout is the one the
// file's bytes show (sniffAudioContainer), whatever `suffix` says. False,
// with nothing spliced, for other containers, for a layout this does not
// know (an MP3 that starts with neither an ID3v2 tag nor an MPEG frame,
// sizes that do not fit the file) and when the edit failed or changed
// anything in the sample but the head and the end tags' bytes in place; the
// caller then copies the file whole and edits the copy. Any thread.
bool spliceTagEdit(const QString &original, const QString &suffix,
                   const std::function<bool(const QString &sample)> &edit, QVector<FileSplice> *splices);

// The splicer for writing `changes` (writeTagChanges) into a file of the
// format `suffix`.
FileSplicer tagWriteSplicer(const QString &suffix, const TagChanges &changes);
