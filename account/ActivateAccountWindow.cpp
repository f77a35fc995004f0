#include "account/ActivateAccountWindow.h"

#include "widgets/FirstCutForm.h"

ActivateAccountWindow::ActivateAccountWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("ActivateAccountWindow"));
    setWindowTitle(tr("Activate Your Account"));
    setCaptionText(tr("Activate Your Account"));
    FirstCutForm form(baseMainFrame, 360, 180);
    useFrameSize();
}
