#include "lyrics/ID3Config.h"

#include "core/Config.h"

#include <QStandardPaths>

namespace {
const QString kLastFileDir = QStringLiteral("lastFileDir");
}

ID3Config *ID3Config::instance()
{
    static ID3Config *instance = nullptr;
    if (!instance)
        instance = new ID3Config;
    return instance;
}

QString ID3Config::lastAddFileDir()
{
    QString dir = Config::Instance()->getConfigValue(kLastFileDir);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        Config::Instance()->setConfigKeyValue(kLastFileDir, dir);
    }
    return dir;
}

void ID3Config::setLastAddFileDir(QString dir)
{
    Config::Instance()->setConfigKeyValue(kLastFileDir, dir);
}
