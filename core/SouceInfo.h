#pragma once

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

// The search tabs of the brand, per site number (the search controller's site
// types): keyword-search tabs, link-result tabs and channel tabs. Loaded once
// from "config/source_<brand>.json" during InitSkin(); every answer is a list
// of (key, label) pairs in file order, empty when the site or the member is
// missing.
class SouceInfo
{
public:
    static SouceInfo *instance();

    // Loads the compiled-in source resource. A resource that does not open
    // leaves the list as it was; one that is not a JSON array empties it.
    void parse();
    // The same from another folder holding "source_<brand>.json".
    void parse(const QString &configFolder);

    // Writes the key of the tab marked "isCheck" (whatever its value; the last
    // marked tab wins) into checkedKey, which keeps its value when no tab is
    // marked or the site has no entry.
    QList<QPair<QString, QString>> getKeywordSearchMap(int siteType, QString &checkedKey) const;
    QList<QPair<QString, QString>> getUrlSearchMap(int siteType) const;
    // The "channel" tabs of site 1.
    QList<QPair<QString, QString>> getYoutobeChannelMap() const;

private:
    SouceInfo() = default;

    QList<QPair<QString, QString>> tabs(int siteType, const QString &member, QString *checkedKey) const;

    QJsonArray m_sources;
};
