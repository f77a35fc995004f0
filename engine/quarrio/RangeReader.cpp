/*
 * Serves reads at any position of a remote file from 64 KiB blocks that are fetched on first use
 * and then kept in memory. read() turns the position into a block number, block() returns the kept
 * block or makes one ranged request for it, and the two curl callbacks collect the body and the
 * start of the answer's range in members that block() resets before each request. When a block
 * can't be had, read() reports either the end or a failure; m_failed and m_noRanges, once set,
 * stop further requests. seek() moves the position without touching the network.
 */
#include "engine/quarrio/RangeReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace quarrio {

namespace {
const long long kBlock = 64 * 1024;
const size_t kHeadLimit = 1 << 20;

// Whether text (of length n) starts with lower, a lower-case word.
bool startsWithWord(const char *text, size_t n, const char *lower)
{
    const size_t length = std::strlen(lower);
    if (n < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
            return false;
    }
    return true;
}

// The first byte of "bytes FIRST-LAST/SIZE"; -2 when the text is not that.
long long rangeStartOf(const char *text, const char *end)
{
    while (text < end && (*text == ' ' || *text == '\t'))
        ++text;
    if (!startsWithWord(text, size_t(end - text), "bytes"))
        return -2;
    text += 5;
    while (text < end && (*text == ' ' || *text == '\t'))
        ++text;
    long long first = 0;
    const char *digits = text;
    for (; text < end && std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Tested before the multiplication, since signed overflow is undefined: a number past the
        // largest 64-bit value gives -2.
        if (first > (LLONG_MAX - (*text - '0')) / 10)
            return -2;
        first = first * 10 + (*text - '0');
    }
    return text > digits && text < end && *text == '-' ? first : -2;
}
}

RangeReader::RangeReader(std::string url, const HttpSettings &settings, long long totalSize,
                         std::function<bool()> shouldAbort, long long budget)
    : m_url(std::move(url))
    , m_settings(settings)
    , m_total(totalSize)
    , m_shouldAbort(std::move(shouldAbort))
    , m_budget(budget)
{
}

RangeReader::~RangeReader()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

size_t RangeReader::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *r = static_cast<RangeReader *>(self);
    const size_t n = size * count;
    // What still fits is kept even from a chunk that is too long; the 0 returned for such a chunk
    // makes curl stop with CURLE_WRITE_ERROR, which block() accepts for a 200 answer.
    const size_t room = r->m_incomingLimit > r->m_incoming.size() ? r->m_incomingLimit - r->m_incoming.size() : 0;
    r->m_incoming.append(data, std::min(n, room));
    // Stop a server that sends more than was asked for.
    return n <= room ? n : 0;
}

size_t RangeReader::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *r = static_cast<RangeReader *>(self);
    const size_t n = size * count;
    static const char kName[] = "content-range:";
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
        r->m_rangeStart = -1;  // a new answer: a redirect's headers are not the range's
    else if (startsWithWord(data, n, kName))
        r->m_rangeStart = rangeStartOf(data + sizeof kName - 1, data + n);
    return n;
}

const std::string *RangeReader::block(long long index)
{
    const auto found = m_blocks.find(index);
    if (found != m_blocks.end())
        return &found->second;
    // Kept blocks are served above even after a failure or a spent budget; from here on a request
    // would be needed.
    if (m_noRanges || m_failed || m_fetched >= m_budget)
        return nullptr;
    if (!m_curl) {
        m_curl = curl_easy_init();
        if (!m_curl) {
            m_failed = true;
            return nullptr;
        }
    }
    const long long from = index * kBlock;
    const long long to = from + (kBlock - 1);  // the last block ends at the largest position
    char range[64];
    std::snprintf(range, sizeof range, "%lld-%lld", from, to);

    // The reset drops the last request's options but keeps the open connection. The settings go in
    // first so that the options set after them win.
    curl_easy_reset(m_curl);
    m_settings.apply(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_RANGE, range);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &RangeReader::onWrite);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &RangeReader::onHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    abortTransferWhen(m_curl, m_shouldAbort);
    curl_easy_setopt(m_curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 60L);
    m_incoming.clear();
    // Room for a whole head and not just one block, since the answer may turn out to be a 200 with
    // the file from byte 0.
    m_incomingLimit = kHeadLimit;
    m_rangeStart = -1;

    const CURLcode result = curl_easy_perform(m_curl);
    long code = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
    m_fetched += static_cast<long long>(m_incoming.size());

    // A part that starts elsewhere than asked is not the block: the server
    // does not answer ranges as asked.
    if (code == 206 && result == CURLE_OK && (m_rangeStart == -1 || m_rangeStart == from)) {
        m_incoming.resize(std::min<size_t>(m_incoming.size(), size_t(kBlock)));
        return &(m_blocks[index] = m_incoming);
    }
    if (code == 200 && (result == CURLE_OK || result == CURLE_WRITE_ERROR)) {
        // The server sent the file from its start: keep its head only.
        m_noRanges = true;
        m_head = m_incoming;
        // A full head of 1 MiB gives blocks 0 to 15, so a request for block 16 or later finds
        // nothing below and returns null.
        for (long long i = 0; i * kBlock < static_cast<long long>(m_head.size()); ++i)
            m_blocks[i] = m_head.substr(size_t(i * kBlock), size_t(kBlock));
        const auto again = m_blocks.find(index);
        return again == m_blocks.end() ? nullptr : &again->second;
    }
    // 416 says that the range starts past the end of the file, so it is not counted as a failure.
    if (code != 416)
        m_failed = true;
    return nullptr;
}

int RangeReader::read(unsigned char *buffer, int size)
{
    if (size <= 0)
        return 0;
    if (m_total >= 0 && m_pos >= m_total)
        return 0;
    const long long index = m_pos / kBlock;
    const std::string *data = block(index);
    if (!data)
        return m_failed || m_fetched >= m_budget ? -1 : 0;
    const long long offset = m_pos - index * kBlock;
    if (offset >= static_cast<long long>(data->size()))
        return 0;
    // A read never crosses a block: at position 70000 the offset in block 1 is 4464, so at most
    // 61072 bytes come back and the caller has to read again for more.
    long long n = std::min<long long>(size, static_cast<long long>(data->size()) - offset);
    // A server may send more than the size the reader was given: none of
    // it is read.
    if (m_total >= 0)
        n = std::min(n, m_total - m_pos);
    std::memcpy(buffer, data->data() + offset, size_t(n));
    m_pos += n;
    return int(n);
}

long long RangeReader::seek(long long offset, int whence)
{
    long long target;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR:
        // A target past the range of a 64-bit position is no position.
        if (__builtin_add_overflow(m_pos, offset, &target))
            return -1;
        break;
    case SEEK_END:
        if (m_total < 0 || __builtin_add_overflow(m_total, offset, &target))
            return -1;
        break;
    default:
        return -1;
    }
    // A target past the end is accepted, as the size is not compared here; with a known size the
    // next read() returns 0.
    if (target < 0)
        return -1;
    m_pos = target;
    return m_pos;
}

} // namespace quarrio
