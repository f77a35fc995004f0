#include "lyrics/ID3Config.h"

#include "core/Config.h"

#include <QDir>
#include <QFileInfo>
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
    // The choosers start where they are pointed only if the folder is there:
    // a fresh machine may have no music folder, and a folder used last time
    // may be gone. Start in the music folder then, else in the home folder.
    for (const QString &candidate : {dir, QStandardPaths::writableLocation(QStandardPaths::MusicLocation)}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return QDir::homePath();
}

void ID3Config::setLastAddFileDir(QString dir)
{
    Config::Instance()->setConfigKeyValue(kLastFileDir, dir);
}
