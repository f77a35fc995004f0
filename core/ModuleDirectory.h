#pragma once

#include <string>

// The folder of the executable or shared library that holds `code` (the
// address of one of its functions), its links resolved: where the
// programs shipped beside it are found, for the application (its
// executable's folder) and for the download library (the library's
// folder) alike. Empty when it cannot be told. Plain C++ (POSIX), so that
// the download library shares it. Any thread.
std::string moduleDirectory(const void *code);
