#include "core/Ad.h"

#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <climits>
#include <cmath>

Ad *Ad::s_instance = nullptr;

namespace {

const QString kExitKey = QStringLiteral("Exit");

// A JSON number cut to an int; out-of-range values are clamped.
int truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// A size in pixels: "match-parent" and anything that is not a decimal
// integer give 0.
int pixels(const QString &text)
{
    if (text == QLatin1String("match-parent"))
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int positionOf(const QString &direction)
{
    if (direction == QLatin1String("LeftTop"))
        return AdItem::LeftTop;
    if (direction == QLatin1String("LeftBottom"))
        return AdItem::LeftBottom;
    if (direction == QLatin1String("RightTop"))
        return AdItem::RightTop;
    if (direction == QLatin1String("RightBottom"))
        return AdItem::RightBottom;
    return AdItem::UnknownPosition;
}

int clickTypeOf(const QString &clickType)
{
    if (clickType == QLatin1String("explorer"))
        return AdItem::Explorer;
    if (clickType == QLatin1String("browse"))
        return AdItem::Browse;
    if (clickType == QLatin1String("boxdialog"))
        return AdItem::BoxDialog;
    return AdItem::UnknownClick;
}

// One element of the advertisement array as an item; null when a member is
// missing or of the wrong type.
std::shared_ptr<AdItem> parseElement(const QJsonValue &element)
{
    const QJsonObject object = element.toObject();
    const QJsonValue broadcasts = object.value(QLatin1String("Broadcasts"));
    const QJsonValue rectValue = object.value(QLatin1String("BroadcastRect"));
    if (!broadcasts.isArray() || !rectValue.isObject())
        return nullptr;
    const QJsonArray list = broadcasts.toArray();
    if (list.isEmpty() || !list.first().isObject())
        return nullptr;

    const QJsonObject broadcast = list.first().toObject();
    const QJsonValue picture = broadcast.value(QLatin1String("Picture"));
    const QJsonValue text = broadcast.value(QLatin1String("Text"));
    const QJsonValue behaviorValue = broadcast.value(QLatin1String("Behavior"));
    if (!picture.isString() || !text.isString() || !behaviorValue.isObject())
        return nullptr;
    const QJsonObject behavior = behaviorValue.toObject();
    const QJsonValue clickType = behavior.value(QLatin1String("ClickType"));
    const QJsonValue clickUrl = behavior.value(QLatin1String("Url"));
    if (!clickType.isString() || !clickUrl.isString())
        return nullptr;

    const QJsonObject rect = rectValue.toObject();
    const QJsonValue bar = rect.value(QLatin1String("Bar"));
    const QJsonValue width = rect.value(QLatin1String("Width"));
    const QJsonValue height = rect.value(QLatin1String("Height"));
    const QJsonValue posValue = rect.value(QLatin1String("Pos"));
    if (!bar.isString() || !width.isString() || !height.isString() || !posValue.isObject())
        return nullptr;
    const QJsonObject pos = posValue.toObject();
    const QJsonValue direction = pos.value(QLatin1String("Direction"));
    const QJsonValue pointValue = pos.value(QLatin1String("Point"));
    if (!direction.isString() || !pointValue.isObject())
        return nullptr;
    const QJsonObject point = pointValue.toObject();
    const QJsonValue x = point.value(QLatin1String("X"));
    const QJsonValue y = point.value(QLatin1String("Y"));
    if (!x.isDouble() || !y.isDouble())
        return nullptr;

    auto item = std::make_shared<AdItem>();
    item->type = bar.toString();
    item->position = positionOf(direction.toString());
    item->x = truncated(x.toDouble());
    item->y = truncated(y.toDouble());
    item->width = pixels(width.toString());
    item->height = pixels(height.toString());
    item->pictureUrl = picture.toString();
    item->text = text.toString();
    item->clickType = clickTypeOf(clickType.toString());
    item->clickUrl = clickUrl.toString();
    if (broadcast.contains(QLatin1String("showBanner"))) {
        item->showBanner = broadcast.value(QLatin1String("showBanner")).toBool();
        item->bannerUrl = broadcast.value(QLatin1String("bannerUrl")).toString();
        item->bannerUrlText = broadcast.value(QLatin1String("bannerUrlText")).toString();
        item->newProductBannerUrl = broadcast.value(QLatin1String("newProductBannerUrl")).toString();
    }
    return item;
}

} // namespace

Ad *Ad::Instance()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!s_instance)
        s_instance = new Ad;
    return s_instance;
}

void Ad::KillInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

Ad::Ad()
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::CoarseTimer);
    m_retryTimer.setInterval(3000);
    connect(&m_retryTimer, &QTimer::timeout, this, &Ad::getHttpAdData);
    connect(&m_manager, &QNetworkAccessManager::finished, this, &Ad::onNetworkAdFinished);

    // The engine emits from its own threads; queued also keeps a callback
    // that comes before DownloadFile() has returned its id from finding no
    // item yet.
    if (Quarrioutil *engine = Quarrioutil::Instance()) {
        connect(engine, &Quarrioutil::sDownloadDone, this, &Ad::onDownloadDone, Qt::QueuedConnection);
        connect(engine, &Quarrioutil::sDownloadBegin, this, &Ad::onDownloadBegin, Qt::QueuedConnection);
        connect(engine, &Quarrioutil::sDownloadOperateState, this, &Ad::onSDownloadOperateState,
                Qt::QueuedConnection);
    } else {
        qDebug() << "[Ad] no download engine: pictures will not be downloaded";
    }

    const QString stored = Config::Instance()->getAdData();
    QJsonArray array;
    if (!stored.isEmpty() && parse_json_array(stored, &array) == 0)
        useAdData(array);
}

Ad::~Ad()
{
    // The manager aborts its running request when it goes; that answer must
    // not reach a half-destroyed service.
    disconnect(&m_manager, nullptr, this, nullptr);
    m_retryTimer.stop();
}

std::shared_ptr<AdItem> Ad::getAdByType(QString type)
{
    return m_ready.value(type);
}

QString Ad::adUrl()
{
    return AppUrl::Instance()->getAdvertisement();
}

QString Ad::adUrlData()
{
    return QStringLiteral("product=%1").arg(LRCUrlConfig::Instance()->argProductName()) + QLatin1Char('&')
        + QStringLiteral("platform=%1").arg(LRCUrlConfig::Instance()->argPlatformName());
}

void Ad::getHttpAdData()
{
    const QString address = AppUrl::Instance()->getAdvertisement() + QLatin1Char('?') + adUrlData();
    qDebug().noquote() << "adUrl = " + address;
    const QUrl url(address);
    if (!url.isValid() || !is_url(address))
        return;
    m_manager.clearAccessCache();
    m_manager.clearConnectionCache();
    m_manager.get(QNetworkRequest(url));
}

void Ad::handleError()
{
    m_retryTimer.start();
}

void Ad::onNetworkAdFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        handleError();
        return;
    }
    const QString body = QString::fromUtf8(reply->readAll()).trimmed();
    if (body.isEmpty()) {
        handleError();
        return;
    }
    qDebug().noquote() << "[Json]: " + body;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        handleError();
        return;
    }
    const QJsonObject answer = document.object();
    if (answer.value(QLatin1String("code")).toObject().value(QLatin1String("error")).toString()
        != QLatin1String("00000"))
        return;
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (!data.isArray()) {
        handleError();
        return;
    }

    const QJsonArray array = data.toArray();
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    if (text != Config::Instance()->getAdData())
        Config::Instance()->setAdData(text);
    if (!useAdData(array))
        handleError();
}

bool Ad::useAdData(QJsonArray array)
{
    m_allItems.clear();
    for (const QJsonValue &element : array) {
        const std::shared_ptr<AdItem> item = parseElement(element);
        if (!item)
            return false;
        if (!m_allItems.contains(item->type))
            m_allItems.insert(item->type, item);
    }

    // A copy: publishing may reach code that parses again.
    const QMap<QString, std::shared_ptr<AdItem>> items = m_allItems;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const std::shared_ptr<AdItem> &item = it.value();
        if (it.key() != kExitKey)
            downloadPicture(item);
        else
            m_ready.insert(kExitKey, item);
        if (item->showBanner || !item->newProductBannerUrl.isEmpty())
            publish(it.key(), item);
    }
    return true;
}

void Ad::downloadPicture(std::shared_ptr<AdItem> item)
{
    const QString url = item->newProductBannerUrl.isEmpty() ? item->pictureUrl : item->newProductBannerUrl;
    qDebug().noquote() << "picture: " + url;
    if (!is_url(url))
        return;

    const QString path = StoragePath::urlSnapshotPath(url);
    if (!item->newProductBannerUrl.isEmpty())
        item->newProductBannerUrl = path;
    else
        item->picturePath = path;

    if (QFileInfo::exists(path) && is_png_file(path)) {
        publish(item->type, m_allItems.value(item->type, item));
        return;
    }

    Quarrioutil *engine = Quarrioutil::Instance();
    if (!engine)
        return;
    const int callbackId = engine->DownloadFile(url, path, QString(), false, 0, 0);
    item->callbackId = callbackId;
    QMutexLocker lock(&m_mutex);
    m_inFlight.insert(callbackId, item);
}

void Ad::publish(const QString &type, const std::shared_ptr<AdItem> &item)
{
    m_ready.insert(type, item);
    emit sAdInfoUpdate();
}

void Ad::restartPicture(int callbackId)
{
    std::shared_ptr<AdItem> item;
    {
        // The failed download's entry goes: its later signals (a failure
        // state after a failed begin) must not start a second restart.
        QMutexLocker lock(&m_mutex);
        item = m_inFlight.take(callbackId);
    }
    const int restarts = m_restarts.take(callbackId);
    if (!item)
        return;
    if (restarts >= kMaxPictureRestarts) {
        qDebug().noquote() << "[Ad] picture download failed" << restarts + 1 << "times, given up:"
                           << item->type;
        return;
    }
    downloadPicture(item);
    if (item->callbackId != callbackId && m_inFlight.contains(item->callbackId))
        m_restarts.insert(item->callbackId, restarts + 1);
}

void Ad::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive)
{
    Q_UNUSED(totoalSize)
    Q_UNUSED(isHttpLive)
    if (!m_inFlight.contains(callbackId))
        return;
    if (httpCode != 200 && httpCode <= 498)
        restartPicture(callbackId);
}

void Ad::onSDownloadOperateState(int callbackId, int operatecode)
{
    if (!m_inFlight.contains(callbackId))
        return;
    if (operatecode == 64)
        restartPicture(callbackId);
}

void Ad::onDownloadDone(int callbackId, int threadIdx)
{
    if (threadIdx != -1)
        return;
    const std::shared_ptr<AdItem> item = m_inFlight.value(callbackId);
    if (!item)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_inFlight.remove(item->callbackId);
    }
    m_restarts.remove(callbackId);
    item->callbackId = -1;
    publish(item->type, item);
}
