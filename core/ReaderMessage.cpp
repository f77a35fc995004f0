/*
 * Turns a Message into the bytes that cross the pipe and reads them back. encode() checks every
 * limit first, then writes a length and the payload; the receiver gives that length's four bytes
 * to payloadLength() and the payload alone to decode(). decode() moves one position through the
 * bytes by helpers that check the remaining size before they advance. A failed encode() leaves its
 * output empty, a failed decode() leaves it untouched.
 */
#include "core/ReaderMessage.h"

#include <cerrno>
#include <cstdlib>
#include <unordered_set>

namespace reader {

namespace {

void putLittleEndian(std::string *out, std::uint64_t value, int bytes)
{
    // 300 in two bytes goes out as 2C 01. Higher bits that do not fit are dropped silently, so
    // encode() checks the sizes beforehand.
    for (int i = 0; i < bytes; ++i)
        out->push_back(char((value >> (8 * i)) & 0xFF));
}

// Reads `bytes` (2 or 4) little-endian bytes at *at when they are there.
bool takeLittleEndian(const char *data, std::size_t size, std::size_t *at, int bytes, std::uint32_t *value)
{
    // Added in 64 bits, so that a large length cannot wrap around a 32-bit size_t and pass.
    if (std::uint64_t(*at) + std::uint64_t(bytes) > std::uint64_t(size))
        return false;
    std::uint32_t result = 0;
    // From the highest byte down: 2C 01 gives 0x01, then 0x012C, 300. Without the unsigned cast a
    // byte above 0x7F could be sign-extended over the others.
    for (int i = bytes - 1; i >= 0; --i)
        result = (result << 8) | std::uint32_t(static_cast<unsigned char>(data[*at + std::size_t(i)]));
    *at += std::size_t(bytes);
    *value = result;
    return true;
}

bool takeBytes(const char *data, std::size_t size, std::size_t *at, std::uint32_t length, std::string *out)
{
    if (std::uint64_t(*at) + std::uint64_t(length) > std::uint64_t(size))
        return false;
    out->assign(data + *at, length);
    *at += length;
    return true;
}

} // namespace

void Message::set(const std::string &key, std::string value)
{
    // A replaced field keeps its place in the order. Only the first match changes, so a duplicate
    // made by append() stays and encode() refuses the message.
    for (auto &field : m_fields) {
        if (field.first == key) {
            field.second = std::move(value);
            return;
        }
    }
    m_fields.emplace_back(key, std::move(value));
}

void Message::setInt(const std::string &key, std::int64_t value)
{
    set(key, std::to_string(value));
}

bool Message::has(const std::string &key) const
{
    for (const auto &field : m_fields) {
        if (field.first == key)
            return true;
    }
    return false;
}

std::string Message::get(const std::string &key) const
{
    for (const auto &field : m_fields) {
        if (field.first == key)
            return field.second;
    }
    return {};
}

std::int64_t Message::getInt(const std::string &key, std::int64_t fallback) const
{
    const std::string text = get(key);
    // The longest 64-bit number, -9223372036854775808, has 20 characters.
    if (text.empty() || text.size() > 20)
        return fallback;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return fallback;
    // strtoll() alone would also take leading blanks and a plus sign; here " 5" and "+5" give the
    // fallback.
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return fallback;
    }
    // strtoll() leaves errno alone on success, so an old ERANGE would look like an overflow.
    // 9223372036854775808 passes the checks above and is caught by this one.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end != '\0')
        return fallback;
    return std::int64_t(value);
}

std::uint64_t Message::payloadSize() const
{
    // Must count exactly what encode() writes, which sends it as the length. Kind "size" with
    // field "size" of "-1" takes 10 + 12 = 22 bytes.
    std::uint64_t size = 2 + std::uint64_t(m_kind.size()) + 4;
    for (const auto &field : m_fields)
        size += 2 + std::uint64_t(field.first.size()) + 4 + std::uint64_t(field.second.size());
    return size;
}

bool encode(const Message &message, std::string *out)
{
    out->clear();
    const std::uint64_t size = message.payloadSize();
    // The bound on the whole payload also keeps each value's length within its four bytes.
    if (size > kMaxMessageBytes || message.fields().size() > kMaxFields || message.kind().size() > 0xFFFF)
        return false;
    // decode() refuses a key given twice: such a message would not read back.
    std::unordered_set<std::string> keys;
    for (const auto &field : message.fields()) {
        if (field.first.size() > 0xFFFF || !keys.insert(field.first).second)
            return false;
    }
    std::string wire;
    wire.reserve(std::size_t(size) + 4);
    putLittleEndian(&wire, size, 4);
    putLittleEndian(&wire, message.kind().size(), 2);
    wire += message.kind();
    putLittleEndian(&wire, message.fields().size(), 4);
    for (const auto &field : message.fields()) {
        putLittleEndian(&wire, field.first.size(), 2);
        wire += field.first;
        putLittleEndian(&wire, field.second.size(), 4);
        wire += field.second;
    }
    *out = std::move(wire);
    return true;
}

bool isQuestion(const std::string &kind)
{
    return kind == "read" || kind == "size" || kind == "pcm";
}

// A kind named here must be in isQuestion() too: exchange() asks that first and takes any other
// kind as the final answer.
bool isPacingQuestion(const std::string &kind)
{
    return kind == "pcm";
}

bool payloadLength(const unsigned char header[4], std::uint32_t *length)
{
    // Each byte is widened before its shift: as a plain int, 0x80 shifted by 24 would overflow.
    const std::uint32_t value = std::uint32_t(header[0]) | (std::uint32_t(header[1]) << 8)
        | (std::uint32_t(header[2]) << 16) | (std::uint32_t(header[3]) << 24);
    if (value > kMaxMessageBytes)
        return false;
    *length = value;
    return true;
}

bool decode(const char *data, std::size_t size, Message *out)
{
    if (std::uint64_t(size) > kMaxMessageBytes)
        return false;
    std::size_t at = 0;
    std::uint32_t length = 0;
    std::string kind;
    if (!takeLittleEndian(data, size, &at, 2, &length) || !takeBytes(data, size, &at, length, &kind))
        return false;
    std::uint32_t count = 0;
    if (!takeLittleEndian(data, size, &at, 4, &count) || count > kMaxFields)
        return false;
    // Each field takes at least six bytes: a count the bytes cannot hold is
    // refused before anything is kept for it.
    if (std::uint64_t(count) * 6 > std::uint64_t(size - at))
        return false;
    Message message(std::move(kind));
    std::unordered_set<std::string> keys;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!takeLittleEndian(data, size, &at, 2, &length) || !takeBytes(data, size, &at, length, &key))
            return false;
        if (!takeLittleEndian(data, size, &at, 4, &length) || !takeBytes(data, size, &at, length, &value))
            return false;
        if (!keys.insert(key).second)
            return false;
        // The set has already ruled out a duplicate, so append() spares the search through all
        // earlier fields that set() would make.
        message.append(std::move(key), std::move(value));
    }
    if (at != size)
        return false;
    *out = std::move(message);
    return true;
}

} // namespace reader
