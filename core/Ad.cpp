#include "core/Ad.h"

#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/LinkHelpers.h"
#include "core/QReplyTimeout.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"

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
#include <initializer_list>
#include <utility>
#include <cmath>

Ad *Ad::s_instance = nullptr;
Ad::Hooks Ad::s_hooks;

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

// The position of the text in the list of names (exact, case-sensitive), or
// -1: the directions and click types are numbered in the order of their names.
int indexOfName(const QString &text, std::initializer_list<const char *> names)
{
    int index = 0;
    for (const char *name : names) {
        if (text == QLatin1String(name))
            return index;
        ++index;
    }
    return -1;
}

int positionOf(const QString &direction)
{
    return indexOfName(direction, {"LeftTop", "LeftBottom", "RightTop", "RightBottom"});
}

int clickTypeOf(const QString &clickType)
{
    return indexOfName(clickType, {"explorer", "browse", "boxdialog"});
}

// Whether each named member is there with the given JSON type.
bool hasMembers(const QJsonObject &object,
                std::initializer_list<std::pair<const char *, QJsonValue::Type>> members)
{
    for (const auto &member : members) {
        if (object.value(QLatin1String(member.first)).type() != member.second)
            return false;
    }
    return true;
}

QJsonObject objectMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toObject();
}

// One element of the advertisement array as an item; null when a member is
// missing or of the wrong type.
std::shared_ptr<AdItem> parseElement(const QJsonValue &element)
{
    using Type = QJsonValue::Type;
    const QJsonObject object = element.toObject();
    if (!hasMembers(object, {{"Broadcasts", Type::Array}, {"BroadcastRect", Type::Object}}))
        return nullptr;
    const QJsonArray list = object.value(QLatin1String("Broadcasts")).toArray();
    if (list.isEmpty() || !list.first().isObject())
        return nullptr;
    const QJsonObject broadcast = list.first().toObject();
    if (!hasMembers(broadcast, {{"Picture", Type::String}, {"Text", Type::String}, {"Behavior", Type::Object}}))
        return nullptr;
    const QJsonObject behavior = objectMember(broadcast, "Behavior");
    if (!hasMembers(behavior, {{"ClickType", Type::String}, {"Url", Type::String}}))
        return nullptr;
    const QJsonObject rect = objectMember(object, "BroadcastRect");
    if (!hasMembers(rect, {{"Bar", Type::String}, {"Width", Type::String}, {"Height", Type::String},
                           {"Pos", Type::Object}}))
        return nullptr;
    const QJsonObject pos = objectMember(rect, "Pos");
    if (!hasMembers(pos, {{"Direction", Type::String}, {"Point", Type::Object}}))
        return nullptr;
    const QJsonObject point = objectMember(pos, "Point");
    if (!hasMembers(point, {{"X", Type::Double}, {"Y", Type::Double}}))
        return nullptr;

    const auto text = [](const QJsonObject &from, const char *name) {
        return from.value(QLatin1String(name)).toString();
    };
    auto item = std::make_shared<AdItem>();
    item->type = text(rect, "Bar");
    item->position = positionOf(text(pos, "Direction"));
    item->x = truncated(point.value(QLatin1String("X")).toDouble());
    item->y = truncated(point.value(QLatin1String("Y")).toDouble());
    item->width = pixels(text(rect, "Width"));
    item->height = pixels(text(rect, "Height"));
    item->pictureUrl = text(broadcast, "Picture");
    item->text = text(broadcast, "Text");
    item->clickType = clickTypeOf(text(behavior, "ClickType"));
    item->clickUrl = text(behavior, "Url");
    if (broadcast.contains(QLatin1String("showBanner"))) {
        item->showBanner = broadcast.value(QLatin1String("showBanner")).toBool();
        item->bannerUrl = text(broadcast, "bannerUrl");
        item->bannerUrlText = text(broadcast, "bannerUrlText");
        // The banner is fetched by the download library and its file shown
        // in a result row: an address that is no web address (a local path,
        // a file: address) would have the row read a file of this machine.
        // Such an item has no banner.
        const QString banner = text(broadcast, "newProductBannerUrl");
        if (is_web_address(banner))
            item->newProductBannerUrl = banner;
        else if (!banner.isEmpty())
            qWarning() << "[Ad] a banner address that is no web address is dropped";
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

void Ad::setHooks(const Hooks &hooks)
{
    s_hooks = hooks;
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

    // The engine emits from its own threads; its reports come queued, which
    // also keeps a callback that comes before the download call has returned
    // its id from finding no item yet.
    if (!s_hooks.connectDownloadReports || !s_hooks.connectDownloadReports(this))
        qDebug() << "[Ad] no download engine: pictures will not be downloaded";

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
    const QString product = s_hooks.productName ? s_hooks.productName() : QString();
    const QString platform = s_hooks.platformName ? s_hooks.platformName() : QString();
    return QStringLiteral("product=%1").arg(product) + QLatin1Char('&') + QStringLiteral("platform=%1").arg(platform);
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
    // A server that accepts and never answers, or answers a byte at a time,
    // must not end the refreshes: the limit counts from the request, and the
    // abort finishes the reply as an error, which schedules the retry.
    new QReplyTimeout(m_manager.get(QNetworkRequest(url)), m_requestTimeoutMs);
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

    const std::optional<int> started = s_hooks.downloadFile ? s_hooks.downloadFile(url, path) : std::nullopt;
    if (!started)
        return;
    const int callbackId = *started;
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
