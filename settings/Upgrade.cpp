#include "settings/Upgrade.h"

#include "core/AppInfo.h"
#include "settings/UpgradeProgress10Dlg.h"

Upgrade *Upgrade::Instance()
{
    static Upgrade *instance = new Upgrade;
    return instance;
}

Upgrade::Upgrade(QObject *parent)
    : QObject(parent)
{
}

void Upgrade::checkUpdate(bool show)
{
    ++m_checkCount;
    m_bShowDialog = show;
}

bool Upgrade::isUpgrading()
{
    return UpgradeProgress10Dlg::Instance() != nullptr;
}

void Upgrade::setIsDisableUpdate(bool disable)
{
    m_bDisableUpdate = disable;
}

QString Upgrade::getVersion() const
{
    return AppInfo::Instance()->appVersion();
}
