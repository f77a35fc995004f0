/*
 * Keeps the brand's source list as a JSON array and walks it anew for each query. The public
 * getters differ only in the member name and site number they pass to tabs(), which does the
 * lookup. Until a parse() has succeeded the array is empty, and so is each answer.
 */
#include "core/SouceInfo.h"

#include "core/InitSkin.h"
#include "core/cjson.h"

#include <QJsonObject>

SouceInfo *SouceInfo::instance()
{
    static SouceInfo info;
    return &info;
}

void SouceInfo::parse()
{
    parse(brandConfigFolder());
}

void SouceInfo::parse(const QString &configFolder)
{
    QString text;
    if (!readBrandText(QStringLiteral("%1/source_%2.json").arg(configFolder, brandKey()), &text))
        return;
    m_sources = cjson::string_to_arry(text);
}

QList<QPair<QString, QString>> SouceInfo::getKeywordSearchMap(int siteType, QString &checkedKey) const
{
    return tabs(siteType, QStringLiteral("keywordSerch"), &checkedKey);
}

QList<QPair<QString, QString>> SouceInfo::getUrlSearchMap(int siteType) const
{
    return tabs(siteType, QStringLiteral("urlSearch"), nullptr);
}

QList<QPair<QString, QString>> SouceInfo::getYoutobeChannelMap() const
{
    return tabs(1, QStringLiteral("channel"), nullptr);
}

// `checkedKey` may be null, for the tab lists that have no preselected tab.
QList<QPair<QString, QString>> SouceInfo::tabs(int siteType, const QString &member, QString *checkedKey) const
{
    QList<QPair<QString, QString>> result;
    for (const QJsonValue &source : m_sources) {
        // Only the first entry of a site counts; anything but an object is
        // no entry at all (it would otherwise pass for site 0).
        if (!source.isObject())
            continue;
        const QJsonObject site = source.toObject();
        // toInt() gives 0 for a missing or non-numeric member, so an object without a site number
        // does count as site 0.
        if (site.value(QLatin1String("searchSiteType")).toInt() != siteType)
            continue;
        const QJsonArray list = site.value(member).toArray();
        // An element that is no object still adds a pair, with an empty key and label.
        for (const QJsonValue &value : list) {
            const QJsonObject tab = value.toObject();
            const QString key = tab.value(QLatin1String("key")).toString();
            result.append(qMakePair(key, tab.value(QLatin1String("name")).toString()));
            if (checkedKey && tab.contains(QLatin1String("isCheck")))
                *checkedKey = key;
        }
        break;
    }
    return result;
}
