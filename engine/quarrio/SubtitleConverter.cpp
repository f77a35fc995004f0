#include "engine/quarrio/SubtitleConverter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quarrio {

namespace {

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// The most digits each field of a cue time may have: more is no time (and
// would overflow the arithmetic). The first field (hours, or minutes when
// there are no hours) up to 4, the others 2, the fraction 3.
constexpr size_t kFirstFieldDigits = 4;
constexpr size_t kFieldDigits = 2;
constexpr size_t kFractionDigits = 3;

// "01:02:03.456", "02:03.456" or "01:02:03,456" -> milliseconds; -1 if none.
long long parseTime(const std::string &text)
{
    std::vector<long long> parts;
    long long millis = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        const size_t first = i;
        long long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (i - first == (parts.empty() ? kFirstFieldDigits : kFieldDigits))
                return -1;
            value = value * 10 + (text[i++] - '0');
        }
        parts.push_back(value);
        if (i >= text.size())
            break;
        if (text[i] == ':') {
            ++i;
            continue;
        }
        if (text[i] == '.' || text[i] == ',') {
            ++i;
            std::string frac;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                if (frac.size() == kFractionDigits)
                    return -1;
                frac += text[i++];
            }
            while (frac.size() < 3)
                frac += '0';
            millis = std::atoll(frac.c_str());
            break;
        }
        break;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return -1;
    long long seconds = 0;
    for (long long p : parts)
        seconds = seconds * 60 + p;
    return seconds * 1000 + millis;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether line[at] == '<' opens a tag that ends at `close` (the next ">" of
// the line, npos when there is none): "<" with an optional "/" and a letter
// ("<i>", "</i>", "<v Singer>", "<c.loud>"), or a cue's time stamp
// ("<00:01.500>"). Any other "<" is text: "I <3 you", "5 < 6".
bool opensTag(const std::string &line, size_t at, size_t close)
{
    if (close == std::string::npos)
        return false;
    size_t name = at + 1;
    if (name < close && line[name] == '/')
        ++name;
    if (name < close && isAsciiLetter(line[name]))
        return true;
    if (name != at + 1 || name == close)
        return false;
    // A time stamp holds digits, ":" and "." only; the scan stops at the
    // first other character, so a line of many "<" is still read once.
    for (size_t i = name; i < close; ++i) {
        const char c = line[i];
        if (!(c >= '0' && c <= '9') && c != ':' && c != '.')
            return false;
    }
    return parseTime(line.substr(name, close - name)) >= 0;
}

// Tags removed and the common HTML entities decoded, in one left-to-right
// pass: a decoded "&" never starts another entity ("&amp;lt;" is "&lt;").
std::string cleanText(const std::string &line)
{
    static const struct { const char *entity; size_t size; char text; } entities[] = {
        {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&nbsp;", 6, ' '}, {"&quot;", 6, '"'},
        {"&#39;", 5, '\''}};
    std::string out;
    out.reserve(line.size());
    size_t close = line.find('>');  // the first ">" at or after i
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '<') {
            if (close != std::string::npos && close < i)
                close = line.find('>', i);
            if (opensTag(line, i, close)) {
                i = close;
                continue;
            }
            out += c;
        } else if (c == '&') {
            bool decoded = false;
            for (const auto &e : entities) {
                if (line.compare(i, e.size, e.entity) == 0) {
                    out += e.text;
                    i += e.size - 1;
                    decoded = true;
                    break;
                }
            }
            if (!decoded)
                out += c;
        } else {
            out += c;
        }
    }
    return trim(out);
}

} // namespace

bool SubtitleConverter::looksLikeSubtitles(const std::string &text)
{
    for (const std::string &line : splitLines(text)) {
        const size_t arrow = line.find("-->");
        if (arrow != std::string::npos && parseTime(trim(line.substr(0, arrow))) >= 0)
            return true;
    }
    return false;
}

bool SubtitleConverter::toLrc(const std::string &subtitles, std::string *lrc, const std::function<bool()> &stop)
{
    lrc->clear();
    const std::vector<std::string> lines = splitLines(subtitles);
    int cues = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (stop && stop()) {
            lrc->clear();
            return false;
        }
        const size_t arrow = lines[i].find("-->");
        if (arrow == std::string::npos)
            continue;
        const long long start = parseTime(trim(lines[i].substr(0, arrow)));
        if (start < 0)
            continue;
        std::string text;
        size_t k = i + 1;
        for (; k < lines.size() && !trim(lines[k]).empty(); ++k) {
            if (stop && stop()) {
                lrc->clear();
                return false;
            }
            if (lines[k].find("-->") != std::string::npos)
                break;
            const std::string piece = cleanText(lines[k]);
            if (piece.empty())
                continue;
            if (!text.empty())
                text += ' ';
            text += piece;
        }
        i = k - 1;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld.%02lld]", start / 60000, (start / 1000) % 60,
                      (start % 1000) / 10);
        *lrc += stamp;
        *lrc += text;
        *lrc += '\n';
        ++cues;
    }
    return cues > 0;
}

} // namespace quarrio
