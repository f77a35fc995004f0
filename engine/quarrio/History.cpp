/*
 * Keeps recent search texts in memory and mirrors them to a JSON file once a folder is set. The
 * public calls take m_mutex before they touch m_items; save and erase end in store, which rewrites
 * the whole file. Before setFolder the list lives in memory only, and setFolder joins it with the
 * stored one.
 */
#include "engine/quarrio/History.h"

#include "engine/quarrio/Files.h"
#include "engine/quarrio/JsonValue.h"

#include <algorithm>

namespace quarrio {

namespace {

const size_t kMaxEntries = 50;

std::string trimmed(const std::string &text)
{
    const char *blank = " \t\r\n";
    const size_t a = text.find_first_not_of(blank);
    if (a == std::string::npos)
        return std::string();
    const size_t b = text.find_last_not_of(blank);
    return text.substr(a, b - a + 1);
}

} // namespace

void History::setFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = folder + "/history.txt";
    std::string text;
    JsonValue stored;
    // Entries in memory come first, then those of the file not yet among them: "b" in memory with
    // "a", "b" stored gives "b", "a".
    std::vector<std::string> merged = m_items;
    if (Files::readAll(m_file, &text) && JsonValue::parse(text, &stored) && stored.isArray()) {
        for (const JsonValue &item : stored.items()) {
            const std::string entry = item.toString();
            if (!entry.empty() && std::find(merged.begin(), merged.end(), entry) == merged.end())
                merged.push_back(entry);
        }
    }
    if (merged.size() > kMaxEntries)
        merged.resize(kMaxEntries);
    const bool changed = merged.size() != m_items.size() && !m_items.empty();
    m_items = merged;
    if (changed)
        store();
}

void History::save(const std::string &keyword)
{
    const std::string entry = trimmed(keyword);
    if (entry.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taking the old copy out first moves a repeated search to the front; the cut below then drops
    // the oldest from the end.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), entry), m_items.end());
    m_items.insert(m_items.begin(), entry);
    if (m_items.size() > kMaxEntries)
        m_items.resize(kMaxEntries);
    store();
}

void History::erase(const std::string &keyword)
{
    const std::string entry = trimmed(keyword);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto end = std::remove(m_items.begin(), m_items.end(), entry);
    // Nothing matched, so the file needs no rewrite.
    if (end == m_items.end())
        return;
    m_items.erase(end, m_items.end());
    store();
}

std::string History::json() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    JsonValue array = JsonValue::array();
    for (const std::string &item : m_items)
        array.append(item);
    return array.dump();
}

// Does not lock by itself: the callers hold m_mutex, and a std::mutex cannot be locked twice by
// one thread.
void History::store()
{
    if (m_file.empty())
        return;
    JsonValue array = JsonValue::array();
    for (const std::string &item : m_items)
        array.append(item);
    Files::writeAtomically(m_file, array.dump());
}

} // namespace quarrio
