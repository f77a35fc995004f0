/*
 * Runs through the close questions in order and returns at the first answer that settles the
 * matter. The two flags belong to the caller and carry state from one close to the next.
 * showDownloadingTips() reports through downloadAsked whether downloads were running, which
 * decide() uses to skip the reminder.
 */
#include "mainwindow/CloseDecision.h"

namespace {
// The workspace's guard answers.
const int kGuardCloseNow = 1;
const int kGuardKeepOpen = 2;
} // namespace

bool CloseDecision::showDownloadingTips(bool force, const Answers &answers, bool &downloadAsked)
{
    if (!force && downloadAsked)
        return true;
    if (!answers.isFilesDownloading()) {
        downloadAsked = false;
        return true;
    }
    downloadAsked = true;
    return answers.confirmDownloadsQuit();
}

CloseDecision::Outcome CloseDecision::decide(const Answers &answers, bool &downloadAsked, bool &trayExit)
{
    for (const auto &guard : {answers.closeByUnsave, answers.closeByMatching}) {
        const int answer = guard();
        if (answer == kGuardCloseNow)
            return Quit;
        if (answer == kGuardKeepOpen)
            return KeepOpen;
    }

    // A batch download has its own question, and the answer settles it.
    if (answers.isBatchDownload()) {
        if (!answers.confirmBatchQuit())
            return KeepOpen;
        answers.stopBatch();
        return Quit;
    }

    bool tray = answers.trayWhenClose();
    if (!answers.hideCloseTip()) {
        if (!showDownloadingTips(true, answers, downloadAsked)) {
            trayExit = false;
            return KeepOpen;
        }
        // Still set here only if files are downloading and quitting was confirmed.
        if (downloadAsked)
            return Quit;
        answers.showWindow();
        if (trayExit)
            return Quit;
        const int reminder = answers.closeReminder();
        if (reminder < 0)
            return KeepOpen;
        tray = reminder == 1;
        // Checked again because the flag is the caller's and may have changed while the reminder
        // was open.
        if (trayExit)
            return Quit;
    }
    return !trayExit && tray ? MinimiseToTray : Quit;
}
