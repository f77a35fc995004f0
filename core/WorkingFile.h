#pragma once

#include <QString>

// A hidden file beside a user's file, in which a new version of it is
// written before it takes the user's file's place: ".songvane-" followed by
// six letters or digits and the user's file's suffix (".songvane-a1B2c3.mp3").
// While it is open it holds an advisory lock (flock), so a working file that
// no running write holds, left behind by a write that was killed, can be
// told from one in use and removed (remove_stale_working_files). The file is
// removed when the object goes, unless keep() was called (it was renamed
// into place). Not shared between threads; any thread.
class WorkingFile
{
public:
    // A working file beside `file` (an absolute path); nothing is made yet.
    explicit WorkingFile(const QString &file);
    ~WorkingFile();

    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    // Creates the file, empty, with the permissions `mode` (the process's
    // umask applies) and locks it. False, with the reason in *error, when
    // it could not be made.
    bool create(int mode, QString *error);

    // Open for reading and writing while created; -1 otherwise.
    int handle() const { return m_fd; }
    QString fileName() const { return m_path; }

    // The file has taken another name: it is no longer removed.
    void keep();

private:
    QString m_beside;
    QString m_path;
    int m_fd = -1;
    bool m_kept = false;
};

// Whether `name` (a file name without its folder) is the name of a working
// file.
bool is_working_file_name(const QString &name);

// Removes the working files in `folder` that no open WorkingFile holds
// (left behind by a write that was killed or crashed); the number removed.
// Only regular files with a working file's name are looked at.
int remove_stale_working_files(const QString &folder);
