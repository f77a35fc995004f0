#pragma once

#include <QString>

// What libpulse itself makes of this process's configuration, as a bare
// client of it connects: a context connected with no server named and none
// started, as the player's link connects (platform/SoundServerLink), on a
// main loop of its own on the calling thread. The reference that the
// player's own reading of where the server is, and of what its answer
// means, is held against.
class PulseReference
{
public:
    enum class Outcome {
        Connected, // a server took the connection
        Refused,   // a server answered and would not take it (a cookie the user lacks, another protocol)
        Nobody,    // nobody took the connection at any place libpulse tried
        Silent,    // no answer within the wait, or libpulse's own time-out
    };

    // Connects and disconnects, waiting at most `waitMs` for an answer.
    static PulseReference connect(int waitMs);

    Outcome outcome() const { return m_outcome; }
    // libpulse's error number; 0 when connected.
    int error() const { return m_error; }
    // What was found, with the last place libpulse tried, for messages.
    QString describe() const;

private:
    Outcome m_outcome = Outcome::Silent;
    int m_error = 0;
    QString m_server;
};
