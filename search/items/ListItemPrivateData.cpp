/*
 * Reads a search hit's JSON into plain fields and keeps what later happens to that hit. A parse
 * answer is stored as raw text when its call id matches, and isParse() judges that text anew at
 * each call, so no separate flag can disagree with it.
 */
#include "search/items/ListItemPrivateData.h"

#include "core/SystemHelpers.h"
#include "engine/DataManage.h"

#include <QJsonValue>

namespace {

// Media kinds of "bit" that carry download entries.
constexpr int kBitVideo = 2;
constexpr int kBitPicture = 4;

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

ListItemPrivateData::ListItemPrivateData(const QJsonObject &hit, QObject *parent)
    : QObject(parent)
{
    analysisJson(hit);
}

void ListItemPrivateData::analysisJson(const QJsonObject &hit)
{
    isParsed = hit.value(QLatin1String("isParsed")).toBool(false);
    // A hit that is not parsed leaves downloadInfo and downloadUrl as they were, which matters
    // when a record is read a second time.
    if (isParsed) {
        const int kind = hit.value(QLatin1String("bit")).toInt(0);
        // "download_info" of another type (an array, a text) reads as an
        // empty object, and so as no entries.
        const QJsonObject info = hit.value(QLatin1String("download_info")).toObject();
        if (kind == kBitVideo)
            downloadInfo = info.value(QLatin1String("videos")).toArray();
        else if (kind == kBitPicture)
            downloadInfo = info.value(QLatin1String("images")).toArray();
        // Each turn overwrites the last, so entries with urls a and b leave b, and an empty list
        // keeps the earlier value. qAsConst keeps the loop from detaching the shared array.
        for (const QJsonValue &entry : qAsConst(downloadInfo))
            downloadUrl = entry.toObject().value(QLatin1String("url")).toString();
    }
    title = text(hit, "title").simplified();
    thumbnail = text(hit, "thumbnail");
    url = text(hit, "url");
    format = text(hit, "format");
    duration = text(hit, "duration");
    bit = hit.value(QLatin1String("bit")).toInt(0);
    formatNote = text(hit, "formatNote");
    fileSize = text(hit, "fileSize");
    ext = text(hit, "ext");
    isShort = hit.value(QLatin1String("isShort")).toBool(false);
    searchType = text(hit, "searchType");
    playlistTitle = text(hit, "playlistTitle");
    isChecked = hit.value(QLatin1String("isChecked")).toBool(false);
}

void ListItemPrivateData::setChecked(bool checked)
{
    isChecked = checked;
    followsSelectAll = false;
    // Emitted after both fields are set, so directly connected slots read the new state.
    emit sChecked(checked);
}

bool ListItemPrivateData::isParse() const
{
    QJsonObject answer;
    if (parse_json(parseResponse, &answer) != 0)
        return false;
    // A "code" that is missing or no object reads as an empty object, so the comparison fails
    // without a check of its own.
    return answer.value(QLatin1String("code")).toObject().value(QLatin1String("error")).toString()
        == QLatin1String("0000");
}

void ListItemPrivateData::setParse(bool parsed)
{
    if (!parsed)
        parseResponse = QString();
}

void ListItemPrivateData::onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page,
                                            int downloadIdx)
{
    // While call 8 is awaited, a late answer to call 7 is dropped here and cannot replace the
    // newer one.
    if (callbackId != parseCallbackId)
        return;
    // Stored before the signal, whatever httpcode says, so a directly connected listener can
    // already ask isParse().
    parseResponse = response;
    emit sParseUtubedlUrl(callbackId, httpcode, response, page, downloadIdx);
}

void ListItemPrivateData::onUpdateRepeatDownState(QString downloadFormat)
{
    isDownloaded = DataManage::Instance()->isFilesDownloaded(url, downloadFormat);
}
