/*
 * Answers the library's requests on links: parse, download, search and suggestions. The first
 * three go through prepare; direct media, and for parse and download also pages that a probe shows
 * to be media, go to LinkParser, while the rest is read by an engine run whose result SiteAnswers
 * turns into the answer. A search cuts its pages from one stored listing, so later pages are found
 * by token without another run. The functions keep no state of their own: settings, abort and the
 * listing store come with the Environment.
 */
#include "engine/quarrio/SiteReader.h"

#include "engine/quarrio/HttpProbe.h"
#include "engine/quarrio/LinkParser.h"
#include "engine/quarrio/Listings.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/SiteAnswers.h"
#include "engine/quarrio/SiteTable.h"

#include <curl/curl.h>

namespace quarrio {

namespace {

// A link as the requests take it: trimmed, markers removed, split.
struct Target
{
    // False for an empty link, one that starts with "-" and one that SiteUrl::parse refuses. The
    // markers are filled in even then, and search relies on that for page markers.
    bool ok = false;
    std::string link;
    SiteUrl url;
    SiteLink::Markers markers;
};

std::string trimmed(const std::string &text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t' || text[a] == '\n' || text[a] == '\r'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\n' || text[b - 1] == '\r'))
        --b;
    return text.substr(a, b - a);
}

Target prepare(const std::string &text)
{
    Target target;
    // Trimming and marker removal come before the tests below, so a "-" behind leading blanks is
    // caught as well.
    target.link = SiteLink::stripMarkers(trimmed(text), &target.markers);
    // Nothing that starts like an option goes further.
    if (target.link.empty() || target.link[0] == '-')
        return target;
    target.url = SiteUrl::parse(target.link);
    target.ok = target.url.ok;
    return target;
}

// Pages of hosts we do not know, read where they are: probed first, since
// they may be media after all.
bool readAsIs(const SiteUrl &url, const SiteReader::Environment &env)
{
    // With an origin set, unknown hosts are read below it like known ones and need no probe. Only
    // hosts on this machine are still read in place.
    return !SiteTable::isKnownHost(url.host) && (!env.origin.isSet() || SiteLink::isLoopbackHost(url.host));
}

// Takes the link and host from target as they are at the time of the call, so search calls it only
// after it has swapped a clip link for its list.
SiteAnswers::Context contextOf(const Target &target, const SiteReader::Environment &env)
{
    SiteAnswers::Context context;
    context.link = target.link;
    context.realHost = target.url.host;
    context.origin = env.origin;
    context.headers = env.headers;
    return context;
}

EngineRunner::Request engineRequest(const Target &target, const SiteReader::Environment &env,
                                    const std::string &cookies)
{
    // reading.host is the host really contacted, which is the origin's when one is set. The
    // context keeps the site's own host instead.
    const SitesOrigin::Reading reading = env.origin.reading(target.url);
    EngineRunner::Request request;
    request.url = reading.url;
    request.genericOnly = reading.genericOnly;
    request.cookieHeader = cookies;
    request.cookieHost = reading.host;
    return request;
}

bool isList(const JsonValue &info)
{
    // "multi_video" counts as a list too: readClip refuses it, and search makes a listing of its
    // entries.
    const std::string type = info["_type"].toString();
    return type == "playlist" || type == "multi_video";
}

// Sizes the engine does not know are asked of the servers (side by side,
// bounded), so that the quality lists show them.
void fillSizes(JsonValue *info, const SiteReader::Environment &env)
{
    JsonValue *formats = info->memberPointer("formats");
    if (!formats)
        return;
    // requests and unsized grow together, so the size at index i belongs to the format at index i.
    // The pointers stay valid because the formats array itself is not changed in between.
    std::vector<HttpProbe::SizeRequest> requests;
    std::vector<JsonValue *> unsized;
    for (JsonValue &format : formats->mutableItems()) {
        const std::string protocol = format["protocol"].toString();
        const std::string url = format["url"].toString();
        // Only plain http and https files are asked about. An approximate size is enough to leave
        // a format alone.
        if ((protocol != "http" && protocol != "https") || format["filesize"].isNumber()
            || format["filesize_approx"].isNumber() || !SiteUrl::parse(url).ok)
            continue;
        // The limit counts requests, not formats: those that already have a size use none of the
        // 16.
        if (requests.size() >= 16)
            break;
        requests.push_back({url, MediaHeaders::linesOf(format["http_headers"])});
        unsized.push_back(&format);
    }
    const std::vector<long long> sizes = HttpProbe::sizes(requests, env.http, env.abort);
    for (size_t i = 0; i < unsized.size(); ++i) {
        // A negative size means that it was not found out; the format then stays without one.
        if (sizes[i] >= 0)
            unsized[i]->set("filesize", sizes[i]);
    }
}

// The answer of a parse that the engine reads; false with *answer set when
// it failed.
bool readClip(const Target &target, const std::string &cookies, const SiteReader::Environment &env,
              JsonValue *info, std::string *failure, JsonValue *failureCode)
{
    // A failure is handed back in two shapes because the callers differ: parse returns the
    // finished text in failure, and downloadRequest wraps failureCode in a request of its own.
    const SiteAnswers::Context context = contextOf(target, env);
    EngineRunner::Request request = engineRequest(target, env, cookies);
    request.kind = EngineRunner::Request::Kind::Parse;
    const EngineRunner::Result result = EngineRunner::run(request, env.engine, env.abort);
    if (!result.ok()) {
        *failureCode = SiteAnswers::failureCode(result.failure, result.message, context);
        *failure = SiteAnswers::failureAnswer(result.failure, result.message, context);
        return false;
    }
    // A run can succeed and still bring back a list, which the link's form need not show. This is
    // treated as a failure, since both callers need a single clip.
    if (isList(result.info)) {
        const std::string why = "the link names a list, not one clip";
        *failureCode = SiteAnswers::failureCode(EngineRunner::Failure::Other, why, context);
        *failure = SiteAnswers::failureAnswer(EngineRunner::Failure::Other, why, context);
        return false;
    }
    *info = result.info;
    fillSizes(info, env);
    return true;
}

size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *body = static_cast<std::string *>(user);
    const size_t n = size * count;
    // Returning less than it was given makes curl stop the transfer with an error, so a body over
    // 64 KiB makes suggest answer "[]" and is never cut short.
    if (body->size() + n > 64 * 1024)
        return 0;
    body->append(data, n);
    return n;
}

} // namespace

bool SiteReader::needsEngine(const std::string &link)
{
    // Decided from the text alone, without the probe. A page on an unknown host therefore counts
    // as needing the engine even if parse later finds that it is media.
    const Target target = prepare(link);
    return target.ok && !LinkParser::isDirectMediaLink(target.link);
}

// The cheap ways out come first: a refused link, then direct media, then the probe of an unknown
// host. Only what is left costs an engine run.
std::string SiteReader::parse(const std::string &link, const std::string &cookies, const Environment &env)
{
    const Target target = prepare(link);
    if (!target.ok)
        return LinkParser::searchFailure(link);
    if (LinkParser::isDirectMediaLink(target.link))
        return LinkParser::parseAnswer(target.link, env.http, env.abort);
    if (readAsIs(target.url, env)) {
        int httpCode = 0;
        // The probe may show media behind a link that does not look like it, and LinkParser then
        // answers. A failed probe ends here with its HTTP code, and only a real page goes on to
        // the engine.
        switch (LinkParser::probePage(target.link, env.http, env.abort, &httpCode)) {
        case LinkParser::PageProbe::NotPage: return LinkParser::parseAnswer(target.link, env.http, env.abort);
        case LinkParser::PageProbe::Failed: return LinkParser::failureAnswer(target.link, httpCode);
        case LinkParser::PageProbe::Page: break;
        }
    }
    JsonValue info, failureCode;
    std::string failure;
    if (!readClip(target, cookies, env, &info, &failure, &failureCode))
        return failure;
    return SiteAnswers::parseAnswer(info, contextOf(target, env)).dump();
}

std::string SiteReader::downloadRequest(const std::string &link, int wantedType, int quality,
                                        const std::string &folder, const std::string &rowId,
                                        const std::string &subtitleLanguage, const std::string &cookies,
                                        const Environment &env)
{
    const Target target = prepare(link);
    // A refused link is passed on as the caller wrote it, a direct media link in its cleaned form.
    if (!target.ok || LinkParser::isDirectMediaLink(target.link))
        return LinkParser::downloadRequest(target.ok ? target.link : link, wantedType, quality, folder, rowId,
                                           env.http, env.abort);
    if (readAsIs(target.url, env)) {
        int httpCode = 0;
        // Unlike in parse, a failed probe takes the same path as media here: LinkParser builds the
        // request in both cases.
        if (LinkParser::probePage(target.link, env.http, env.abort, &httpCode) != LinkParser::PageProbe::Page)
            return LinkParser::downloadRequest(target.link, wantedType, quality, folder, rowId, env.http, env.abort);
    }
    JsonValue info, failureCode;
    std::string failure;
    // The text in failure is not used here. The caller expects a download request, so the code is
    // packed into one together with the row it belongs to.
    if (!readClip(target, cookies, env, &info, &failure, &failureCode))
        return SiteAnswers::failedDownloadRequest(failureCode, wantedType, rowId);
    return SiteAnswers::downloadRequest(info, contextOf(target, env), wantedType, quality, folder, rowId,
                                        subtitleLanguage);
}

std::string SiteReader::search(const std::string &link, const std::string &cookies, const Environment &env)
{
    Target target = prepare(link);
    // Tested before target.ok, since the token alone finds the listing and the rest of the link
    // need not be usable.
    if (target.markers.page) {
        // A later page of a listing read before: never a new run.
        std::string token;
        int page = 0;
        if (!SiteLink::readPageMarker(target.markers.pageValue, &token, &page))
            return LinkParser::searchFailure(target.link);
        const auto listing = env.listings ? env.listings->find(token) : nullptr;
        // Page 3 with 20 hits a page starts at index 40, so a listing of 40 hits has no such page.
        // An unknown token and a missing store get the same empty page. The product is taken in
        // size_t, where a large page number has more room than in int.
        if (!listing || size_t(page - 1) * size_t(listing->pageSize) >= listing->hits.size())
            return Listings::emptyPage(target.link);
        return Listings::pageAnswer(*listing, page);
    }
    if (!target.ok)
        return LinkParser::searchFailure(link);

    if (LinkParser::isDirectMediaLink(target.link)) {
        // One media file: its parse answer, as a search answer of one clip.
        JsonValue answer;
        JsonValue::parse(LinkParser::parseAnswer(target.link, env.http, env.abort), &answer);
        // A failure already has the shape callers expect and goes out unchanged. The fields below
        // are added to a success only.
        if (answer["code"]["error"].toString() != "0000")
            return answer.dump();
        // data is a copy, so the changed fields reach the answer only through the set at the end.
        JsonValue data = answer["data"];
        data.set("items", JsonValue::array());
        data.set("is_next_page", false);
        data.set("next_page", "");
        data.set("nextPageToken", "");
        data.set("is_audio_exists", true);
        data.set("is_video_exists", !answer["data"]["videos"].items().empty());
        answer.set("data", data);
        return answer.dump();
    }

    // Link, address and form have to change together, because the context and the engine request
    // below are both built from them. Without the marker a clip in a list stays a clip.
    SiteLink::Form form = SiteLink::formOf(target.url);
    if (form == SiteLink::Form::ClipInList && target.markers.wholeList) {
        target.link = SiteLink::listLinkOf(target.url);
        target.url = SiteUrl::parse(target.link);
        form = SiteLink::Form::Playlist;
    }
    const SiteAnswers::Context context = contextOf(target, env);
    const bool listForm = SiteLink::isListForm(form);
    const bool keywordSearch = form == SiteLink::Form::SearchPage;

    EngineRunner::Request request = engineRequest(target, env, cookies);
    request.kind = keywordSearch ? EngineRunner::Request::Kind::Search
                                 : (listForm ? EngineRunner::Request::Kind::List : EngineRunner::Request::Kind::Parse);
    request.flat = true;
    // Later pages are cut from this same run, so the limit holds for the whole listing and not for
    // one page.
    request.maxEntries = keywordSearch ? kSearchEntries : kListEntries;
    request.wholePlaylist = listForm;
    const EngineRunner::Result result = EngineRunner::run(request, env.engine, env.abort);
    if (!result.ok())
        return SiteAnswers::failureAnswer(result.failure, result.message, context);
    // The engine's result decides here, not the form: a link that looks like a list may turn out
    // to be one clip, and the other way round.
    if (!isList(result.info))
        return SiteAnswers::singleVideoAnswer(result.info, context).dump();

    Listings::Listing listing;
    listing.link = target.link;
    // Entries without a link are dropped, so the listing can be shorter than what the engine
    // returned.
    for (const JsonValue &entry : result.info["entries"].items()) {
        JsonValue hit;
        if (SiteAnswers::hitOf(entry, context, &hit))
            listing.hits.push_back(std::move(hit));
    }
    if (!keywordSearch) {
        // The type is empty when a link that looked like a clip turned out to be a list. The
        // header is made from the hits, so it has to come after the loop above.
        listing.type = SiteLink::listType(form);
        if (listing.type.empty())
            listing.type = "playlist";
        listing.header = SiteAnswers::listHeader(result.info, listing.hits);
    }
    listing.pageSize = keywordSearch ? kSearchPageSize : kListPageSize;
    listing.audioExists = true;
    listing.videoExists = !SiteTable::isAudioOnlyHost(target.url.host);
    // Without a store the first page can still be answered, but a later request for page 2 finds
    // no listing and gets an empty page.
    if (!env.listings)
        return Listings::pageAnswer(listing, 1);
    // The listing has been moved into the store, so the answer is built from kept and the local
    // one must not be used again.
    const auto kept = env.listings->add(std::move(listing));
    return Listings::pageAnswer(*kept, 1);
}

// Asks the origin for suggestions. Without an origin or a keyword, and on every failure, the
// answer is the empty list "[]", so callers need no error case.
std::string SiteReader::suggest(const std::string &keyword, const Environment &env)
{
    if (!env.origin.isSet() || trimmed(keyword).empty())
        return "[]";
    CURL *curl = curl_easy_init();
    if (!curl)
        return "[]";
    // The keyword may hold "&", "#" or blanks, which would break the query. curl allocates the
    // escaped text, so curl_free has to release it.
    char *escaped = curl_easy_escape(curl, keyword.c_str(), int(keyword.size()));
    const std::string url = env.origin.origin() + "/suggest?q=" + (escaped ? escaped : "");
    curl_free(escaped);
    std::string body;
    // The shared settings go in first: for an option set twice curl uses the later value, so the
    // short limits below win.
    env.http.apply(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Makes a status of 400 or above fail the transfer, so that an error page is not read as an
    // answer.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    abortTransferWhen(curl, env.abort);
    const CURLcode result = curl_easy_perform(curl);
    // body belongs to this function and not to curl, so it can still be read after the cleanup,
    // and no return below can leak the handle.
    curl_easy_cleanup(curl);
    JsonValue answer;
    if (result != CURLE_OK || !JsonValue::parse(body, &answer) || !answer.isArray())
        return "[]";
    JsonValue texts = JsonValue::array();
    // Items that are not strings and empty strings are skipped without counting towards the limit
    // of ten.
    for (const JsonValue &item : answer.items()) {
        if (item.isString() && !item.toString().empty())
            texts.append(item.toString());
        if (texts.items().size() >= 10)
            break;
    }
    return texts.dump();
}

} // namespace quarrio
