/*
 * Cuts a byte stream into messages, each a 4-byte length followed by its payload. feed()
 * alternates between filling the header and filling the payload, keeping its place between calls;
 * finishPayload() decodes a full payload, queues it and resets that state for the next header. An
 * error is final, but messages queued before it can still be taken.
 */
#include "core/MessageReader.h"

#include <algorithm>
#include <utility>

namespace reader {

bool MessageReader::fail(std::string why)
{
    // Nothing resets this flag, so every later feed() returns false at once.
    m_broken = true;
    m_why = std::move(why);
    m_payload.clear();
    m_payload.shrink_to_fit();
    return false;
}

bool MessageReader::finishPayload()
{
    Message message;
    if (!decode(m_payload.data(), m_payload.size(), &message))
        return fail("a malformed message of " + std::to_string(m_payload.size()) + " bytes");
    m_ready.push_back(std::move(message));
    m_payload.clear();
    m_haveLength = false;
    m_headerFill = 0;
    m_length = 0;
    return true;
}

bool MessageReader::feed(const char *data, std::size_t size)
{
    if (m_broken)
        return false;
    std::size_t at = 0;
    while (at < size) {
        if (!m_haveLength) {
            // Takes only what the header still lacks: with 1 byte held and 10 arriving, 3 are used
            // and the rest are left for the payload.
            const std::size_t step = std::min(size - at, sizeof m_header - m_headerFill);
            for (std::size_t i = 0; i < step; ++i)
                m_header[m_headerFill + i] = static_cast<unsigned char>(data[at + i]);
            m_headerFill += step;
            at += step;
            if (m_headerFill < sizeof m_header)
                break;
            std::uint32_t length = 0;
            if (!payloadLength(m_header, &length)) {
                const std::uint32_t stated = std::uint32_t(m_header[0]) | (std::uint32_t(m_header[1]) << 8)
                    | (std::uint32_t(m_header[2]) << 16) | (std::uint32_t(m_header[3]) << 24);
                return fail("a message stating " + std::to_string(stated) + " bytes, over the limit of "
                            + std::to_string(kMaxMessageBytes));
            }
            m_haveLength = true;
            m_length = length;
            // An empty payload is finished here, because the loop ends without reaching the code
            // below when the header's last byte is also the last of `data`.
            if (m_length == 0 && !finishPayload())
                return false;
            continue;
        }
        // Stops at the payload's end, so the next message's header is never swallowed.
        const std::size_t step = std::min(size - at, std::size_t(m_length) - m_payload.size());
        const std::size_t needed = m_payload.size() + step;
        // With 1000 bytes held at capacity 1000, a stated length of 1500 and 10 more bytes,
        // doubling asks for 2000 and the length caps it at 1500.
        if (needed > m_payload.capacity()) {
            // Grows by doubling, never past the stated length.
            m_payload.reserve(std::min(std::size_t(m_length), std::max(needed, m_payload.capacity() * 2)));
        }
        m_payload.append(data + at, step);
        at += step;
        if (m_payload.size() == m_length && !finishPayload())
            return false;
    }
    return true;
}

bool MessageReader::take(Message *message)
{
    if (m_ready.empty())
        return false;
    *message = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

} // namespace reader
