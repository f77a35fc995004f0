#pragma once

#include "core/ReaderMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// Messages (core/ReaderMessage.h) read back from a stream of bytes as the
// bytes arrive, in pieces of any size: what the application reads from a
// reader and what a reader reads from the application. A length over
// kMaxMessageBytes breaks the stream before anything is kept for it, and a
// payload's store grows with the bytes that came, not with the length it
// states. Plain C++. One thread at a time.
namespace reader {

class MessageReader
{
public:
    // Takes the next bytes of the stream. False once the stream is broken
    // (a length over the limit, a payload that is no message): nothing more
    // is taken then, and why() tells.
    bool feed(const char *data, std::size_t size);

    // The next whole message, in the order they came; false when none is.
    bool take(Message *message);

    bool broken() const { return m_broken; }
    const std::string &why() const { return m_why; }

    // Whether part of a message (its length or payload) has come and the
    // rest has not.
    bool midMessage() const { return m_headerFill > 0 || m_haveLength; }
    // Whole messages not taken yet.
    std::size_t ready() const { return m_ready.size(); }

private:
    bool fail(std::string why);
    bool finishPayload();

    unsigned char m_header[4] = {0, 0, 0, 0};
    std::size_t m_headerFill = 0;
    bool m_haveLength = false;
    std::uint32_t m_length = 0;
    std::string m_payload;
    std::deque<Message> m_ready;
    bool m_broken = false;
    std::string m_why;
};

} // namespace reader
