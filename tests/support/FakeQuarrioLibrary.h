#pragma once

#include "engine/QuarrioFunctions.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVariant>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One call the wrapper made into the fake library: the C function's name and
// its arguments in order (texts as QByteArray, null texts as a null
// QByteArray, numbers as int or qlonglong). Requests carry the id they drew.
struct FakeQuarrioCall
{
    QByteArray name;
    QVariantList args;
    int id = 0;

    QByteArray text(int i) const { return args.value(i).toByteArray(); }
    int number(int i) const { return args.value(i).toInt(); }
};

// The callbacks the wrapper registered.
struct FakeQuarrioCallbacks
{
    QuarrioDownloadingCallback downloading = nullptr;
    QuarrioDownloadBeginCallback begin = nullptr;
    QuarrioDownloadDoneCallback done = nullptr;
    QuarrioDownloadOperateStateCallback state = nullptr;
    QuarrioParseUtubedlUrlCallback parse = nullptr;
    QuarrioRequestFromRemoteWwebServerCallback remote = nullptr;
    QuarrioSearchResultCallback search = nullptr;
    QuarrioAssociateCallback associate = nullptr;
    QuarrioAssociateHistoryCallback history = nullptr;
    QuarrioPerformRemoteUrlCallback performRemote = nullptr;
    QuarrioConvertProgressCallback convertProgress = nullptr;
    QuarrioConvertSubtitleToLyricsCallback lyrics = nullptr;
    QuarrioConvertVideoToMp3Callback mp3 = nullptr;
    QuarrioSitesLoginUrlInfoCallback sites = nullptr;
    int registrations = 0;
};

// A scriptable stand-in for the download library's function table. It
// records every call, hands out call ids from one counter (2, 3, ...) and
// fires callbacks from a thread of its own, in the order they were asked
// for, as the real library does from its threads.
//
// One process-wide instance, since the library's C functions cannot carry
// state: reset() it in each test's init.
//
//     FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
//     fake.reset();
//     Quarrioutil::setLibraryFunctions(&fake.table());
//     fake.setHandler("parseUtubedlUrl", [&](const FakeQuarrioCall &call) {
//         fake.fireParse(call.id, 200, "{...}");
//         return call.id;
//     });
class FakeQuarrioLibrary
{
public:
    // Runs inside the library function, on the caller's thread; its result
    // is what the function returns (requests: call.id by default, queries:
    // 0).
    using Handler = std::function<int(const FakeQuarrioCall &call)>;

    static FakeQuarrioLibrary &instance();

    // A table with all 44 functions set (copy it and null members for a
    // library that lacks them).
    const QuarrioFunctions &table() const { return m_table; }

    // Waits for the firing thread to go idle, then forgets calls, handlers
    // and callbacks and starts the ids at 2 again.
    void reset();

    void setHandler(const QByteArray &function, Handler handler);
    void setNextId(int id);
    // A request waits up to this long for the callbacks its handler fired to
    // run before it returns (0: it returns at once). Models the library
    // answering before the request function has returned.
    void setAnswerBeforeReturnMs(int ms);

    QList<FakeQuarrioCall> calls() const;
    QList<FakeQuarrioCall> calls(const QByteArray &function) const;
    int count(const QByteArray &function) const;
    void clearCalls();

    FakeQuarrioCallbacks callbacks() const;

    // Queue callbacks on the firing thread. Texts: a null QByteArray is
    // passed as a null pointer.
    void fire(std::function<void(const FakeQuarrioCallbacks &)> step);
    void fireBegin(int id, int code, long long total);
    void fireDownloading(int id, int threadIdx, long long total, long long block, long long downloaded,
                         int speed);
    void fireDone(int id, int threadIdx);
    void fireState(int id, int state);
    void fireParse(int id, int code, const QByteArray &json);
    void fireRemote(int id, int code, const QByteArray &text);
    void fireSearch(int id, int code, const QByteArray &json);
    void firePerformRemote(int id, int code, const QByteArray &text);
    void fireAssociate(int id, const QByteArray &json);
    void fireSites(const QByteArray &json);
    // Blocks until every queued callback has run.
    bool waitIdle(int timeoutMs = 5000);

    // Used by the table's functions.
    int record(const char *function, const QVariantList &args, bool request);
    void registerCallback(const std::function<void(FakeQuarrioCallbacks &)> &set);

private:
    FakeQuarrioLibrary();
    ~FakeQuarrioLibrary();
    void run();

    QuarrioFunctions m_table;

    mutable std::mutex m_mutex;
    QList<FakeQuarrioCall> m_calls;
    QMap<QByteArray, Handler> m_handlers;
    FakeQuarrioCallbacks m_callbacks;
    int m_nextId = 2;
    int m_answerBeforeReturnMs = 0;

    std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    std::condition_variable m_queueIdle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
