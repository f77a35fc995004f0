#include "core/InitSkin.h"

#include "core/NulTerminatedText.h"
#include "core/SouceInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject jsInfo;
QJsonObject colorInfo;
QJsonObject urlInfo;

namespace {

// Replaces `table` only when the text is a JSON object.
bool parseObject(const QString &text, QJsonObject *table)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *table = document.object();
    return true;
}

} // namespace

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
        if (!readBrandText(path, &text) || !parseObject(text, file.table))
            return false;
    }
    // The search tabs are optional: without them start-up goes on.
    SouceInfo::instance()->parse(configFolder);
    return true;
}
