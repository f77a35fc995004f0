#pragma once

#include <string>

namespace quarrio {

// File helpers of the library (POSIX).
class Files
{
public:
    // Creates the folder and its parents; true when it exists afterwards.
    static bool makeDirs(const std::string &dir);
    // Folder part of a path ("" for a bare name), without the final "/".
    static std::string dirName(const std::string &path);
    // Last path element.
    static std::string fileName(const std::string &path);
    // Path without the suffix of its last element ("/a/b.mp4" -> "/a/b").
    static std::string withoutSuffix(const std::string &path);
    // Suffix of the last element in lower case, without the dot.
    static std::string suffix(const std::string &path);
    static bool endsWithNoCase(const std::string &text, const std::string &tail);
    static std::string toLower(std::string text);

    // Size in bytes, -1 when the file does not exist.
    static long long size(const std::string &path);
    static bool exists(const std::string &path);
    static bool readAll(const std::string &path, std::string *out, long long limit = 64 << 20);
    static void remove(const std::string &path);
    // Renames, replacing the destination.
    static bool rename(const std::string &from, const std::string &to);
    // Renames only while nothing is at `to`: false, with `from` left where
    // it is, when the name is taken (or the rename failed).
    static bool renameNoReplace(const std::string &from, const std::string &to);

    // Writes through a temporary file in the same folder that is renamed
    // over the path, so the file is either old or new. With `sync` the data
    // reach the disk before the rename. An existing file keeps its
    // permissions; without `replace` it is kept and the write fails.
    static bool writeAtomically(const std::string &path, const std::string &content, bool sync = true,
                                bool replace = true);

    // Gives `to` the permission bits of `from` when `from` exists.
    static void copyPermissions(const std::string &from, const std::string &to);

    // The folder the library file was loaded from.
    static std::string libraryDir();
};

} // namespace quarrio
