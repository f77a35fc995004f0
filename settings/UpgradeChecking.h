#pragma once

#include "widgets/BaseDialog.h"

// The modal check-for-updates dialog. Mode 0 runs a check behind a progress
// bar; any other mode closes itself after 300 ms (a child timer named
// kCloseTimerName).
//
// First cut: mode 0 shows the progress bar at 0; the check and its result
// faces come with the update dialogs. GUI thread.
class UpgradeChecking : public BaseDialog
{
    Q_OBJECT
public:
    explicit UpgradeChecking(int mode, QWidget *parent = nullptr);

    static const char *const kCloseTimerName;
    int mode() const { return m_mode; }

private:
    int m_mode = 0;
};
