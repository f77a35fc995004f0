#include "settings/UpgradeChecking.h"

#include "widgets/FirstCutForm.h"
#include "widgets/OwnedSingleShot.h"

#include <QProgressBar>

UpgradeChecking::UpgradeChecking(int mode, QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("UpgradeChecking"));
    setWindowTitle(tr("Check for Updates"));
    setCaptionText(tr("Check for Updates"));
    m_mode = mode;
    FirstCutForm form(baseMainFrame, 360, 140);
    auto *progress = new QProgressBar(baseMainFrame);
    progress->setObjectName(QStringLiteral("progressBar"));
    progress->setRange(0, 100);
    progress->setValue(0);
    form.addWidget(progress);
    if (mode != 0)
        startOwnedSingleShot(this, QLatin1String(kCloseTimerName), 300, [this] { reject(); });
    useFrameSize();
}

const char *const UpgradeChecking::kCloseTimerName = "upgradeCheckingCloseTimer";
