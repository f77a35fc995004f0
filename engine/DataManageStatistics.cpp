// Download statistics of batches and the playlist header of new tasks.
#include "engine/DataManage.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/Formatting.h"
#include "core/LinkHelpers.h"
#include "core/QReplyTimeout.h"
#include "core/SystemHelpers.h"
#include "lyrics/LRCUrlConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const char *const kBatchDownloadRecordPath = "/batchDownloadRecord";

bool hasOwnFolder(const QString &searchType)
{
    return searchType == QLatin1String("playlist") || is_channel(searchType)
        || searchType == QLatin1String("tiktok_tag") || is_account(searchType);
}

} // namespace

void DataManage::getBatchDownloadRecordData(QStringList qualities)
{
    // The batch worker calls this; the record is built and sent in the
    // network manager's thread, where the configuration is read too.
    QMetaObject::invokeMethod(
        this,
        [this, qualities] {
            const QString product = LRCUrlConfig::Instance()->argProductName();
            const QString system = QString::fromLatin1(QUrl::toPercentEncoding(os_version()));
            const QString application = AppInfo::Instance()->appVersion();
            QJsonArray records;
            for (const QString &quality : qualities) {
                records.append(QJsonObject{{QStringLiteral("quality"), quality},
                                           {QStringLiteral("product"), product},
                                           {QStringLiteral("system"), system},
                                           {QStringLiteral("application"), application}});
            }
            const QUrl url(Endpoints::origin(Endpoints::Statistics)
                           + QLatin1String(kBatchDownloadRecordPath));
            if (url.isValid())
                postStatistics(url, QJsonDocument(QJsonObject{{QStringLiteral("records"), records}})
                                        .toJson(QJsonDocument::Indented));
        },
        Qt::AutoConnection);
}

void DataManage::postStatistics(const QUrl &url, const QByteArray &body)
{
    m_statisticsNetwork.clearAccessCache();
    m_statisticsNetwork.clearConnectionCache();
    QNetworkRequest request(url);
    // The type Qt sends for a body without one; said here so it does not warn.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_statisticsNetwork.post(request, body);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // A server that never answers must not hold the request and its
    // connection for the rest of the run.
    new QReplyTimeout(reply, m_statisticsTimeoutMs);
}

QString DataManage::createPlaylistSaveDir(QJsonObject item, QString saveFolder)
{
    Q_UNUSED(saveFolder)
    const QString searchType = item.value(QStringLiteral("searchType")).toString();
    if (!hasOwnFolder(searchType))
        return QString();
    const QString title = format_path_name_string(
        item.value(QStringLiteral("playlistTitle")).toString().simplified());
    const QJsonObject header{{QStringLiteral("playlistTitle"), title},
                             {QStringLiteral("searchType"), searchType}};
    return QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Indented));
}
