#pragma once

#include <string>

namespace quarrio {

// One line on standard error, where the application's own log goes:
// "[quarrio] <area> <text>". Never given a cookie, a password or a token.
void logLine(const std::string &area, const std::string &text);

} // namespace quarrio
