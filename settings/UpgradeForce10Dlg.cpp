#include "settings/UpgradeForce10Dlg.h"

#include "widgets/FirstCutForm.h"

#include <QLabel>

UpgradeForce10Dlg::UpgradeForce10Dlg(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("UpgradeForce10Dlg"));
    setWindowTitle(tr("Update Required"));
    setCaptionText(tr("Update Required"));
    FirstCutForm form(baseMainFrame, 420, 260);
    m_remarkLabel = form.addLabel(QStringLiteral("remarkLabel"), QString());
    useFrameSize();
}

void UpgradeForce10Dlg::setVersion(const QString &version)
{
    m_version = version;
}

void UpgradeForce10Dlg::setRemark(const QString &remark)
{
    m_remarkLabel->setText(remark);
}

QString UpgradeForce10Dlg::remark() const
{
    return m_remarkLabel->text();
}
