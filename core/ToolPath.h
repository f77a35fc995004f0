#pragma once

#include <QString>

// Where the executables the application runs ("ffmpeg", "fpcalc") are found.
// They ship beside the application's own executable (the build links them
// into its output folder); a system that lacks them there may still have them
// on PATH. Safe to call from any thread.

// The executable's path: beside the application first, then on PATH; empty
// when neither has it (or when a test override names it so).
QString tool_path(const QString &name);

// Test seam: tool_path(name) returns `path` as it is, found or not, until an
// empty path clears the override.
void set_tool_path_override(const QString &name, const QString &path);
