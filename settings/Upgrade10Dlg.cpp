#include "settings/Upgrade10Dlg.h"

#include "widgets/FirstCutForm.h"

#include <QLabel>

Upgrade10Dlg::Upgrade10Dlg(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("Upgrade10Dlg"));
    setWindowTitle(tr("Update Available"));
    setCaptionText(tr("Update Available"));
    FirstCutForm form(baseMainFrame, 420, 260);
    m_versionLabel = form.addLabel(QStringLiteral("versionLabel"), QString());
    m_remarkLabel = form.addLabel(QStringLiteral("remarkLabel"), QString());
    useFrameSize();
}

void Upgrade10Dlg::setVersion(const QString &version)
{
    m_versionLabel->setText(version);
}

void Upgrade10Dlg::setRemark(const QString &remark)
{
    m_remarkLabel->setText(remark);
}

QString Upgrade10Dlg::version() const
{
    return m_versionLabel->text();
}

QString Upgrade10Dlg::remark() const
{
    return m_remarkLabel->text();
}
