/*
 * Turns the application's calls into jobs on worker pools and hands the results back through
 * callbacks. A request method returns a call id at once, and its job later does the work and calls
 * back with that id, so an answer can be matched to its request. Jobs work on copies of the
 * settings taken under m_settingsMutex, and conversions and probes poll terminated().
 * mediaDuration() and setMetadata() differ: they work on the caller's thread and return their
 * result directly. After terminate(), postJob() and postSiteJob() still give an id but post
 * nothing.
 */
#include "engine/quarrio/Engine.h"

#include "core/ReaderPool.h"
#include "engine/quarrio/FfmpegRunner.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/JsonValue.h"
#include "engine/quarrio/LinkParser.h"
#include "engine/quarrio/Log.h"
#include "engine/quarrio/MediaProbe.h"
#include "engine/quarrio/SiteTable.h"
#include "engine/quarrio/SubtitleConverter.h"

#include "EndpointDefaults.h"

#include <curl/curl.h>

#include <cmath>
#include <cstring>

namespace quarrio {

namespace {
// Separate pools keep one sort of slow work from taking all threads. m_jobs runs the conversions
// and the history answers and is also handed to the download manager.
const int kJobThreads = 4;
const int kSiteJobThreads = 3;
const int kSuggestionThreads = 2;
// How long the library's end waits for its readers to be ended and reaped.
const int kReaderEndMs = 3000;

// The build's sites origin, for a data folder without the file.
std::string buildSitesOrigin()
{
    // Without a "sites" entry in the table the result is an empty string.
    for (const auto &entry : EndpointDefaults::kEntries) {
        if (std::strcmp(entry.prefix, "sites") == 0)
            return entry.origin;
    }
    return std::string();
}

std::string firstLine(const std::string &text)
{
    // Without a line break find() gives npos and substr() takes the whole text. Line ends of the
    // "\r\n" kind are covered too: "abc \r\nxyz" becomes "abc".
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}
}

Engine &Engine::instance()
{
    // A function-local static: the first call constructs it, even when several threads call at
    // once, and its destructor runs at unload or exit.
    static Engine engine;
    return engine;
}

// Members are constructed in the order the class declares them, not in the order of this list.
// m_downloads takes references to callbacks, m_jobs and m_mediaHeaders, so it must stay declared
// after them.
Engine::Engine()
    : m_sitesOrigin(buildSitesOrigin())
    , m_jobs(kJobThreads)
    , m_siteJobs(kSiteJobThreads)
    , m_suggestionJobs(kSuggestionThreads)
    , m_downloads(callbacks, m_jobs, m_mediaHeaders, [this] { return settings(); })
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

Engine::~Engine()
{
    // Comes before curl_global_cleanup(), because jobs may still be using libcurl until the pools
    // are stopped. After an explicit terminate() this call returns at once.
    terminate();
    curl_global_cleanup();
}

HttpSettings Engine::settings()
{
    // The caller gets a copy, so a later setProxy() affects only work that asks for the settings
    // afterwards.
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

// Everything a site request needs, as one consistent snapshot: origin, proxy, folder and limits
// are copied under a single lock. The headers and listings are pointers to the engine's own
// members, shared by all requests, and abort refers to this engine, so an environment must not
// outlive it.
SiteReader::Environment Engine::siteEnvironment()
{
    SiteReader::Environment env;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        env.origin = m_sitesOrigin;
        env.http = m_settings;
        env.engine.http = m_settings;
        env.engine.dataFolder = m_dataFolder;
        env.engine.limits = m_limits;
    }
    env.headers = &m_mediaHeaders;
    env.listings = &m_listings;
    env.abort = [this] { return terminated(); };
    return env;
}

int Engine::postJob(std::function<void(int)> job)
{
    // After termination the caller still gets a fresh id, but the job is dropped and no callback
    // will carry that id.
    if (m_terminated)
        return newCallId();
    return m_jobs.post([this] { return newCallId(); }, std::move(job));
}

int Engine::postSiteJob(bool needsEngine, std::function<void(int)> job)
{
    if (m_terminated)
        return newCallId();
    JobPool &pool = needsEngine ? m_siteJobs : m_jobs;
    return pool.post([this] { return newCallId(); }, std::move(job));
}

void Engine::terminate()
{
    // exchange() lets only the first call through, so the explicit call and the one from the
    // destructor do not end things twice.
    if (m_terminated.exchange(true))
        return;
    // Silenced before anything is stopped, so that jobs cut short by the termination do not report
    // their failures to the application.
    callbacks.silence();
    m_downloads.terminate();
    // Running engines see the termination and are killed; then the threads
    // are joined.
    m_siteJobs.stop();
    m_suggestionJobs.stop();
    m_jobs.stop();
    // The library's readers end for good, also one that a thread of the
    // application still asks (a length read): such a read sees the
    // termination and stops, and none starts later. Its reader would
    // otherwise be leased still when the pool is freed at unload or exit.
    if (!reader::ReaderPool::endShared(kReaderEndMs))
        logLine("engine", "a reader did not end in time");
}

int Engine::search(const std::string &url, const std::string &cookies)
{
    return postSiteJob(true, [this, url, cookies](int id) {
        const std::string answer = SiteReader::search(url, cookies, siteEnvironment());
        callbacks.callSearchResult(id, 200, answer.c_str());
    });
}

int Engine::parseLink(const std::string &url, const std::string &cookies)
{
    return postSiteJob(SiteReader::needsEngine(url), [this, url, cookies](int id) {
        const std::string answer = SiteReader::parse(url, cookies, siteEnvironment());
        callbacks.callParse(id, 200, answer.c_str());
    });
}

// Values given by the caller win over those inside the batch link. With quality 0 and a link that
// says "720", atoi() gives 720; a link without a quality gives 0. The link is split before
// posting, because its URL decides which pool takes the job.
int Engine::parseForDownload(int fileType, const std::string &text, int quality, const std::string &subtitleLanguage,
                             const std::string &folder, const std::string &cookies, const std::string &rowId)
{
    const LinkParser::BatchLink link = LinkParser::splitBatchLink(text);
    return postSiteJob(SiteReader::needsEngine(link.url), [=](int id) {
        const std::string answer = SiteReader::downloadRequest(
            link.url, fileType, quality > 0 ? quality : std::atoi(link.quality.c_str()), folder, rowId,
            subtitleLanguage.empty() ? link.subtitleLanguage : subtitleLanguage, cookies, siteEnvironment());
        callbacks.callRemoteRequest(id, 200, answer.c_str());
    });
}

int Engine::remoteRequest(const std::string &text, const std::string &cookies)
{
    // The generation is noted when the request is made and compared twice, before the work and
    // before the callback. If it was 3 here and clearBatchParse() has since made it 4, the job
    // ends without a callback, even when its answer is already there.
    const unsigned generation = m_batchGeneration;
    const LinkParser::BatchLink link = LinkParser::splitBatchLink(text);
    return postSiteJob(SiteReader::needsEngine(link.url), [this, link, cookies, generation](int id) {
        if (generation != m_batchGeneration)
            return;  // cleared before it started
        const int type = link.type == "video" ? 2 : (link.type == "audio" ? 1 : 0);
        const std::string answer =
            SiteReader::downloadRequest(link.url, type, std::atoi(link.quality.c_str()), std::string(), link.param,
                                        link.subtitleLanguage, cookies, siteEnvironment());
        if (generation == m_batchGeneration)
            callbacks.callRemoteRequest(id, 200, answer.c_str());
    });
}

int Engine::download(const std::string &url, const std::string &path, int kinds, int quality,
                     const std::string &extra)
{
    return m_downloads.start([this] { return newCallId(); }, url, path, kinds, quality, extra);
}

int Engine::associate(const std::string &keyword)
{
    if (m_terminated)
        return newCallId();
    return m_suggestionJobs.post([this] { return newCallId(); }, [this, keyword](int id) {
        const std::string answer = SiteReader::suggest(keyword, siteEnvironment());
        callbacks.callAssociate(id, answer.c_str());
    });
}

int Engine::associateHistory()
{
    return postJob([this](int id) {
        const std::string json = m_history.json();
        callbacks.callAssociateHistory(id, json.c_str());
    });
}

int Engine::convertSubtitle(const std::string &path)
{
    return postJob([this, path](int id) {
        std::string text, lrc;
        const std::string target = Files::withoutSuffix(path) + ".lrc";
        // The chain stops at the first step that fails, so the target is written only after a
        // complete conversion. A failure is reported as an empty path.
        const bool ok = Files::readAll(path, &text) && SubtitleConverter::toLrc(text, &lrc, [this] { return terminated(); })
            && Files::writeAtomically(target, lrc);
        callbacks.callSubtitleToLyrics(id, ok ? target.c_str() : "");
    });
}

int Engine::convertToMp3(int bitrateKbps, const std::string &path, bool keepSource)
{
    return postJob([this, bitrateKbps, path, keepSource](int id) {
        std::string target = Files::withoutSuffix(path) + ".mp3";
        // An .mp3 source would be its own target: "song.mp3" is converted to "song.converted.mp3"
        // instead.
        if (target == path)
            target = Files::withoutSuffix(path) + ".converted.mp3";
        const MediaInfo media = MediaProbe::probeFile(path, [this] { return terminated(); });
        // ffmpeg writes under this name and the file is renamed only after success, so a
        // half-written file never bears the target's name.
        const std::string converting = target + ".converting.mp3";
        bool ok = media.ok && media.hasAudio;
        if (ok) {
            ok = FfmpegRunner::run(FfmpegRunner::mp3Arguments(path, media.demuxer(), bitrateKbps, converting),
                                   media.duration,
                                   [this, id](int percent) { callbacks.callConvertProgress(id, 1, percent); },
                                   [this] { return terminated(); })
                && Files::rename(converting, target);
        }
        // The source goes only when the finished file has taken its name and the caller did not
        // ask to keep it. On failure the source stays and the partial output is removed.
        if (!ok) {
            Files::remove(converting);
        } else if (!keepSource) {
            Files::remove(path);
        }
        callbacks.callVideoToMp3(id, ok ? target.c_str() : "");
    });
}

void Engine::setProxy(const std::string &server, const std::string &credentials)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.proxy = server;
    m_settings.credentials = credentials;
}

void Engine::setPaths(const std::string &paths)
{
    // "<data folder>\"<script archive>"; the archive is not used.
    const std::string dataFolder = paths.substr(0, paths.find('"'));
    // An empty data folder skips the set-up and leaves the former paths, but the login table below
    // is still announced.
    if (!dataFolder.empty()) {
        const std::string folder = dataFolder + "/quarrio";
        Files::makeDirs(folder);
        // The search history sits where the application looks for it.
        const std::string historyFolder = dataFolder + "/.link/results";
        Files::makeDirs(historyFolder);
        m_history.setFolder(historyFolder);
        // Where site pages are read, as the application says; without its
        // file, the build's value.
        std::string text;
        const bool known = Files::readAll(folder + "/" QUARRIO_SITES_ORIGIN_FILE, &text, 4096);
        const EngineLimits limits = EngineLimits::read(folder + "/limits");
        // The files are read before the lock is taken, so that threads asking for settings do not
        // wait for the disk. The lock must end with this block: the mutex is not recursive and is
        // locked again below.
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_dataFolder = folder;
        m_limits = limits;
        const std::string origin = known ? firstLine(text) : buildSitesOrigin();
        m_sitesOrigin = SitesOrigin(origin);
        if (!origin.empty() && !m_sitesOrigin.isSet())
            m_sitesOrigin = SitesOrigin(buildSitesOrigin());  // not an origin: never the real sites
    }
    bool announce = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        announce = !m_sitesAnnounced;
        m_sitesAnnounced = true;
    }
    if (announce) {
        // Sent once per process, however often the paths are set. The callback carries no call id,
        // so the job gets a constant 0 and the id counter is left alone.
        m_jobs.post([] { return 0; }, [this](int) {
            const std::string table = SiteTable::loginTableJson();
            callbacks.callSitesLoginUrlInfo(table.c_str());
        });
    }
}

int Engine::mediaDuration(const std::string &path)
{
    // Asked on the application's threads, which the library does not join.
    const MediaInfo media = MediaProbe::probeFile(path, [this] { return terminated(); });
    // Whole seconds, rounded to the nearest: 61.6 gives 62. A file that cannot be probed gives 0,
    // the same as one shorter than half a second.
    return media.ok ? int(std::lround(media.duration)) : 0;
}

// Tags are changed by having ffmpeg copy the file with new metadata and renaming the copy over the
// original. The caller waits for all of it. On failure the original stays as it was and the copy
// is removed.
bool Engine::setMetadata(const std::string &path, const std::string &metadataJson)
{
    JsonValue meta;
    if (!JsonValue::parse(metadataJson, &meta) || !meta.isObject() || Files::size(path) <= 0)
        return false;
    const MediaInfo media = MediaProbe::probeFile(path, [this] { return terminated(); });
    if (!media.ok)
        return false;
    const std::string suffix = Files::suffix(path);
    // ffmpeg picks the output format from the file name's ending, so the suffix is repeated at the
    // end: "song.m4a" goes through "song.m4a.tagging.m4a". The copy lies in the same folder, which
    // lets a rename put it in place.
    const std::string tagged = path + ".tagging." + (suffix.empty() ? "mp3" : suffix);
    std::vector<std::string> args = FfmpegRunner::inputArguments(path, media.demuxer());
    // Takes all streams, cover art included, and copies them without encoding them again.
    args.insert(args.end(), {"-map", "0", "-c", "copy"});
    if (suffix == "mp3")
        args.insert(args.end(), {"-id3v2_version", "3"});
    // Only strings are taken over: {"track": "5"} sets the track, {"track": 5} is passed over. A
    // key that is left out adds no argument, while an empty string passes an empty value.
    for (const char *key : {"title", "artist", "album", "track"}) {
        const JsonValue &value = meta[key];
        if (value.isString())
            args.insert(args.end(), {"-metadata", std::string(key) + "=" + value.toString()});
    }
    args.push_back(tagged);
    const bool ok = FfmpegRunner::run(args, 0, {}, [this] { return terminated(); });
    if (ok) {
        // Done before the rename, so that the file never appears under its old name with the
        // permissions of the temporary copy.
        Files::copyPermissions(path, tagged);
        if (Files::rename(tagged, path))
            return true;
    }
    Files::remove(tagged);
    return false;
}

} // namespace quarrio
