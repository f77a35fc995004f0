#pragma once

#include "core/AdItem.h"
#include "core/CappedNetworkAccessManager.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

// The promotional items of the views, one per placement key ("Home",
// "Downloaded", "Downloading", "Music", "Video", "SearchResultList",
// "LeftBar", "Exit").
//
// The data is the "data" array of the backend's advertisement answer; a copy
// is kept in the configuration ("ad_data") and read when the service is
// created. Each array element becomes one AdItem; its picture is downloaded
// through the download engine into the thumbnail cache, and the item becomes
// ready for the views once the picture is there (at once for items that need
// none). sAdInfoUpdate() says that an item became ready; views then call
// getAdByType() with their key.
//
// GUI thread only: created, used and deleted there; the download engine's
// signals arrive queued.
//
// The download engine and the product's client configuration live above
// this folder; start-up hands the service what it needs of them (setHooks).
class Ad : public QObject
{
    Q_OBJECT
public:
    // What the service uses of the layers above it. A member left empty
    // reads as "not there": no picture downloads (logged once per service),
    // empty product arguments.
    struct Hooks
    {
        // Connects the download engine's reports (sDownloadBegin,
        // sDownloadOperateState, sDownloadDone) to the new service's slots
        // of the same names, queued; false when there is no engine.
        std::function<bool(Ad *service)> connectDownloadReports;
        // Starts the download of a picture into path and returns the
        // engine's call id; nothing when there is no engine.
        std::function<std::optional<int>(const QString &url, const QString &path)> downloadFile;
        // The client configuration's product and platform names.
        std::function<QString()> productName;
        std::function<QString()> platformName;
    };
    // Set at start-up, before the first Instance(); a service made earlier
    // keeps the connections it has.
    static void setHooks(const Hooks &hooks);

    // Created on the first call, without parent.
    static Ad *Instance();
    // Deletes the service if there is one. Items the views still hold live
    // on; picture downloads already running are not cancelled (their signals
    // are ignored).
    static void KillInstance();

    // The ready item of the key, or an empty pointer.
    std::shared_ptr<AdItem> getAdByType(QString type);

    // Asks the backend for the advertisement data. A request that has not
    // finished after 10000 ms is aborted and counts as failed. Failures are
    // retried every 3000 ms; an answer whose result code is not "00000" and an
    // unusable address end the attempts.
    void getHttpAdData();
    // The brand's advertisement address.
    static QString adUrl();
    // "product=<product name>&platform=<platform name>", values as they are.
    static QString adUrlData();

    // Turns the array into items and publishes them. False when an element
    // lacks a member or has one of the wrong type; the elements before it are
    // kept as items but nothing is published.
    bool useAdData(QJsonArray array);
    // Finds or downloads the item's picture.
    void downloadPicture(std::shared_ptr<AdItem> item);
    // Arranges the next getHttpAdData() after the retry delay.
    void handleError();

    // Set by the search page with each result (true: keyword search, false:
    // link search); read by the search result rows. Not used here.
    bool isSearchKeyword = true;

    // A failed picture download is started again at most this many times.
    static constexpr int kMaxPictureRestarts = 3;

    // Test seams for the retry delay (3000 ms).
    void setRetryDelayMs(int ms) { m_retryTimer.setInterval(ms); }
    bool isRetryPending() const { return m_retryTimer.isActive(); }
    // Test seam for the request's time limit (10000 ms).
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }

signals:
    void sAdInfoUpdate();

public slots:
    // The backend's answer.
    void onNetworkAdFinished(QNetworkReply *reply);
    // The download engine's signals about picture downloads; signals of
    // other downloads are ignored.
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onSDownloadOperateState(int callbackId, int operatecode);
    void onDownloadDone(int callbackId, int threadIdx);

private:
    Ad();
    ~Ad() override;

    void publish(const QString &type, const std::shared_ptr<AdItem> &item);
    // Starts the picture of a failed download again, within the limit.
    void restartPicture(int callbackId);

    CappedNetworkAccessManager m_manager{this};
    QTimer m_retryTimer;
    int m_requestTimeoutMs = 10000;
    // The items of the last parsed array, by key (text order).
    QMap<QString, std::shared_ptr<AdItem>> m_allItems;
    // Items whose picture download runs, by call id.
    QMap<int, std::shared_ptr<AdItem>> m_inFlight;
    // Items the views may show, by key.
    QMap<QString, std::shared_ptr<AdItem>> m_ready;
    // Restarts already made for the picture download of a call id.
    QHash<int, int> m_restarts;
    QMutex m_mutex;

    static Ad *s_instance;
    static Hooks s_hooks;
};
