/*
 * Fills a table of functions that record their calls instead of doing the work, and plays answers
 * back from one worker thread. Each function passes through record(), where a handler set by the
 * test may choose the result. The fire methods queue steps, which run() takes in order and hands
 * the callbacks registered by then. m_mutex guards calls, handlers, callbacks and ids,
 * m_queueMutex the queue with its busy and stop flags. Neither is held while a handler or a
 * callback runs, so both may call back into this object.
 */
#include "tests/support/FakeQuarrioLibrary.h"

#include <chrono>

namespace {

FakeQuarrioLibrary &lib()
{
    return FakeQuarrioLibrary::instance();
}

// Copies the text, so a recorded call outlives the caller's buffer. A null pointer becomes a null
// array and "" an empty one that is not null, so a test can tell them apart.
QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray();
}

// The way back from text(): a null array is passed on as a null pointer. The pointer is good only
// as long as `value` lives.
const char *pointer(const QByteArray &value)
{
    return value.isNull() ? nullptr : value.constData();
}

QuarrioFunctions makeTable()
{
    QuarrioFunctions f;
// decltype takes the parameter type from the callback's field, so one macro serves every
// signature. Registering null empties the field, and the fire methods then skip it.
#define FAKE_REGISTER(setter, member)                                                          \
    f.setter = [](decltype(FakeQuarrioCallbacks::member) cb) {                                 \
        lib().registerCallback([cb](FakeQuarrioCallbacks &c) { c.member = cb; });              \
    }
    FAKE_REGISTER(setDownloadingCallback, downloading);
    FAKE_REGISTER(setDownloadBeginCallback, begin);
    FAKE_REGISTER(setDownloadDoneCallback, done);
    FAKE_REGISTER(setDownloadOperateStateCallback, state);
    FAKE_REGISTER(setParseUtubedlUrlCallback, parse);
    FAKE_REGISTER(setRequestFromRemoteWwebServerCallback, remote);
    FAKE_REGISTER(setSearchResultCallback, search);
    FAKE_REGISTER(setAssociateCallback, associate);
    FAKE_REGISTER(setAssociateHistoryCallback, history);
    FAKE_REGISTER(setPerformRemoteUrlCallback, performRemote);
    FAKE_REGISTER(setConvertProgressCallback, convertProgress);
    FAKE_REGISTER(setConvertSubtitleToLyricsCallback, lyrics);
    FAKE_REGISTER(setConvertVideoToMp3Callback, mp3);
    FAKE_REGISTER(setSitesLoginUrlInfoCallback, sites);
#undef FAKE_REGISTER

    // Passing true marks a request: it draws a fresh id and, unless a handler decides otherwise,
    // returns it, so that a later answer can name it.
    f.search = [](const char *url, const char *cookies) {
        return lib().record("search", {text(url), text(cookies)}, true);
    };
    f.parseUtubedlUrl = [](const char *url, const char *cookies) {
        return lib().record("parseUtubedlUrl", {text(url), text(cookies)}, true);
    };
    f.parseUrl = [](int type, const char *url, int quality, const char *format, const char *language,
                    const char *folder, const char *cookies, int flag, const char *rowId) {
        return lib().record("parseUrl", {type, text(url), quality, text(format), text(language), text(folder),
                                         text(cookies), flag, text(rowId)},
                            true);
    };
    f.requestFromRemoteWwebServer = [](const char *url, const char *cookies) {
        return lib().record("requestFromRemoteWwebServer", {text(url), text(cookies)}, true);
    };
    f.downloadFile = [](const char *url, const char *path, int highSpeed, int kinds, int quality,
                        const char *extra) {
        return lib().record("downloadFile", {text(url), text(path), highSpeed, kinds, quality, text(extra)}, true);
    };
    f.associate = [](const char *keyword) { return lib().record("associate", {text(keyword)}, true); };
    f.associateHistory = [] { return lib().record("associateHistory", {}, true); };
    f.convertSubtitleToLyrics = [](const char *path) {
        return lib().record("convertSubtitleToLyrics", {text(path)}, true);
    };
    f.convertVideoToMp3 = [](int bitrate, const char *path, int keep) {
        return lib().record("convertVideoToMp3", {bitrate, text(path), keep}, true);
    };
    // From here on the calls pass false: they draw no id, and are not held back by
    // m_answerBeforeReturnMs.
    f.pauseDownload = [](int id) { lib().record("pauseDownload", {id}, false); };
    f.goonDownload = [](int id) { lib().record("goonDownload", {id}, false); };
    f.cancelDownoad = [](int id) { lib().record("cancelDownoad", {id}, false); };
    f.stopDownload = [](int id) { lib().record("stopDownload", {id}, false); };
    f.setHightSpeedDownload = [](int id, int on) { lib().record("setHightSpeedDownload", {id, on}, false); };
    f.setDownloadTask = [](int count) { lib().record("setDownloadTask", {count}, false); };
    f.saveAssociateHistory = [](const char *keyword) { lib().record("saveAssociateHistory", {text(keyword)}, false); };
    f.eraseAssociateHistory = [](const char *keyword) {
        lib().record("eraseAssociateHistory", {text(keyword)}, false);
    };
    f.setProxyServer = [](const char *server, const char *credentials) {
        lib().record("setProxyServer", {text(server), text(credentials)}, false);
    };
    f.clearBatchParse = [] { lib().record("clearBatchParse", {}, false); };
    f.checkUpdateYoutbueDl = [](const char *paths) { lib().record("checkUpdateYoutbueDl", {text(paths)}, false); };
    f.terminationAll = [] { lib().record("terminationAll", {}, false); };
    f.isSearchlistUrl = [](const char *url) { return lib().record("isSearchlistUrl", {text(url)}, false); };
    f.isSearchMixedUlr = [](const char *url) { return lib().record("isSearchMixedUlr", {text(url)}, false); };
    f.isUrlInSupportedSites = [](const char *url) {
        return lib().record("isUrlInSupportedSites", {text(url)}, false);
    };
    f.isLoginCookiesTagMatched = [](const char *domain, const char *name) {
        return lib().record("isLoginCookiesTagMatched", {text(domain), text(name)}, false);
    };
    f.getMediaDuration = [](const char *path) { return lib().record("getMediaDuration", {text(path)}, false); };
    f.setMediaMetadatas = [](const char *path, const char *metadata) {
        return lib().record("setMediaMetadatas", {text(path), text(metadata)}, false);
    };
    f.unzipfile = [](const char *path) { lib().record("unzipfile", {text(path)}, false); };
    // The result of record() becomes part of the text: with a handler returning 3, "abc" gives
    // "enc:3:abc". Up to 4096 bytes are written, so `out` must have that much room.
    f.rsaEncrypt = [](const char *in, char *out) {
        const int n = lib().record("rsaEncrypt", {text(in)}, false);
        qsnprintf(out, 4096, "enc:%d:%s", n, in ? in : "");
    };
    f.rsaDecrypt = [](const char *in, char *out) {
        const int n = lib().record("rsaDecrypt", {text(in)}, false);
        qsnprintf(out, 4096, "dec:%d:%s", n, in ? in : "");
    };
    return f;
}

} // namespace

FakeQuarrioLibrary &FakeQuarrioLibrary::instance()
{
    static FakeQuarrioLibrary fake;
    return fake;
}

// The table's lambdas reach the object through lib() only when they are called, so building the
// table here does not ask for the instance while it is still being made.
FakeQuarrioLibrary::FakeQuarrioLibrary()
    : m_table(makeTable())
{
    // Started in the body, when the members have been constructed, because run() uses the queue
    // and its mutex at once.
    m_thread = std::thread(&FakeQuarrioLibrary::run, this);
}

FakeQuarrioLibrary::~FakeQuarrioLibrary()
{
    {
        // Set under the lock, so the worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stop = true;
    }
    m_queueWake.notify_all();
    m_thread.join();
}

void FakeQuarrioLibrary::run()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    for (;;) {
        m_queueWake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopping waits for an empty queue: steps queued before the end are still run.
        if (m_queue.empty() && m_stop)
            return;
        std::function<void()> step = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is given up; otherwise waitIdle() could find the queue empty while
        // its last step is still running.
        m_busy = true;
        // The step runs unlocked so that a callback may queue further steps with fire().
        lock.unlock();
        step();
        lock.lock();
        m_busy = false;
        // A step may have queued another one meanwhile; then the worker is not idle yet.
        if (m_queue.empty())
            m_queueIdle.notify_all();
    }
}

void FakeQuarrioLibrary::reset()
{
    // Lets steps still queued reach the old callbacks before these are cleared, as far as the
    // default timeout allows.
    waitIdle();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_handlers.clear();
    // Also sets the count of registrations back, so callbacks have to be registered again after a
    // reset.
    m_callbacks = FakeQuarrioCallbacks();
    m_nextId = 2;
    m_answerBeforeReturnMs = 0;
}

void FakeQuarrioLibrary::setHandler(const QByteArray &function, Handler handler)
{
    // The key is the name exactly as record() gets it, odd spellings such as "cancelDownoad"
    // included. A second handler for the same name replaces the first.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.insert(function, std::move(handler));
}

void FakeQuarrioLibrary::setNextId(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextId = id;
}

void FakeQuarrioLibrary::setAnswerBeforeReturnMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerBeforeReturnMs = ms;
}

QList<FakeQuarrioCall> FakeQuarrioLibrary::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

QList<FakeQuarrioCall> FakeQuarrioLibrary::calls(const QByteArray &function) const
{
    QList<FakeQuarrioCall> found;
    // calls() locks m_mutex itself and returns a copy. The mutex is not recursive, so it must not
    // be locked here too.
    for (const FakeQuarrioCall &call : calls()) {
        if (call.name == function)
            found << call;
    }
    return found;
}

int FakeQuarrioLibrary::count(const QByteArray &function) const
{
    return calls(function).size();
}

void FakeQuarrioLibrary::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

FakeQuarrioCallbacks FakeQuarrioLibrary::callbacks() const
{
    // Hands out a copy, so a step can call the callbacks without holding m_mutex, and a callback
    // may register others meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

void FakeQuarrioLibrary::registerCallback(const std::function<void(FakeQuarrioCallbacks &)> &set)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    set(m_callbacks);
    // Counts every setter call, repeated ones for the same callback included.
    ++m_callbacks.registrations;
}

int FakeQuarrioLibrary::record(const char *function, const QVariantList &args, bool request)
{
    FakeQuarrioCall call;
    call.name = function;
    call.args = args;
    Handler handler;
    int waitMs = 0;
    {
        // The id is drawn and the call stored under one lock, so requests from several threads
        // stand in the list in the order of their ids.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (request)
            call.id = m_nextId++;
        m_calls << call;
        // Copied out to run after the lock is released, since a handler may well call setHandler()
        // or calls(). Without one for this name it stays empty.
        handler = m_handlers.value(call.name);
        waitMs = request ? m_answerBeforeReturnMs : 0;
    }
    // A handler changes only what the caller gets. If the next id is 2 and the handler returns -1,
    // the call is still recorded with id 2 and the next request draws 3.
    const int result = handler ? handler(call) : call.id;
    // Lets answers fired by the handler arrive before the caller has learned the id of its
    // request, waiting no longer than waitMs.
    if (waitMs > 0)
        waitIdle(waitMs);
    return result;
}

void FakeQuarrioLibrary::fire(std::function<void(const FakeQuarrioCallbacks &)> step)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // The callbacks are read when the step runs, not when it is queued, so one registered in
        // between still gets the answer.
        m_queue.push_back([this, step] { step(callbacks()); });
    }
    m_queueWake.notify_all();
}

bool FakeQuarrioLibrary::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // False when the time runs out first. Called from a callback on the worker it can only time
    // out, because that very step keeps m_busy set.
    return m_queueIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return m_queue.empty() && !m_busy; });
}

void FakeQuarrioLibrary::fireBegin(int id, int code, long long total)
{
    // The arguments are captured by value, as the step runs after this method may have returned.
    // Without a registered callback the answer is dropped silently.
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.begin)
            c.begin(id, code, total);
    });
}

void FakeQuarrioLibrary::fireDownloading(int id, int threadIdx, long long total, long long block,
                                         long long downloaded, int speed)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.downloading)
            c.downloading(id, threadIdx, total, block, downloaded, speed);
    });
}

void FakeQuarrioLibrary::fireDone(int id, int threadIdx)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.done)
            c.done(id, threadIdx);
    });
}

void FakeQuarrioLibrary::fireState(int id, int state)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.state)
            c.state(id, state);
    });
}

void FakeQuarrioLibrary::fireParse(int id, int code, const QByteArray &json)
{
    // The step keeps its own copy of the text, so the pointer is valid during the callback only; a
    // receiver that needs it longer has to copy it.
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.parse)
            c.parse(id, code, pointer(json));
    });
}

void FakeQuarrioLibrary::fireRemote(int id, int code, const QByteArray &text)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.remote)
            c.remote(id, code, pointer(text));
    });
}

void FakeQuarrioLibrary::fireSearch(int id, int code, const QByteArray &json)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.search)
            c.search(id, code, pointer(json));
    });
}

void FakeQuarrioLibrary::firePerformRemote(int id, int code, const QByteArray &text)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.performRemote)
            c.performRemote(id, code, pointer(text));
    });
}

void FakeQuarrioLibrary::fireAssociate(int id, const QByteArray &json)
{
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.associate)
            c.associate(id, pointer(json));
    });
}

void FakeQuarrioLibrary::fireSites(const QByteArray &json)
{
    // Carries neither id nor code, so the receiver cannot tie it to a request.
    fire([=](const FakeQuarrioCallbacks &c) {
        if (c.sites)
            c.sites(pointer(json));
    });
}
