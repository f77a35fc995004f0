/*
 * Asks servers about links without downloading them, using libcurl. probe sends a HEAD through ask
 * and, if that is refused or breaks off, a GET for the first bytes; onHeader gathers the answer's
 * headers in a Collected, from which ask works out the size. sizes takes a shorter way for many
 * links: parallel HEAD requests on one multi handle, reading just the length that libcurl reports.
 */
#include "engine/quarrio/HttpProbe.h"

#include "engine/quarrio/Files.h"

#include <cstdlib>
#include <cstring>

namespace quarrio {

namespace {

// What onHeader gathers during one transfer. The two lengths stay apart until the status is known,
// because Content-Length is the size of the whole file only in a plain 200 answer; -1 means not
// stated.
struct Collected
{
    HttpProbeResult result;
    long long contentLength = -1;
    long long rangeTotal = -1;
};

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    return s.substr(a);
}

std::string dispositionFileName(const std::string &value)
{
    // Lowering changes ASCII letters only and keeps the length, so offsets found here also fit
    // value. The extended "filename*=" form is looked for first and wins over a plain "filename=".
    const std::string lower = Files::toLower(value);
    size_t at = lower.find("filename*=");
    if (at != std::string::npos) {
        // filename*=UTF-8''name%20with%20escapes
        std::string v = value.substr(at + 10);
        const size_t quotes = v.find("''");
        if (quotes != std::string::npos)
            v = v.substr(quotes + 2);
        const size_t end = v.find(';');
        v = trimmed(v.substr(0, end));
        std::string decoded;
        for (size_t i = 0; i < v.size(); ++i) {
            // "a%20b" becomes "a b": the two digits after "%" are read as hex and skipped. A "%"
            // without two characters after it is copied as it stands.
            if (v[i] == '%' && i + 2 < v.size()) {
                decoded += char(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                decoded += v[i];
            }
        }
        return decoded;
    }
    at = lower.find("filename=");
    if (at == std::string::npos)
        return std::string();
    std::string v = trimmed(value.substr(at + 9));
    // Inside quotes a ";" belongs to the name; an unquoted name ends at it. If the closing quote
    // is missing, the rest of the value is taken.
    if (!v.empty() && v[0] == '"') {
        const size_t end = v.find('"', 1);
        return v.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return trimmed(v.substr(0, v.find(';')));
}

// libcurl calls this once per header line, and the data has no terminating zero, hence the
// explicit length. Each path returns n, since any other count makes libcurl fail the transfer.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *c = static_cast<Collected *>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect): forget the previous one.
        const HttpProbeResult kept = c->result;
        c->result = HttpProbeResult();
        c->result.effectiveUrl = kept.effectiveUrl;
        c->contentLength = -1;
        c->rangeTotal = -1;
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = Files::toLower(trimmed(line.substr(0, colon)));
    const std::string value = trimmed(line.substr(colon + 1));
    if (name == "content-length") {
        c->contentLength = std::atoll(value.c_str());
    } else if (name == "content-range") {
        // "bytes 0-65535/1000000" gives 1000000; a total of "*" is unknown and leaves -1. A server
        // that sends this header has answered by range, so ranges count as accepted.
        const size_t slash = value.find('/');
        if (slash != std::string::npos && value.substr(slash + 1) != "*")
            c->rangeTotal = std::atoll(value.c_str() + slash + 1);
        c->result.acceptRanges = true;
    } else if (name == "accept-ranges") {
        c->result.acceptRanges = Files::toLower(value).find("bytes") != std::string::npos;
    } else if (name == "content-type") {
        c->result.contentType = Files::toLower(trimmed(value.substr(0, value.find(';'))));
    } else if (name == "content-disposition") {
        c->result.fileName = dispositionFileName(value);
    }
    return n;
}

size_t discardBody(char *, size_t, size_t, void *)
{
    // Taking fewer bytes than offered makes libcurl stop with CURLE_WRITE_ERROR, which ask counts
    // as an answer for a GET.
    return 0;  // the headers are all we want
}

HttpProbeResult ask(const std::string &url, const HttpSettings &settings, bool head,
                    const std::function<bool()> &shouldAbort)
{
    Collected c;
    CURL *curl = curl_easy_init();
    if (!curl) {
        c.result.transferError = CURLE_FAILED_INIT;
        return c.result;
    }
    // The shared settings go first, so the options set below win where both set the same one.
    settings.apply(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &c);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discardBody);
    abortTransferWhen(curl, shouldAbort);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (head)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_RANGE, "0-65535");

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char *effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // Copied before the cleanup, because the string belongs to the curl handle.
    c.result.effectiveUrl = effective ? effective : url;
    curl_easy_cleanup(curl);

    c.result.status = int(status);
    // The body is refused on purpose in the GET, which ends in a write error.
    const bool answered = code == CURLE_OK || (!head && code == CURLE_WRITE_ERROR && status > 0);
    c.result.transferError = answered ? 0 : int(code);
    // The range total comes first: a 206 answer to this GET may state a Content-Length of 65536
    // while the file has 1000000 bytes. Lengths from other statuses, such as error pages, are not
    // used.
    if (c.rangeTotal >= 0)
        c.result.size = c.rangeTotal;
    else if (status == 200)
        c.result.size = c.contentLength;
    return c.result;
}

} // namespace

HttpProbeResult HttpProbe::probe(const std::string &url, const HttpSettings &settings,
                                 const std::function<bool()> &shouldAbort)
{
    HttpProbeResult result = ask(url, settings, true, shouldAbort);
    // Statuses with which servers may turn down HEAD though they would serve a GET. Others, such
    // as 404, are taken as the answer.
    const bool refused = result.transferError == 0
        && (result.status == 400 || result.status == 403 || result.status == 405 || result.status == 501);
    // A GET would not help when the host or proxy cannot be reached, or when the caller asked to
    // stop. After other errors, a timeout included, it is tried, so a probe can last two timeouts
    // of 30 seconds.
    const bool brokeOff = result.transferError != 0 && result.transferError != CURLE_COULDNT_CONNECT
        && result.transferError != CURLE_COULDNT_RESOLVE_HOST && result.transferError != CURLE_COULDNT_RESOLVE_PROXY
        && result.transferError != CURLE_ABORTED_BY_CALLBACK;
    if (refused || brokeOff)
        result = ask(url, settings, false, shouldAbort);
    return result;
}

std::vector<long long> HttpProbe::sizes(const std::vector<SizeRequest> &requests, const HttpSettings &settings,
                                        const std::function<bool()> &shouldAbort)
{
    // Results keep the order of the requests: sizes, handles and lists share one index. An entry
    // stays -1 when its transfer fails, is cut short or states no length.
    std::vector<long long> sizes(requests.size(), -1);
    if (requests.empty())
        return sizes;
    CURLM *multi = curl_multi_init();
    std::vector<CURL *> handles;
    std::vector<curl_slist *> lists;
    for (const SizeRequest &request : requests) {
        CURL *curl = curl_easy_init();
        settings.apply(curl);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        // A status of 400 or more fails the transfer, so the length of an error page is not taken
        // for the file's.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 3L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
        curl_slist *list = nullptr;
        for (const std::string &line : request.headers)
            list = curl_slist_append(list, line.c_str());
        if (list)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        // libcurl does not copy the header list, so it is kept until its handle is cleaned up.
        lists.push_back(list);
        handles.push_back(curl);
        curl_multi_add_handle(multi, curl);
    }
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK || (shouldAbort && shouldAbort()))
            break;
        // Waits for network activity for at most 100 ms, so shouldAbort is asked regularly even
        // when servers are silent.
        if (running)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int left = 0;
    // Also runs after an abort, so transfers that had finished by then still give their sizes.
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->data.result != CURLE_OK)
            continue;
        curl_off_t length = -1;
        curl_easy_getinfo(message->easy_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        for (size_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == message->easy_handle)
                sizes[i] = length >= 0 ? (long long)length : -1;
        }
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        // Each handle leaves the multi handle before its own cleanup, and its header list is freed
        // after that.
        curl_multi_remove_handle(multi, handles[i]);
        curl_easy_cleanup(handles[i]);
        curl_slist_free_all(lists[i]);
    }
    curl_multi_cleanup(multi);
    return sizes;
}

} // namespace quarrio
