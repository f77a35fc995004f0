#include "settings/UpgradeProgress10Dlg.h"

#include "settings/Upgrade.h"
#include "widgets/FirstCutForm.h"

#include <QProgressBar>

namespace {
UpgradeProgress10Dlg *s_instance = nullptr;
} // namespace

UpgradeProgress10Dlg::UpgradeProgress10Dlg(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("UpgradeProgress10Dlg"));
    setWindowTitle(tr("Downloading Update"));
    setCaptionText(tr("Downloading Update"));
    s_instance = this;
    // Holds the upgrading flag for as long as it lives.
    Upgrade::setIsUpgrading(true);
    FirstCutForm form(baseMainFrame, 360, 140);
    auto *progress = new QProgressBar(baseMainFrame);
    progress->setObjectName(QStringLiteral("progressBar"));
    progress->setRange(0, 100);
    form.addWidget(progress);
    useFrameSize();
}

UpgradeProgress10Dlg::~UpgradeProgress10Dlg()
{
    Upgrade::setIsUpgrading(false);
    if (s_instance == this)
        s_instance = nullptr;
}

UpgradeProgress10Dlg *UpgradeProgress10Dlg::Instance()
{
    return s_instance;
}

void UpgradeProgress10Dlg::goToFront()
{
    show();
    showNormal();
    raise();
    activateWindow();
}
