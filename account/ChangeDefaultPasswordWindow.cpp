#include "account/ChangeDefaultPasswordWindow.h"

#include "widgets/FirstCutForm.h"

ChangeDefaultPasswordWindow::ChangeDefaultPasswordWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("ChangeDefaultPasswordWindow"));
    setWindowTitle(tr("Change Default Password"));
    setCaptionText(tr("Change Default Password"));
    FirstCutForm form(baseMainFrame, 360, 180);
    useFrameSize();
}
