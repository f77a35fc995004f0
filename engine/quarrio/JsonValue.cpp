#include "engine/quarrio/JsonValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace quarrio {

namespace {

thread_local unsigned long long keyComparisonCount = 0;

bool sameKey(const std::string &a, const std::string &b)
{
    ++keyComparisonCount;
    return a == b;
}

struct SameKey
{
    bool operator()(const std::string &a, const std::string &b) const { return sameKey(a, b); }
};

// How much text is read between two questions to the abort check.
const size_t kAbortCheckBytes = 64 * 1024;

void appendEscape(std::string &out, unsigned code)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code & 0xFFFFu);
    out += buffer;
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD for a
// malformed sequence.
unsigned decodeUtf8(const std::string &text, size_t &i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = byte(i);
    int extra = 0;
    unsigned code = 0;
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; code = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; code = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; code = c & 0x07; }
    else { ++i; return 0xFFFD; }
    if (i + extra >= text.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k <= extra; ++k) {
        const unsigned b = byte(i + k);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        code = (code << 6) | (b & 0x3F);
    }
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF))
        || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return code;
}

void dumpString(std::string &out, const std::string &s)
{
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20)
                    appendEscape(out, c);
                else
                    out += char(c);
            }
            ++i;
            continue;
        }
        const unsigned code = decodeUtf8(s, i);
        if (code >= 0x10000) {
            const unsigned v = code - 0x10000;
            appendEscape(out, 0xD800 + (v >> 10));
            appendEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendEscape(out, code);
        }
    }
    out += '"';
}

void appendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

class JsonParser
{
public:
    JsonParser(const std::string &text, const std::function<bool()> &abort) : m_text(text), m_abort(abort) {}

    bool parseDocument(JsonValue *out)
    {
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        return m_pos == m_text.size();
    }

private:
    // False once the caller asks to stop; asked only every kAbortCheckBytes.
    bool goOn()
    {
        if (!m_abort || m_pos < m_nextAbortCheck)
            return true;
        m_nextAbortCheck = m_pos + kAbortCheckBytes;
        m_aborted = m_aborted || m_abort();
        return !m_aborted;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool literal(const char *word)
    {
        size_t k = 0;
        while (word[k]) {
            if (m_pos + k >= m_text.size() || m_text[m_pos + k] != word[k])
                return false;
            ++k;
        }
        m_pos += k;
        return true;
    }

    bool hex4(unsigned *code)
    {
        if (m_pos + 4 > m_text.size())
            return false;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else return false;
        }
        *code = v;
        return true;
    }

    bool parseString(std::string *out)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return false;
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case '/': *out += '/'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(&code))
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF && m_pos + 1 < m_text.size() && m_text[m_pos] == '\\'
                    && m_text[m_pos + 1] == 'u') {
                    m_pos += 2;
                    unsigned low = 0;
                    if (!hex4(&low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        code = 0xFFFD;
                } else if (code >= 0xD800 && code <= 0xDFFF) {
                    code = 0xFFFD;
                }
                appendUtf8(*out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool parseValue(JsonValue *out, int depth)
    {
        if (depth > 64 || !goOn())
            return false;
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '{') {
            ++m_pos;
            *out = JsonValue::object();
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            // Where each key sits among the members, so that a repeated key
            // is found without comparing it with every earlier one.
            std::unordered_map<std::string, size_t, std::hash<std::string>, SameKey> index;
            for (;;) {
                skipSpace();
                std::string key;
                if (!parseString(&key))
                    return false;
                skipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                    return false;
                ++m_pos;
                JsonValue value;
                if (!parseValue(&value, depth + 1))
                    return false;
                const auto known = index.emplace(key, out->m_members.size());
                if (known.second)
                    out->m_members.emplace_back(std::move(key), std::move(value));
                else
                    out->m_members[known.first->second].second = std::move(value);
                skipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') { ++m_pos; continue; }
                if (m_pos < m_text.size() && m_text[m_pos] == '}') { ++m_pos; return true; }
                return false;
            }
        }
        if (c == '[') {
            ++m_pos;
            *out = JsonValue::array();
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            for (;;) {
                JsonValue value;
                if (!parseValue(&value, depth + 1))
                    return false;
                out->append(std::move(value));
                skipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') { ++m_pos; continue; }
                if (m_pos < m_text.size() && m_text[m_pos] == ']') { ++m_pos; return true; }
                return false;
            }
        }
        if (c == '"') {
            std::string s;
            if (!parseString(&s))
                return false;
            *out = JsonValue(std::move(s));
            return true;
        }
        if (literal("true")) { *out = JsonValue(true); return true; }
        if (literal("false")) { *out = JsonValue(false); return true; }
        if (literal("null")) { *out = JsonValue(); return true; }
        if (literal("NaN") || literal("Infinity") || literal("-Infinity")) { *out = JsonValue(); return true; }
        // Independent of the process's locale, whose decimal point may be a comma.
        const char *start = m_text.c_str() + m_pos;
        const char *stop = m_text.c_str() + m_text.size();
        double number = 0;
        const auto parsed = std::from_chars(start, stop, number);
        if (parsed.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: read as its nearest.
            size_t k = 0;
            while (start + k < stop && std::strchr("+-0123456789.eE", start[k]))
                ++k;
            m_pos += k;
            *out = JsonValue();
            return k > 0;
        }
        if (parsed.ec != std::errc() || parsed.ptr == start || !std::isfinite(number))
            return false;
        m_pos += size_t(parsed.ptr - start);
        *out = JsonValue(number);
        return true;
    }

    const std::string &m_text;
    const std::function<bool()> &m_abort;
    size_t m_pos = 0;
    size_t m_nextAbortCheck = 0;
    bool m_aborted = false;
};

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_type = Type::Array;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_type = Type::Object;
    return v;
}

const JsonValue &JsonValue::operator[](const std::string &key) const
{
    static const JsonValue null;
    if (m_type != Type::Object)
        return null;
    for (const auto &member : m_members) {
        if (sameKey(member.first, key))
            return member.second;
    }
    return null;
}

JsonValue *JsonValue::memberPointer(const std::string &key)
{
    if (m_type != Type::Object)
        return nullptr;
    for (auto &member : m_members) {
        if (sameKey(member.first, key))
            return &member.second;
    }
    return nullptr;
}

bool JsonValue::contains(const std::string &key) const
{
    if (m_type != Type::Object)
        return false;
    for (const auto &member : m_members) {
        if (sameKey(member.first, key))
            return true;
    }
    return false;
}

JsonValue &JsonValue::append(JsonValue value)
{
    m_type = Type::Array;
    m_items.push_back(std::move(value));
    return *this;
}

JsonValue &JsonValue::set(const std::string &key, JsonValue value)
{
    m_type = Type::Object;
    for (auto &member : m_members) {
        if (sameKey(member.first, key)) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(value));
    return *this;
}

std::string JsonValue::dump() const
{
    std::string out;
    dumpTo(out);
    return out;
}

void JsonValue::dumpTo(std::string &out) const
{
    switch (m_type) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += m_bool ? "true" : "false"; break;
    case Type::Number: {
        // Locale-independent, like the reading.
        char buffer[64];
        std::to_chars_result written;
        if (std::floor(m_number) == m_number && std::fabs(m_number) < 9.0e15)
            written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(m_number));
        else
            written = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        out.append(buffer, written.ptr);
        break;
    }
    case Type::String: dumpString(out, m_string); break;
    case Type::Array:
        out += '[';
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i)
                out += ',';
            m_items[i].dumpTo(out);
        }
        out += ']';
        break;
    case Type::Object:
        out += '{';
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (i)
                out += ',';
            dumpString(out, m_members[i].first);
            out += ':';
            m_members[i].second.dumpTo(out);
        }
        out += '}';
        break;
    }
}

unsigned long long JsonValue::keyComparisons()
{
    return keyComparisonCount;
}

bool JsonValue::parse(const std::string &text, JsonValue *out, const std::function<bool()> &abort)
{
    JsonValue value;
    JsonParser parser(text, abort);
    if (!parser.parseDocument(&value)) {
        *out = JsonValue();
        return false;
    }
    *out = std::move(value);
    return true;
}

} // namespace quarrio
