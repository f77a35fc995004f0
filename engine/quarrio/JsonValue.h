#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarrio {

// A small JSON value: enough to write the library's answers and to read the
// history file and the metadata texts the caller hands in. Objects keep the
// order in which keys were added. Texts are UTF-8.
class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    JsonValue(bool b) : m_type(Type::Bool), m_bool(b) {}
    JsonValue(int n) : m_type(Type::Number), m_number(n) {}
    JsonValue(long long n) : m_type(Type::Number), m_number(double(n)) {}
    JsonValue(double n) : m_type(Type::Number), m_number(n) {}
    JsonValue(const char *s) : m_type(Type::String), m_string(s ? s : "") {}
    JsonValue(std::string s) : m_type(Type::String), m_string(std::move(s)) {}

    static JsonValue array();
    static JsonValue object();

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }
    bool isString() const { return m_type == Type::String; }

    // Reading; a value of another type reads as empty, false or 0.
    std::string toString() const { return m_type == Type::String ? m_string : std::string(); }
    bool toBool() const { return m_type == Type::Bool && m_bool; }
    double toNumber() const { return m_type == Type::Number ? m_number : 0.0; }
    const std::vector<JsonValue> &items() const { return m_items; }
    const std::vector<std::pair<std::string, JsonValue>> &members() const { return m_members; }
    const JsonValue &operator[](const std::string &key) const;
    bool contains(const std::string &key) const;

    // Changing a value in place: the member of that key (null when there is
    // none) and the items.
    JsonValue *memberPointer(const std::string &key);
    std::vector<JsonValue> &mutableItems() { return m_items; }

    // Building.
    JsonValue &append(JsonValue value);
    JsonValue &set(const std::string &key, JsonValue value);

    // Compact JSON text. Every character outside ASCII is written as a
    // \uXXXX escape (a surrogate pair above U+FFFF), so the text is pure
    // ASCII whatever reads it. Invalid UTF-8 bytes become U+FFFD.
    std::string dump() const;

    // Parses a complete JSON text; false (and a null value) when it is not.
    // Numbers are read the same in every locale; the non-numbers NaN and
    // Infinity that some writers put out read as null. A key that comes
    // again in an object replaces the value of the first, in its place.
    // Takes time in proportion to the text; abort (may be empty) is asked
    // every 64 KiB of text, and a true answer ends the parse as a failure.
    static bool parse(const std::string &text, JsonValue *out, const std::function<bool()> &abort = {});

    // How many times this thread has compared two object keys (looking a
    // member up, setting one, parsing objects); a test seam for counting work.
    static unsigned long long keyComparisons();

private:
    friend class JsonParser;

    void dumpTo(std::string &out) const;

    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0;
    std::string m_string;
    std::vector<JsonValue> m_items;                           // array
    std::vector<std::pair<std::string, JsonValue>> m_members; // object
};

} // namespace quarrio
