#pragma once

#include <QByteArray>

// What the desktop's sound server answers a question asked on a connection
// of the question's own.
enum class SoundServerAnswer {
    Yes,      // it says so
    No,       // it says it is not so
    NoAnswer, // it did not answer in time (busy, or held still, or taking no
              // connection yet): no word either way
    NoServer, // there is no server to ask: its socket is not there, or nobody
              // listens on it
};

// Whether the desktop's sound server has an output device named `name` now,
// asked on a connection of this call's own within `timeoutMs`: No when it
// answers that it has none of that name (an empty name is none), NoAnswer
// when it does not answer in time or takes no connection now (held still, its
// queue of connections full), NoServer when there is no such server to ask
// (its socket is not there, or nobody listens on it: the output is another
// system's, or Qt's output finds the server gone by itself).
//
// Qt's sound output opens a stream on the device it last heard the server
// name, and waits for ever for a stream the server refuses because that
// device has just gone (taken away, or unplugged with nothing to take its
// streams): the thread that opens it never comes back. Asked right before
// the open, the server's own answer leaves that only the moment between the
// two. Any thread.
SoundServerAnswer sound_output_exists(const QByteArray &name, int timeoutMs);

// How many clients named `name` the desktop's sound server lists as
// connected now, asked as above; -1 when there is no server to ask or no
// answer in time.
int sound_server_clients_named(const QByteArray &name, int timeoutMs);

// Whether a client named `client` (Qt's output names its connection
// "QtPulseAudio:<pid>") has a playback stream on the desktop's sound server
// now, on an output device the server lists, asked within `timeoutMs`. No:
// the server lists no client of that name, no stream of one, or none on a
// device it lists (a stream whose device went and that waits for another).
// A stream on a suspended device is there. Any thread.
SoundServerAnswer sound_client_has_stream(const QByteArray &client, int timeoutMs);
