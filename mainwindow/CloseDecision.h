#pragma once

#include <functional>

// What closing the main window comes to, decided from the answers of the
// questions it puts, in their fixed order: the lyrics workspace's unsaved
// edits, its running match, a running batch download, running downloads,
// and the close reminder (tray or quit). A question is asked only when the
// sequence reaches it, so a test can answer each one without a window.
// GUI thread.
class CloseDecision
{
public:
    enum Outcome {
        KeepOpen,        // the close is refused; the window stays as it was
        MinimiseToTray,  // the window goes to the tray; the application runs on
        Quit,            // the window closes and the application ends
    };

    // The sources of every answer; each is called at most once per close.
    struct Answers
    {
        // The workspace's guards: 0 ask on, 1 close now, 2 keep the window.
        std::function<int()> closeByUnsave;
        std::function<int()> closeByMatching;
        // A batch download runs; the question about it ("Yes" is true); what
        // "Yes" does before the application ends.
        std::function<bool()> isBatchDownload;
        std::function<bool()> confirmBatchQuit;
        std::function<void()> stopBatch;
        // "settings_use_system_tray_when_close" and
        // "settings_hide_close_tip_dialog" are "1".
        std::function<bool()> trayWhenClose;
        std::function<bool()> hideCloseTip;
        // Files are being downloaded; the downloads question ("Yes" is true).
        std::function<bool()> isFilesDownloading;
        std::function<bool()> confirmDownloadsQuit;
        // Brings a window back that may be hidden in the tray.
        std::function<void()> showWindow;
        // The close reminder: -1 closed without OK, 1 tray chosen, 0 quit.
        std::function<int()> closeReminder;
    };

    // The decision. `downloadAsked` is set when the downloads question was
    // put because files were downloading, cleared when none were;
    // `trayExit` ("Exit" was chosen in the tray menu) is cleared when the
    // downloads question is declined.
    static Outcome decide(const Answers &answers, bool &downloadAsked, bool &trayExit);

    // The downloads question: true means closing goes on. Without `force` a
    // question already put counts as answered "Yes".
    static bool showDownloadingTips(bool force, const Answers &answers, bool &downloadAsked);
};
