// The tag writer's targets feed MP3 and FLAC files: an M4A the bytes make
// up gets no packet index here (that is asked of a reader process), so a
// write that would move its audio is refused, as where no reader answers.
#include "lyrics/PacketIndex.h"

namespace packet_index {

Outcome read(const QString &, const std::function<bool()> &)
{
    Outcome outcome;
    outcome.why = QStringLiteral("no reader in this target");
    return outcome;
}

} // namespace packet_index
