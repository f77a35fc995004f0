/*
 * Looks a song up in two chained requests, each continued by the finished signal of its reply.
 * search() sends the query, onSearchResult() takes the address of the first hit, and
 * fetchReleaseDetails() requests it for onReleaseDetails(), which has applyRelease() fill the
 * record and then starts the cover download. All steps share m_info, which supplies the search
 * words first and receives the release's values later. A step that finds nothing usable starts no
 * further request, so the chain simply stops there.
 */
#include "lyrics/metadata/DiscogsSearchImpl.h"

#include "EndpointDefaults.h"
#include "core/Endpoints.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// "value" of the first identifier whose "type" is `type`, ignoring case.
QString identifier(const QJsonArray &identifiers, const QString &type)
{
    // An entry that is not an object reads as an empty one, so its type matches nothing and it is
    // passed over. The first match decides even when its value is missing, which gives an empty
    // text.
    for (const QJsonValue &entry : identifiers) {
        const QJsonObject object = entry.toObject();
        if (object.value(QLatin1String("type")).toString().compare(type, Qt::CaseInsensitive) == 0)
            return object.value(QLatin1String("value")).toString();
    }
    return QString();
}

// The disc of a track position: "2-5" is disc 2, "CD1-3" disc 1, "A1" none.
QString discOf(const QString &position)
{
    // The pattern is not anchored, so the leftmost match in the position counts. In "CD1-3" the
    // digits-only form cannot start at the C, so the second form matches there and the disc lands
    // in group 2; in "2-5" it lands in group 1.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)-\\d+|CD(\\d+)-\\d+"));
    const QRegularExpressionMatch match = pattern.match(position);
    if (!match.hasMatch())
        return QString();
    // A group that took no part in the match reads as empty, which tells the two forms apart.
    const QString first = match.captured(1);
    return first.isEmpty() ? match.captured(2) : first;
}

} // namespace

DiscogsSearchImpl::DiscogsSearchImpl(ID3Info info, QObject *parent)
    : ISearchImpl(std::move(info), parent)
{
}

QString DiscogsSearchImpl::accessToken()
{
    return QString::fromLatin1(EndpointDefaults::kDiscogsToken);
}

void DiscogsSearchImpl::search()
{
    m_info.source = 2;

    // Artist "Ann" and title "Sky" search for "Ann Sky"; without an artist the title stands alone,
    // with no leading space.
    const bool both = !m_info.artist.isEmpty() && !m_info.title.isEmpty();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), both ? m_info.artist + QLatin1Char(' ') + m_info.title : m_info.title);
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("release"));
    query.addQueryItem(QStringLiteral("token"), accessToken());
    QUrl url(Endpoints::origin(Endpoints::Discogs) + QStringLiteral("/database/search"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kCatalogueUserAgent);
    freeReply();
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, &DiscogsSearchImpl::onSearchResult);
}

void DiscogsSearchImpl::onSearchResult()
{
    // sender() is null when the slot is called directly rather than by a signal, and nothing
    // happens then.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Each step of this chain falls back to an empty value: a body that is not JSON, or has no
    // "results" array, ends up as an empty list. The array keeps its own data, so it outlives the
    // reply given up below.
    const QJsonArray results =
        QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("results")).toArray();
    freeReply();
    if (results.isEmpty())
        return;
    const QString url = results.first().toObject().value(QLatin1String("resource_url")).toString();
    if (!url.isEmpty())
        fetchReleaseDetails(url);
}

void DiscogsSearchImpl::fetchReleaseDetails(const QString &url)
{
    // The address comes from the server: only a web address is followed, so
    // that an answer can never make the source read a local file.
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // A relative address can be valid as a QUrl, but its scheme is empty, so it is refused here as
    // well.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug().noquote() << "[id3]" << "release address is not a web address:" << url;
        return;
    }
    freeReply();
    QNetworkReply *reply = get(QNetworkRequest(address));
    connect(reply, &QNetworkReply::finished, this, &DiscogsSearchImpl::onReleaseDetails);
}

void DiscogsSearchImpl::onReleaseDetails()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The release is written over the record that held the search words, so values the release
    // lacks may keep what was there before.
    applyRelease(jsonOf(reply).object(), m_info);
    freeReply();
    if (!m_info.cover.isEmpty())
        converDownloader(m_info.cover);
}

// Artist, album, barcode, country, disc and ISRC are overwritten even with an empty text, while
// date, genre, cover and label change only when the release offers a value of the expected form.
// The title is never written, because the track search below still compares against it.
void DiscogsSearchImpl::applyRelease(const QJsonObject &release, ID3Info &info)
{
    const QJsonArray artists = release.value(QLatin1String("artists")).toArray();
    info.artist = !artists.isEmpty() && artists.first().isObject()
                      ? artists.first().toObject().value(QLatin1String("name")).toString()
                      : QString();

    info.album = release.value(QLatin1String("title")).toString();

    // The default of -1 stands for a missing year or one that is not a whole number, and leaves
    // the date alone.
    const int year = release.value(QLatin1String("year")).toInt(-1);
    if (year != -1)
        info.date = QString::number(year);

    for (const QJsonValue &genre : release.value(QLatin1String("genres")).toArray()) {
        if (genre.isString()) {
            info.genre = genre.toString();
            break;
        }
    }

    const QJsonArray images = release.value(QLatin1String("images")).toArray();
    if (!images.isEmpty() && images.first().isObject())
        info.cover = images.first().toObject().value(QLatin1String("uri")).toString();

    const QJsonArray tracklist = release.value(QLatin1String("tracklist")).toArray();
    // The track number is the 1-based place of the first entry whose title contains the song's,
    // and 1 when none does. With "Sky" and the entries "Intro", "Blue Sky" and "Sky", the second
    // entry wins and the result is 2 of 3.
    int track = 1;
    for (int i = 0; i < tracklist.size(); ++i) {
        const QString title = tracklist.at(i).toObject().value(QLatin1String("title")).toString();
        if (title.contains(info.title, Qt::CaseInsensitive)) {
            track = i + 1;
            break;
        }
    }
    info.trackMin = QString::number(track);
    info.trackMax = QString::number(tracklist.size());

    const QJsonArray labels = release.value(QLatin1String("labels")).toArray();
    if (!labels.isEmpty() && labels.first().isObject())
        info.label = labels.first().toObject().value(QLatin1String("name")).toString();

    const QJsonArray identifiers = release.value(QLatin1String("identifiers")).toArray();
    info.barcode = identifier(identifiers, QStringLiteral("Barcode"));
    info.country = release.value(QLatin1String("country")).toString();
    info.discNumber = tracklist.isEmpty()
                          ? QString()
                          : discOf(tracklist.first().toObject().value(QLatin1String("position")).toString());
    info.isrc = identifier(identifiers, QStringLiteral("ISRC"));
}
