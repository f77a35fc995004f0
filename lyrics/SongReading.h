#pragma once

#include "core/ReaderMessage.h"
#include "core/ReaderPool.h"
#include "lyrics/SongFileReading.h"

#include <QString>

#include <functional>

// The import's reading of a song, asked of a reader process (core/ReaderPool):
// libavformat reads the user's file there, never in the application, so a
// song whose bytes make it spend memory or time without bound costs a
// reader that is ended, and the song is refused. The request's answer is
// read back as untrusted input. Any thread but the GUI thread (a request
// waits for its answer).
namespace song_reading {

enum class Status {
    Read,        // the reader answered: see reading
    Failed,      // the reader crashed, passed a limit or answered nonsense
    Stopped,     // stop() said so
    Unavailable, // no reader could be started
};

struct Outcome
{
    Status status = Status::Unavailable;
    SongFileReading reading;
    QString why; // for the log, with every status but Read
};

// What the import reads of `path`; `stop` is asked while the reader reads.
Outcome read(const QString &path, const std::function<bool()> &stop = {});

// The reading of a song from a reader's answer to request(path, false),
// asked by read() or on a series of requests (reader::ReaderPool::Series).
Outcome outcomeOf(const reader::Answer &answer);
// The size of the song at `path` that sets a request's deadlines (0 when
// it cannot be told).
std::uint64_t songBytes(const QString &path);

// Whether `path` is a song to the import (a reader's answer; false when no
// reader answers).
bool isSong(const QString &path, const std::function<bool()> &stop = {});

// The request of a reading, and the answer a reader gives to it: the two
// sides of the import's request ("import").
reader::Message request(const QString &path, bool checkOnly);
reader::Message answer(const reader::Message &request);

// An answer read back; false for one that is not a well-formed answer
// (a field missing, a number out of range, more tags than a reading holds,
// a cover over its bound).
bool fromAnswer(const reader::Message &answer, SongFileReading *reading);

} // namespace song_reading
