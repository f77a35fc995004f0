#pragma once

#include <QMap>
#include <QString>
#include <QVector>

#include <map>

// The arithmetic of the downloading list, kept apart from its widgets so it
// can be checked on its own: the window of rows over the ordered tasks, the
// request codes of the bulk actions, the HTTP 403 re-download counter, the
// status line of a task and the clean-up of the temporary downloading
// folder. Pure functions except clearDownloadingDir; any thread.
namespace DownloadingRules {

// Row ids are positive; this stands for "no task".
constexpr int kNoTask = -1;

// The task just outside a window of rows over `tasks` (ordered by row id).
// With no rows (`edgeId` kNoTask) the first task, whatever the direction;
// otherwise the task after the bottom row (`forward`) or before the top row,
// kNoTask at either end of the map or when the edge row has no task.
template <typename T>
int neighbourTask(const QMap<int, T> &tasks, int edgeId, bool forward)
{
    if (tasks.isEmpty())
        return kNoTask;
    if (edgeId == kNoTask)
        return tasks.firstKey();
    auto it = tasks.constFind(edgeId);
    if (it == tasks.constEnd())
        return kNoTask;
    if (forward) {
        ++it;
        return it == tasks.constEnd() ? kNoTask : it.key();
    }
    if (it == tasks.constBegin())
        return kNoTask;
    --it;
    return it.key();
}

// Pause All: 512 for a merging task, 256 for a converting one, else 2.
int pauseRequestFor(int progressState);

// Start All over the states of the tasks in display order: the request code
// of each task (16 a paused conversion, 32 a paused merge, both bits 32,
// else 1) up to, not including, the first task whose conversion or merge is
// running, where the walk stops.
QVector<int> startAllRequests(const QVector<int> &progressStates);

// The key of the re-download counter: source URL, format and chosen quality.
QString redownloadKey(const QString &sourceUrl, const QString &format, int specQuality);

// One HTTP 403 for `key`: true (re-download) for the first four in a row,
// false for the fifth, after which the count starts again.
bool countRedownload(std::map<QString, int> &counter, const QString &key);

// The status line of a task by its state bits, the first match deciding.
enum class StatusLine { Hidden, Waiting, Converting, Merging, Paused, Stopped, Failed };
StatusLine statusLineFor(int progressState);
// The untranslated text of a fixed status line; empty for Hidden and Failed.
const char *statusLineText(StatusLine line);

// Removes the partial files of unfinished downloads below `folder`: every
// file except those whose suffix is exactly "png", "json" or "zip"; folders
// left empty go, the folder itself included. Symbolic links are never
// followed (a link is removed like a file). Refuses (returns false, touches
// nothing) an empty path, a missing folder, and a folder that is not
// strictly inside `root` once both are resolved. Entries that cannot be
// removed are left without a message.
bool clearDownloadingDir(const QString &folder, const QString &root);

} // namespace DownloadingRules
