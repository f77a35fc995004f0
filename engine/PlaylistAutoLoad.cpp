/*
 * Turns the JSON answers of a paged list search into batch download requests. loadPages() starts a
 * request, onSearchResult() checks the answer, passes its hits to parseItems() and then either
 * asks for the next link or finishes. m_loading is the gate for all of this: once it is false,
 * answers are dropped and no batch is sent. m_firstPage decides whether a failure is shown on the
 * row or just ends the list. A request made before the row exists is held back and sent by the
 * timer that makes the row.
 */
#include "engine/PlaylistAutoLoad.h"

#include "core/Config.h"
#include "core/LinkHelpers.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <atomic>

namespace {

// Each loader reads this once, in its constructor, so a change does not affect timers that are
// already running.
std::atomic_int s_placeholderDelayMs{100};

// Answers of this site type belong to the list loaders alone.
const int kListSiteType = 1000;

// Media kinds of search hits.
const int kKindMusic = 1;
const int kKindVideo = 3;
const int kKindPicture = 4;

// The code is compared as text, just as it stands in the answer, before failItem() gets it as a
// number.
bool needsSiteLogin(const QString &code)
{
    return code == QLatin1String("10003") || code == QLatin1String("100032");
}

// The site icon of a link: everything before the first "/" from index 9 on.
QString faviconOf(const QString &url)
{
    const int slash = url.indexOf(QLatin1Char('/'), 9);
    return slash < 0 ? QString() : url.left(slash) + QLatin1String("/favicon.ico");
}

} // namespace

void PlaylistAutoLoad::setPlaceholderDelayMs(int ms)
{
    s_placeholderDelayMs = ms;
}

PlaylistAutoLoad::PlaylistAutoLoad(QString url, bool showBall, QPoint point, LibraryItemPtr item,
                                   QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_showBall(showBall)
    , m_item(std::move(item))
{
    // Connected by name: the library's threads emit the answers while a
    // loader may be destroyed, and Qt 5 can lose the reference such a
    // queued call holds on a connection's slot object (32 bytes leaked
    // each time); a connection by name has no slot object.
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        connect(wrapper, SIGNAL(sSearchResult(int, int, int, int, QString)), this,
                SLOT(onSearchResult(int, int, int, int, QString)));

    // A list loaded again already has its row, so it goes back to waiting at once and needs no
    // timer; loadPages() can then send its request directly.
    if (m_item) {
        m_item->progressState = PROGRESS_WAITING;
        emit DataManage::Instance()->sUpdateLibraryItem(m_item);
        return;
    }
    // Bound to this loader: a loader deleted meanwhile makes no row.
    QTimer::singleShot(s_placeholderDelayMs.load(), this, [this, point] {
        m_item = DataManage::Instance()->virtualDownlaod(m_url, m_showBall, point);
        // True when loadPages() was called during the delay. m_loading is tested too, so a loader
        // stopped in the meantime sends nothing, and the flag is cleared so that the held request
        // goes out once.
        if (m_requestWhenRowReady && m_loading) {
            m_requestWhenRowReady = false;
            requestPage();
        }
    });
}

PlaylistAutoLoad::~PlaylistAutoLoad()
{
    m_loading = false;
}

qint64 PlaylistAutoLoad::loadPages()
{
    // Set even when the request has to wait for the row: the queue then counts this loader as busy
    // and does not start a second list beside it.
    m_loading = true;
    if (!m_item) {
        // The answer needs the row: the request waits for it.
        m_requestWhenRowReady = true;
        return 0;
    }
    requestPage();
    return m_requestId;
}

void PlaylistAutoLoad::requestPage()
{
    // The link is stored before the marker is appended, because onSearchResult() compares the
    // plain "next_page" link with this set. With the marker in it, a repeated page would not be
    // recognised.
    m_requestedPages.insert(m_url);
    if (needs_search_marker(m_url))
        m_url += search_marker();
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper) {
        qWarning() << "[PlaylistAutoLoad] no download library wrapper; the list is not read";
        // Finishing is put off to the event loop, so the end is not reported while the caller is
        // still inside loadPages().
        QTimer::singleShot(0, this, [this] { finish(); });
        return;
    }
    // Answers come queued from other threads, so the id is stored here before onSearchResult() can
    // compare it.
    m_requestId = wrapper->Search(m_url, kListSiteType, true);
}

void PlaylistAutoLoad::onTryAgainLoadPage()
{
    // Counts as a first page again, so a failure marks the row as failed instead of ending the
    // list quietly.
    m_firstPage = true;
    m_requestId = 0;
    loadPages();
}

// Unlike finish(), this emits nothing, so the caller has to take the loader out of the queue
// itself and start the next one.
void PlaylistAutoLoad::stopPages()
{
    m_loading = false;
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        disconnect(wrapper, SIGNAL(sSearchResult(int, int, int, int, QString)), this,
                   SLOT(onSearchResult(int, int, int, int, QString)));
}

void PlaylistAutoLoad::loadFinish()
{
    finish();
}

void PlaylistAutoLoad::finish()
{
    // The queue's slot runs inside the emit and releases this loader with deleteLater(). The
    // object therefore stays valid until control is back in the event loop, and onSearchResult()
    // relies on that when it uses m_item after finish().
    m_loading = false;
    emit sLoadPageFinish(m_uuid);
}

// Needs a non-null m_item, which onSearchResult() has checked. The row is updated before finish()
// lets the next list start.
void PlaylistAutoLoad::failItem(int code)
{
    m_item->httpCode = code;
    m_item->progressState = PROGRESS_FAILED;
    emit DataManage::Instance()->sUpdateLibraryItem(m_item);
    finish();
}

// The wrapper's signal reaches all connected loaders, so the id picks out the answer to this
// loader's latest request. Answers to older requests and to a stopped loader are dropped here.
void PlaylistAutoLoad::onSearchResult(int searchIndxId, int datetime, int searchSiteType,
                                      int httpcode, QString response)
{
    Q_UNUSED(datetime)
    Q_UNUSED(searchSiteType)
    if (searchIndxId != m_requestId || !m_loading || !m_item)
        return;

    // The wrapper hands the answer's bytes over as Latin-1 text.
    const QJsonObject answer = QJsonDocument::fromJson(response.toLatin1()).object();
    // Missing or malformed JSON needs no check of its own: the lookups then give empty objects and
    // strings, and an empty error text is not "0000", so the answer counts as failed.
    const QJsonObject code = answer.value(QStringLiteral("code")).toObject();
    const QString error = code.value(QStringLiteral("error")).toString();
    const bool good = httpcode == 200 && error == QLatin1String("0000");

    if (!good && m_firstPage) {
        if (needsSiteLogin(error)) {
            // The downloading row offers the site's log-in with these.
            m_item->errorMessage = code.value(QStringLiteral("redirect_url")).toString();
            m_item->sourceUrl = code.value(QStringLiteral("source_url")).toString();
            m_item->parseCallbackId = -1;
        }
        failItem(error.toInt());
        return;
    }

    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    const QJsonArray items = data.value(QStringLiteral("items")).toArray();
    if (!m_firstPage && (!good || items.isEmpty())) {
        // A later page that fails or holds nothing ends the list quietly:
        // the pages handed on keep downloading.
        DataManage::Instance()->remoVevirtualLibraryItem(m_item);
        finish();
        return;
    }
    // Only a good first page gets this far without items, since the two branches above have
    // returned for the other cases. The library reported no error, so the row gets a code set
    // here.
    if (items.isEmpty()) {
        failItem(10002);
        return;
    }

    m_firstPage = false;
    const bool nextPage = data.value(QStringLiteral("is_next_page")).toBool();
    const QString next = data.value(QStringLiteral("next_page")).toString();
    const QString type = data.value(QStringLiteral("type")).toString();
    const QString title =
        data.value(QStringLiteral("header")).toObject().value(QStringLiteral("title")).toString();
    // The link moves on before loadPages() is called below, which requests whatever m_url holds.
    m_url = next;
    // A later page may leave out type and title; the values of the earlier page then stay in use.
    // If page one is titled "Mix" and page two has no header, the items of both carry "Mix".
    if (!type.isEmpty())
        m_type = type;
    if (!title.isEmpty())
        m_title = title;
    // This page's batch goes out before the next page is requested. m_loading is read again
    // afterwards, so a loader stopped during the call neither requests a page nor reports an end.
    parseItems(items, m_title, m_type);

    // A next page without a link, or one read before, would be read for
    // ever: the list ends there.
    if (nextPage && !next.isEmpty() && !m_requestedPages.contains(next) && m_loading)
        loadPages();
    else if (m_loading)
        finish();

    // Only the row leaves the list; m_item stays set, because onSearchResult() ignores answers
    // while it is null and later pages would be lost.
    DataManage::Instance()->remoVevirtualLibraryItem(m_item);
}

// Builds one entry per hit and sends them together. Hits are left out when they are pictures
// without an image or, if the setting asks for it, already downloaded.
void PlaylistAutoLoad::parseItems(QJsonArray items, QString title, QString type)
{
    qDebug().noquote() << "[PlaylistAutoLoad::parseItems]"
                       << QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));

    // Anything but mp4, in upper or lower case, counts as music, an empty format included.
    const int formatKind = m_format.toLower() == QLatin1String("mp4") ? kKindVideo : kKindMusic;
    Config *config = Config::Instance();
    const QString language = config->getPasteUrlLang();
    const QString quality = getQuality();
    const bool skipDownloaded = config->getSkipDownloaded();
    DataManage *model = DataManage::Instance();

    QJsonArray checked;
    for (const QJsonValue &value : qAsConst(items)) {
        const QJsonObject hit = value.toObject();
        QString url = hit.value(QStringLiteral("url")).toString();
        const QString itemTitle = hit.value(QStringLiteral("title")).toString().simplified();
        const bool parsed = hit.value(QStringLiteral("isParsed")).toBool();

        QJsonObject entry;
        entry.insert(QStringLiteral("checkedTitle"), itemTitle);
        // Holds the hit's own link. For a parsed picture, url is replaced further down, and the
        // image's link is then stored separately as downloadUrl.
        entry.insert(QStringLiteral("checkedUrl"), url);
        entry.insert(QStringLiteral("isParse"), parsed);
        entry.insert(QStringLiteral("subtitleLanguage"), language);

        // An unparsed hit takes its kind from the chosen format, never from
        // the parsed hit before it.
        int kind = formatKind;
        if (parsed) {
            kind = hit.value(QStringLiteral("bit")).toInt();
            entry.insert(QStringLiteral("isInstagram"), true);
            if (kind == kKindPicture) {
                const QJsonArray images = hit.value(QStringLiteral("download_info"))
                                              .toObject()
                                              .value(QStringLiteral("images"))
                                              .toArray();
                if (images.isEmpty())
                    continue;
                // From here on url is the image itself, so the favicon and the check for
                // downloaded files use the image's link, not the page's.
                url = images.at(0).toObject().value(QStringLiteral("url")).toString();
                entry.insert(QStringLiteral("downloadUrl"), url);
            }
        }

        // Stays mp3 for a kind that none of the branches below names; such an entry also gets no
        // checkedType.
        QString ext = QStringLiteral("mp3");
        if (kind == kKindMusic) {
            entry.insert(QStringLiteral("checkedType"), QStringLiteral("music"));
        } else if (kind == 2 || kind == kKindVideo) {
            entry.insert(QStringLiteral("checkedType"), QStringLiteral("video"));
            ext = QStringLiteral("mp4");
        } else if (kind == kKindPicture) {
            entry.insert(QStringLiteral("checkedType"), QStringLiteral("image"));
            ext = QStringLiteral("jpg");
        }

        entry.insert(QStringLiteral("needChangeLocation"), false);
        entry.insert(QStringLiteral("checkedLocation"), QString());
        entry.insert(QStringLiteral("checkedNeedSubtitles"), false);
        entry.insert(QStringLiteral("checkedExt"), ext);
        entry.insert(QStringLiteral("checkedQuality"), quality);
        entry.insert(QStringLiteral("checkedFavicon"), faviconOf(url));
        const QString duration = hit.value(QStringLiteral("duration")).toString();
        entry.insert(QStringLiteral("checkedDuration"), duration);
        entry.insert(QStringLiteral("checkedThumbnail"), hit.value(QStringLiteral("thumbnail")).toString());
        entry.insert(QStringLiteral("duration"), duration);
        entry.insert(QStringLiteral("playlistTitle"), title);
        entry.insert(QStringLiteral("searchType"), type);

        // Tested last because url and ext have their final values only here.
        if (skipDownloaded && model->isFilesDownloaded(url, ext))
            continue;
        checked.append(entry);
    }

    QJsonObject request{{QStringLiteral("url"), checked},
                        {QStringLiteral("paste_url_dl"), QStringLiteral("yes")}};
    // Read when the batch is built, so a pause set between two pages applies to the later page.
    if (m_pause)
        request.insert(QStringLiteral("allPause"), QStringLiteral("yes"));
    // A loader stopped meanwhile sends nothing.
    if (m_loading)
        model->batchDownload(request, false);
}

// Reads the settings anew for each page. For MP3 or an empty format, 192 gives "192k" and 256
// falls back to "320k". For MP4, 1080 gives "1080p" and 500, which is not in the table, gives
// "8640p". Other formats give an empty string.
QString PlaylistAutoLoad::getQuality()
{
    Config *config = Config::Instance();
    const QString format = config->getPasteUrlFormat().toUpper();
    // Text that is not a number becomes 0, which matches no listed value and so ends in the
    // fallback of the format.
    const int number = config->getPasteUrlQuality().toInt();
    if (format == QLatin1String("MP3") || format.isEmpty()) {
        if (number == 128 || number == 192)
            return QString::number(number) + QLatin1Char('k');
        return QStringLiteral("320k");
    }
    if (format == QLatin1String("MP4")) {
        static const int lines[] = {240, 360, 480, 720, 1080, 1440, 2160, 4320, 8640};
        for (int value : lines) {
            if (number == value)
                return QString::number(number) + QLatin1Char('p');
        }
        return QStringLiteral("8640p");
    }
    return QString();
}
