#pragma once

#include "engine/quarrio/HttpSettings.h"

#include <curl/curl.h>

#include <functional>
#include <map>
#include <string>

namespace quarrio {

// Random access to a remote file for the media probe: reads are served from
// 64 KiB blocks fetched with ranged GET requests over one connection. A
// server that ignores ranges gives only the first MiB. No more than `budget`
// bytes are fetched in all, so a probe never downloads a whole file.
class RangeReader
{
public:
    RangeReader(std::string url, const HttpSettings &settings, long long totalSize,
                std::function<bool()> shouldAbort, long long budget = 8LL << 20);
    ~RangeReader();
    RangeReader(const RangeReader &) = delete;
    RangeReader &operator=(const RangeReader &) = delete;

    // Reads at the current position; 0 at the end, -1 on failure.
    int read(unsigned char *buffer, int size);
    // whence: SEEK_SET, SEEK_CUR, SEEK_END; -1 when not possible.
    long long seek(long long offset, int whence);
    long long size() const { return m_total; }

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    const std::string *block(long long index);

    std::string m_url;
    HttpSettings m_settings;
    long long m_total;
    std::function<bool()> m_shouldAbort;
    long long m_budget;
    long long m_fetched = 0;
    long long m_pos = 0;
    bool m_noRanges = false;
    bool m_failed = false;
    CURL *m_curl = nullptr;
    std::string m_incoming;
    size_t m_incomingLimit = 0;
    long long m_rangeStart = -1;  // first byte the answer's Content-Range names; -1 none, -2 unreadable
    std::map<long long, std::string> m_blocks;
    std::string m_head;  // what a server without ranges sent from byte 0
};

} // namespace quarrio
