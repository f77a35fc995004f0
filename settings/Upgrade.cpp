#include "settings/Upgrade.h"

Upgrade *Upgrade::Instance()
{
    static Upgrade *instance = new Upgrade;
    return instance;
}

Upgrade::Upgrade(QObject *parent)
    : QObject(parent)
{
}

void Upgrade::setIsDisableUpdate(bool disable)
{
    m_bDisableUpdate = disable;
}
