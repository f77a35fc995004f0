#pragma once

// Loads the built download library (build/bin, beside the test executable)
// with dlopen, so every test can start with a fresh library, and records
// every callback it makes.

#include "engine/QuarrioFunctions.h"
#include "tests/support/ProcStat.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>

#include <functional>
#include <mutex>

struct QuarrioEvent
{
    enum Kind { Begin, Progress, Done, State, Parse, Remote, Search, Associate, History, ConvertProgress,
                Lyrics, Mp3, Sites };
    Kind kind;
    int id;
    long long a;  // code, thread index, file type
    long long b;  // total size, progress
    long long c;  // downloaded size
    QByteArray text;
    bool onTestThread;
};

class QuarrioRecorder
{
public:
    static QuarrioRecorder &instance()
    {
        static QuarrioRecorder recorder;
        return recorder;
    }

    void setTestThread(Qt::HANDLE thread) { m_testThread = thread; }

    void add(QuarrioEvent::Kind kind, int id, long long a = 0, long long b = 0, long long c = 0,
             const char *text = nullptr)
    {
        const QuarrioEvent event{kind, id, a, b, c, QByteArray(text), QThread::currentThreadId() == m_testThread};
        std::function<void(const QuarrioEvent &)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.append(event);
            hook = m_hook;
        }
        if (hook)
            hook(event);
    }

    // Runs inside the library's callbacks, on its threads.
    void setHook(std::function<void(const QuarrioEvent &)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

    QList<QuarrioEvent> events(int id) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QuarrioEvent> result;
        for (const QuarrioEvent &e : m_events) {
            if (e.id == id)
                result << e;
        }
        return result;
    }

    QList<QuarrioEvent> all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    int count(int id, QuarrioEvent::Kind kind) const
    {
        int n = 0;
        for (const QuarrioEvent &e : events(id))
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    bool has(int id, QuarrioEvent::Kind kind) const { return count(id, kind) > 0; }

    // The first event of that kind (a default event when there is none).
    QuarrioEvent first(int id, QuarrioEvent::Kind kind) const
    {
        for (const QuarrioEvent &e : events(id)) {
            if (e.kind == kind)
                return e;
        }
        return QuarrioEvent{kind, id, -1, -1, -1, QByteArray(), false};
    }

    // The largest downloaded size reported so far.
    long long progressBytes(int id) const
    {
        long long bytes = 0;
        for (const QuarrioEvent &e : events(id)) {
            if (e.kind == QuarrioEvent::Progress)
                bytes = qMax(bytes, e.c);
        }
        return bytes;
    }

private:
    // A standard mutex, so that thread checkers see the locking.
    mutable std::mutex m_mutex;
    QList<QuarrioEvent> m_events;
    std::function<void(const QuarrioEvent &)> m_hook;
    Qt::HANDLE m_testThread = nullptr;
};

namespace quarriotest {

inline QuarrioRecorder &rec() { return QuarrioRecorder::instance(); }

inline void onDownloading(int id, int threadIdx, long long total, long long, long long downloaded, int)
{
    rec().add(QuarrioEvent::Progress, id, threadIdx, total, downloaded);
}
inline void onBegin(int id, int code, long long total) { rec().add(QuarrioEvent::Begin, id, code, total); }
inline void onDone(int id, int threadIdx) { rec().add(QuarrioEvent::Done, id, threadIdx); }
inline void onState(int id, int state) { rec().add(QuarrioEvent::State, id, state); }
inline void onParse(int id, int code, const char *json) { rec().add(QuarrioEvent::Parse, id, code, 0, 0, json); }
inline void onRemote(int id, int code, const char *text) { rec().add(QuarrioEvent::Remote, id, code, 0, 0, text); }
inline void onSearch(int id, int code, const char *json) { rec().add(QuarrioEvent::Search, id, code, 0, 0, json); }
inline void onAssociate(int id, const char *json) { rec().add(QuarrioEvent::Associate, id, 0, 0, 0, json); }
inline void onHistory(int id, const char *json) { rec().add(QuarrioEvent::History, id, 0, 0, 0, json); }
inline void onRemoteUrl(int id, int code, const char *text) { rec().add(QuarrioEvent::Remote, id, code, 0, 0, text); }
inline void onConvertProgress(int id, int type, int progress)
{
    rec().add(QuarrioEvent::ConvertProgress, id, type, progress);
}
inline void onLyrics(int id, const char *path) { rec().add(QuarrioEvent::Lyrics, id, 0, 0, 0, path); }
inline void onMp3(int id, const char *path) { rec().add(QuarrioEvent::Mp3, id, 0, 0, 0, path); }
inline void onSites(const char *json) { rec().add(QuarrioEvent::Sites, 0, 0, 0, 0, json); }

} // namespace quarriotest

class QuarrioTestLibrary
{
public:
    ~QuarrioTestLibrary() { unload(); }

    static QString path()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/libquarrioutil_x86_64.so");
    }

    // Loads the library afresh, registers the recorder and hands it the data
    // folder. False with a message when the file is missing.
    bool load(const QString &dataFolder, QString *error = nullptr)
    {
        unload();
        m_handle = dlopen(path().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            if (error)
                *error = QString::fromLocal8Bit(dlerror());
            return false;
        }
        void *handle = m_handle;
        f = QuarrioFunctions::resolve(
            [handle](const char *name) { return reinterpret_cast<QFunctionPointer>(dlsym(handle, name)); });
        QuarrioRecorder::instance().setTestThread(QThread::currentThreadId());
        using namespace quarriotest;
        f.setDownloadingCallback(&onDownloading);
        f.setDownloadBeginCallback(&onBegin);
        f.setDownloadDoneCallback(&onDone);
        f.setDownloadOperateStateCallback(&onState);
        f.setParseUtubedlUrlCallback(&onParse);
        f.setRequestFromRemoteWwebServerCallback(&onRemote);
        f.setSearchResultCallback(&onSearch);
        f.setAssociateCallback(&onAssociate);
        f.setAssociateHistoryCallback(&onHistory);
        f.setPerformRemoteUrlCallback(&onRemoteUrl);
        f.setConvertProgressCallback(&onConvertProgress);
        f.setConvertSubtitleToLyricsCallback(&onLyrics);
        f.setConvertVideoToMp3Callback(&onMp3);
        f.setSitesLoginUrlInfoCallback(&onSites);
        const QByteArray paths = dataFolder.toLocal8Bit() + "\"/nowhere/python3.zip";
        f.checkUpdateYoutbueDl(paths.constData());
        return true;
    }

    // Ends the library's work and unloads it.
    void unload()
    {
        if (!m_handle)
            return;
        f.terminationAll();
        dlclose(m_handle);
        m_handle = nullptr;
        f = QuarrioFunctions();
    }

    QuarrioFunctions f;

private:
    void *m_handle = nullptr;
};

// Makes media files for the tests with the ffmpeg executable beside them.
inline bool makeMedia(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"),
                 QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Where the library in the data folder reads site pages: "<origin>/<host>/..."
// (what the wrapper writes at set-up).
inline bool writeSitesOrigin(const QString &dataFolder, const QString &origin)
{
    QDir().mkpath(dataFolder + QStringLiteral("/quarrio"));
    QFile file(dataFolder + QStringLiteral("/quarrio/" QUARRIO_SITES_ORIGIN_FILE));
    return file.open(QIODevice::WriteOnly) && file.write(origin.toUtf8() + '\n') > 0;
}

// One test's world: a temporary folder, a loopback server on a thread of its
// own and a freshly loaded library with an empty record. The library reads
// site pages from the server's "/sites" (the sample site, when a test
// installs it).
struct QuarrioTestRun
{
    QTemporaryDir dir;
    TestHttpServer server;
    QuarrioTestLibrary lib;

    QString sitesOrigin() const { return server.url() + QStringLiteral("/sites"); }

    bool start(QString *error)
    {
        QuarrioRecorder::instance().clear();
        if (!server.listen(true)) {
            *error = QStringLiteral("the test server cannot listen");
            return false;
        }
        if (!writeSitesOrigin(dir.filePath("data"), sitesOrigin())) {
            *error = QStringLiteral("cannot write the sites origin");
            return false;
        }
        return lib.load(dir.filePath("data"), error);
    }

    ~QuarrioTestRun()
    {
        QuarrioRecorder::instance().setHook({});
        lib.unload();
    }
};

// The processes this test process started that are still running (not
// reaped zombies). The web engine's helper processes are left out: the
// cookie store starts the engine when the library announces its site
// log-in table, and the engine ends its helpers itself at exit.
inline QList<int> childProcesses()
{
    QList<int> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = procStatFields(pid);
        if (fields.size() < 2 || fields.at(0) == "Z" || fields.at(1) != self.toLatin1())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget().endsWith(
                QLatin1String("/QtWebEngineProcess")))
            continue;
        children << pid;
    }
    return children;
}

// Whether a process of that id still runs (a zombie does not).
inline bool processRuns(int pid)
{
    const QList<QByteArray> fields = procStatFields(pid);
    return !fields.isEmpty() && fields.at(0) != "Z";
}

// What ffprobe reads in a media file: {"streams":[...],"format":{...}}, or
// an empty object when it reads nothing.
inline QJsonObject probeMedia(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("/usr/bin/ffprobe"),
                  {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The codec types of a probed file's streams ("audio", "video").
inline QStringList streamKinds(const QJsonObject &probe)
{
    QStringList kinds;
    for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray())
        kinds << stream.toObject().value(QStringLiteral("codec_type")).toString();
    kinds.sort();
    return kinds;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
