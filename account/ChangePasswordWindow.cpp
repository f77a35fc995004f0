#include "account/ChangePasswordWindow.h"

#include "widgets/FirstCutForm.h"

ChangePasswordWindow::ChangePasswordWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("ChangePasswordWindow"));
    setWindowTitle(tr("Change Password"));
    setCaptionText(tr("Change Password"));
    FirstCutForm form(baseMainFrame, 360, 180);
    useFrameSize();
}
