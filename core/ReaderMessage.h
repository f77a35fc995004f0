#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the application and its reader processes say to each other over a
// pipe: a message is a kind ("import", "probe", "read", "error", ...) and
// named fields, each a string of bytes. On the wire a message is its
// payload's length (4 bytes, least significant first) and then the payload:
//
//   kind length (2 bytes) | kind | field count (4 bytes) |
//   per field: key length (2 bytes) | key | value length (4 bytes) | value
//
// Every length is checked against what is there before anything is made of
// it, and a message larger than kMaxMessageBytes is refused unread, so a
// message from a reader that went wrong is input like any other. Plain C++,
// so that the download library (no Qt) shares it. Any thread.
namespace reader {

// The largest payload either side sends or takes: far above any answer (a
// song's tags and a cover picture within the picture limits), far below
// what would hurt the application.
constexpr std::uint32_t kMaxMessageBytes = 64u << 20;
// The most fields one message carries.
constexpr std::uint32_t kMaxFields = 4096;

class Message
{
public:
    Message() = default;
    explicit Message(std::string kind) : m_kind(std::move(kind)) {}

    const std::string &kind() const { return m_kind; }
    void setKind(std::string kind) { m_kind = std::move(kind); }

    // Sets a field, replacing one of the same key.
    void set(const std::string &key, std::string value);
    void setInt(const std::string &key, std::int64_t value);
    // Adds a field whose key the message does not hold yet.
    void append(std::string key, std::string value) { m_fields.emplace_back(std::move(key), std::move(value)); }

    bool has(const std::string &key) const;
    // The field's bytes; empty when there is none.
    std::string get(const std::string &key) const;
    // The field as a decimal number; `fallback` when there is none or it is
    // no number that fits in 64 bits.
    std::int64_t getInt(const std::string &key, std::int64_t fallback = 0) const;

    const std::vector<std::pair<std::string, std::string>> &fields() const { return m_fields; }

    // The payload's size on the wire, without the length in front of it.
    std::uint64_t payloadSize() const;

private:
    std::string m_kind;
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// The message as it goes on the wire, its length in front; false (and
// nothing in *out) when it is larger than kMaxMessageBytes, has more than
// kMaxFields fields, a kind or key longer than 65535 bytes, or a key twice
// (append() does not look).
bool encode(const Message &message, std::string *out);

// The payload's length from the 4 bytes in front of it; false when it is
// larger than kMaxMessageBytes.
bool payloadLength(const unsigned char header[4], std::uint32_t *length);

// Whether a message of this kind from a reader is a question it asks on
// the way to its answer, which the application answers with a message of
// its own before the reader goes on:
//   "read" (fields "at", "size"): bytes of the source the reader reads from
//     the application (a remote answer); answered by "bytes" (field "data",
//     at most "size" bytes, none at the end) or "error";
//   "size": that source's size; answered by "size" (field "size", -1 when
//     unknown) or "error".
//   "pcm": a block of a song decoded for the player
//     (core/DecodeMessages.h); answered by "more", "seek" or "stop".
// Any other kind is the request's answer.
bool isQuestion(const std::string &kind);

// Whether a question of this kind ends a bounded piece of work the
// application asked for, so that the reader's CPU and wall deadlines start
// anew once it is answered: "pcm", by which a reader decoding a song for
// the player waits for the player to want more. A whole playback is one
// request, and its deadlines bound each block, not the song.
bool isPacingQuestion(const std::string &kind);

// One payload (without its length) read back; false for anything that is
// not exactly one well-formed message: a length past the end, bytes left
// over, more than kMaxFields fields, a key given twice.
bool decode(const char *data, std::size_t size, Message *out);

} // namespace reader
