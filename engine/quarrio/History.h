#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace quarrio {

// The search-box history: newest first, no duplicates, at most 50 entries,
// kept in "<folder>/history.txt" (a UTF-8 JSON array of texts) and written
// atomically after every change. The application reads the same file to
// clear the history entry by entry, so its place is shared with it.
class History
{
public:
    // Reads the file of the folder; entries saved before are kept in front.
    void setFolder(const std::string &folder);
    void save(const std::string &keyword);
    void erase(const std::string &keyword);
    // The entries as a JSON array.
    std::string json() const;

private:
    void store();  // under m_mutex

    mutable std::mutex m_mutex;
    std::vector<std::string> m_items;
    std::string m_file;
};

} // namespace quarrio
