/*
 * Fills the global brand tables from files named after a kind and the brand key, such as
 * ":/config/info_songvane.json". InitSkin reads info, colour and URL in that order and returns at
 * the first failure, so SouceInfo gets the folder only once all three are filled.
 */
#include "core/InitSkin.h"

#include "core/NulTerminatedText.h"
#include "core/SouceInfo.h"
#include "core/SystemHelpers.h"

#include <QFile>

QJsonObject jsInfo;
QJsonObject colorInfo;
QJsonObject urlInfo;

QString brandKey()
{
    return QStringLiteral("songvane");
}

QString brandConfigFolder()
{
    return QStringLiteral(":/config");
}

bool readBrandText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = utf8UpToNul(file.readAll());
    return true;
}

bool InitSkin()
{
    return InitSkin(brandConfigFolder());
}

bool InitSkin(const QString &configFolder)
{
    // Pairs each file's kind with the global it fills; the row order decides which tables stay
    // filled after a failure.
    const struct {
        const char *kind;
        QJsonObject *table;
    } files[] = {
        {"info", &jsInfo},
        {"color", &colorInfo},
        {"url", &urlInfo},
    };
    for (const auto &file : files) {
        const QString path = QStringLiteral("%1/%2_%3.json")
                                 .arg(configFolder, QLatin1String(file.kind), brandKey());
        QString text;
        // The table is replaced only by a JSON object.
        if (!readBrandText(path, &text) || parse_json(text, file.table) != 0)
            return false;
    }
    // The search tabs are optional: without them start-up goes on.
    SouceInfo::instance()->parse(configFolder);
    return true;
}
