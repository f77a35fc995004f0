/*
 * Turns a task's state bits into request codes and a status line, counts re-downloads per key, and
 * clears partial files out of a folder. State values are bit sets, so one value can match several
 * tests and the order of the tests decides the result. Nothing is remembered between calls here:
 * countRedownload() works on the caller's map. clearDownloadingDir() checks its paths first and
 * then hands the resolved folder to the recursive clearFolder(), which deletes without checking
 * again.
 */
#include "downloads/DownloadingRules.h"

#include "data/LibraryItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DownloadingRules {

// Merging is tested first, so a state with both the merging and the converting bit gives 512.
int pauseRequestFor(int progressState)
{
    if (progressState & PROGRESS_MERGING)
        return 512;
    if (progressState & PROGRESS_CONVERTING)
        return 256;
    return PROGRESS_PAUSED;
}

// Entry i of the result belongs to entry i of the input, and the result is shorter when the walk
// stops early. Paused, convert-paused, converting, paused gives {1, 16}: the third ends the loop
// before a code is appended for it.
QVector<int> startAllRequests(const QVector<int> &progressStates)
{
    QVector<int> codes;
    for (const int state : progressStates) {
        int code = PROGRESS_DOWNLOADING;
        if (state & PROGRESS_CONVERT_PAUSED)
            code = 16;
        else if (state & PROGRESS_CONVERTING)
            break;
        if (state & PROGRESS_MERGE_PAUSED)
            code = 32;
        else if (state & PROGRESS_MERGING)
            break;
        codes.append(code);
    }
    return codes;
}

QString redownloadKey(const QString &sourceUrl, const QString &format, int specQuality)
{
    return QStringLiteral("%1_%2_%3").arg(sourceUrl, format).arg(specQuality);
}

bool countRedownload(std::map<QString, int> &counter, const QString &key)
{
    auto it = counter.find(key);
    if (it == counter.end()) {
        counter.emplace(key, 1);
        return true;
    }
    // The stored value is the number of re-downloads granted: calls one to four leave 1, 2, 3 and
    // 4, and the fifth sets 0. The next call raises 0 to 1, the same start as for a new key.
    if (it->second < 4) {
        ++it->second;
        return true;
    }
    it->second = 0;
    return false;
}

StatusLine statusLineFor(int progressState)
{
    if (progressState & PROGRESS_WAITING)
        return StatusLine::Waiting;
    if (progressState & PROGRESS_CONVERTING)
        return StatusLine::Converting;
    if (progressState & PROGRESS_MERGING)
        return StatusLine::Merging;
    if (progressState & PROGRESS_PAUSED)
        return StatusLine::Paused;
    if (progressState & PROGRESS_STOPPED)
        return StatusLine::Stopped;
    if (progressState & PROGRESS_FAILED)
        return StatusLine::Failed;
    return StatusLine::Hidden;
}

// Translated by the downloading list, in its own context.
const char *statusLineText(StatusLine line)
{
    switch (line) {
    case StatusLine::Waiting:
        return QT_TRANSLATE_NOOP("DownloadingWd", "Waiting in queue");
    case StatusLine::Converting:
        return QT_TRANSLATE_NOOP("DownloadingWd", "Converting music ...");
    case StatusLine::Merging:
        return QT_TRANSLATE_NOOP("DownloadingWd", "Merging video ...");
    case StatusLine::Paused:
        return QT_TRANSLATE_NOOP("DownloadingWd", "Paused");
    case StatusLine::Stopped:
        return QT_TRANSLATE_NOOP("DownloadingWd", "Stop");
    case StatusLine::Hidden:
    case StatusLine::Failed:
        break;
    }
    return "";
}

namespace {

bool keptSuffix(const QString &suffix)
{
    return suffix == QLatin1String("png") || suffix == QLatin1String("json")
        || suffix == QLatin1String("zip");
}

// `folder` is a real folder (no link) inside the checked root.
void clearFolder(const QString &folder)
{
    QDir dir(folder);
    // Without Hidden and System, hidden files and dangling links would be missed and keep rmdir()
    // below from succeeding.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // A link is an entry of this folder, whatever it points at: only
        // the link itself may go.
        if (entry.isSymLink()) {
            if (!keptSuffix(entry.suffix()))
                QFile::remove(entry.absoluteFilePath());
            continue;
        }
        if (entry.isDir()) {
            clearFolder(entry.absoluteFilePath());
            continue;
        }
        if (!keptSuffix(entry.suffix()))
            QFile::remove(entry.absoluteFilePath());
    }
    // Succeeds only when nothing is left.
    QDir().rmdir(folder);
}

} // namespace

bool clearDownloadingDir(const QString &folder, const QString &root)
{
    if (folder.trimmed().isEmpty() || root.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir() || info.isSymLink())
        return false;
    const QString canonicalFolder = info.canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalRoot.isEmpty())
        return false;
    // The added slash makes this a test of whole path parts: with root /a/dl, /a/dl/x passes,
    // while /a/dl2 and /a/dl itself are refused.
    if (!canonicalFolder.startsWith(canonicalRoot + QLatin1Char('/')))
        return false;
    clearFolder(canonicalFolder);
    return true;
}

} // namespace DownloadingRules
