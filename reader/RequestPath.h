#pragma once

#include "core/ReaderMessage.h"

#include <string>

namespace reader {

// The file a request names (its "path": the name's bytes). False for a name
// holding a zero byte: the system would read it cut short there, as another
// file's name. Every handler that opens the file a request names takes the
// name from here.
inline bool requestPath(const Message &request, std::string *path)
{
    *path = request.get("path");
    return path->find('\0') == std::string::npos;
}

} // namespace reader
