#include "core/ReaderPool.h"
#include "bench/BenchProcessTree.h"
#include "core/DecodeMessages.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/HostileSongs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

std::string fakeReader()
{
    return QFile::encodeName(QCoreApplication::applicationDirPath() + "/songvane-fakereader").toStdString();
}

// Whether `pid`, a reader this process started, has been reaped: it is no
// child of ours any more (neither running nor a zombie).
bool reaped(qint64 pid)
{
    int status = 0;
    return ::waitpid(pid_t(pid), &status, WNOHANG) == -1 && errno == ECHILD;
}

// Whether `pid`, a child of this process, has ended (and waits to be reaped).
bool ended(qint64 pid)
{
    siginfo_t info {};
    info.si_pid = 0;
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_t(pid);
}

// Limits under which no deadline comes in a test's time: the ones a row
// looks at are set by the row.
reader::Limits roomyLimits()
{
    reader::Limits limits;
    limits.cpuSecondsBase = 300;
    limits.cpuSecondsPerMegabyte = 0;
    limits.wallPerCpuSecond = 1;
    return limits;
}

// The highest peak resident memory (VmHWM) among the processes this one
// started that still run: the readers.
quint64 runningReadersPeakBytes()
{
    qint64 peakKb = 0;
    for (const QString &pid : processTree().mid(1))
        peakKb = qMax(peakKb, procKb(pid, "status", "VmHWM:"));
    return quint64(peakKb) * 1024;
}

qint64 askPid(reader::ReaderPool &pool)
{
    const reader::Answer answer = pool.ask(reader::Message("pid"), 0);
    if (answer.outcome != reader::Outcome::Answered || answer.message.kind() != "pid")
        return -1;
    return answer.message.getInt("pid", -1);
}

} // namespace

// The pool of reader processes: answers from the real reader, and every way
// a reader can go wrong (crash, hang, spin, memory, nonsense, a stop) ending
// that reader, reaped, with the next request served by a fresh one.
class TestReaderPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(QString::fromStdString(fakeReader())).isExecutable());
        QVERIFY(QFileInfo(QString::fromStdString(reader::ReaderPool::defaultExecutable())).isExecutable());
        QVERIFY(AudioFixture::prepare({AudioFixture(AudioFixture::Mp3).seconds(2).tag("title", "Probe"),
                                       AudioFixture(AudioFixture::Flac).seconds(2).tag("title", "Probe"),
                                       AudioFixture(AudioFixture::M4a).seconds(2).tag("title", "Probe")}));
    }

    // The real reader, found beside this executable, tells a song's
    // streams and tags, and is kept for the next request.
    void realReaderProbesSong_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::newRow("MP3") << AudioFixture::Mp3;
        QTest::newRow("FLAC") << AudioFixture::Flac;
        QTest::newRow("M4A") << AudioFixture::M4a;
    }

    void realReaderProbesSong()
    {
        QFETCH(AudioFixture::Format, format);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song." + AudioFixture::suffix(format));
        QVERIFY(AudioFixture(format).seconds(2).tag("title", "Probe").writeTo(path));

        reader::ReaderPool pool;
        reader::Message request("probe");
        request.set("path", QFile::encodeName(path).toStdString());
        for (int round = 0; round < 2; ++round) {
            const reader::Answer answer = pool.ask(request, quint64(QFileInfo(path).size()));
            QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
            QCOMPARE(answer.message.kind(), std::string("media"));
            QCOMPARE(answer.message.get("ok"), std::string("1"));
            QCOMPARE(answer.message.get("hasAudio"), std::string("1"));
            QCOMPARE(answer.message.get("tag:title"), std::string("Probe"));
            const double seconds = std::stod(answer.message.get("duration"));
            QVERIFY2(seconds > 1.5 && seconds < 2.5, answer.message.get("duration").c_str());
            QCOMPARE(pool.idleCount(), std::size_t(1));
        }

        // A file that is no song is answered as no media; a request the
        // reader has no handler for, with an error.
        request.set("path", QFile::encodeName(dir.filePath("missing.mp3")).toStdString());
        reader::Answer answer = pool.ask(request, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.get("ok"), std::string("0"));
        answer = pool.ask(reader::Message("no-such-request"), 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.kind(), std::string("error"));
    }

    // A reader that goes wrong is ended with the reason, reaped, and the
    // next request gets a fresh reader.
    void failingReaderIsEndedAndReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("cpuSeconds");
        QTest::addColumn<double>("wallPerCpuSecond");
        QTest::addColumn<qint64>("residentBytes");
        QTest::addColumn<QString>("why");

        const qint64 roomy = qint64(768) << 20;
        QTest::newRow("crash") << "crash" << 300.0 << 1.0 << roomy << "ended before it answered";
        // Waits without using CPU time: its wall deadline ends it.
        QTest::newRow("hang") << "hang" << 0.3 << 3.0 << roomy << "wall deadline";
        // Works without end: its CPU deadline ends it (its wall deadline is
        // far, however loaded the machine).
        QTest::newRow("spin") << "spin" << 0.3 << 1000.0 << roomy << "CPU deadline";
        QTest::newRow("resident memory") << "allocate-touch" << 300.0 << 1.0 << (qint64(64) << 20)
                                         << "resident memory";
        QTest::newRow("malformed answer") << "garbage" << 300.0 << 1.0 << roomy << "malformed message";
        QTest::newRow("oversized length") << "oversized" << 300.0 << 1.0 << roomy << "over the limit";
    }

    void failingReaderIsEndedAndReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(double, cpuSeconds);
        QFETCH(double, wallPerCpuSecond);
        QFETCH(qint64, residentBytes);
        QFETCH(QString, why);

        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const qint64 first = askPid(pool);
        QVERIFY(first > 0);
        QCOMPARE(pool.idleCount(), std::size_t(1));
        // Deadlines and the resident bound hold from the next request on,
        // for the reader already running.
        reader::Limits limits = roomyLimits();
        limits.cpuSecondsBase = cpuSeconds;
        limits.wallPerCpuSecond = wallPerCpuSecond;
        limits.residentBytes = quint64(residentBytes);
        pool.setLimits(limits);
        QCOMPARE(pool.idleCount(), std::size_t(1));

        reader::Message request(kind.toStdString());
        if (kind == "allocate-touch") {
            request.setKind("allocate");
            request.setInt("bytes", qint64(256) << 20);
            request.set("touch", "1");
            request.set("hold", "1");
        }
        const reader::Answer answer = pool.ask(request, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Failed));
        QVERIFY2(QString::fromStdString(answer.why).contains(why), answer.why.c_str());
        QVERIFY(reaped(first));
        QCOMPARE(pool.idleCount(), std::size_t(0));

        const qint64 second = askPid(pool);
        QVERIFY(second > 0);
        QVERIFY(second != first);
    }

    // A request paced by its questions ("pcm": the player's decoding, one
    // long request for a whole song) has its CPU and wall deadlines per
    // piece of work, from a reply to the next question: it spends in all
    // far more than one deadline and is answered. The same work asked
    // through questions that do not pace ("read") passes the deadline and
    // is ended.
    void pacedRequestHasDeadlinesPerPiece_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("answered");
        QTest::newRow("pcm") << "pcm" << true;
        QTest::newRow("read") << "read" << false;
    }

    void pacedRequestHasDeadlinesPerPiece()
    {
        QFETCH(QString, question);
        QFETCH(bool, answered);
        reader::ReaderPool pool(fakeReader());
        reader::Limits limits = roomyLimits();
        limits.cpuSecondsBase = 0.4;
        limits.wallPerCpuSecond = 1000;
        pool.setLimits(limits);
        reader::Message request("work-and-ask");
        request.set("question", question.toStdString());
        request.setInt("count", 12);
        request.setInt("ms", 100);
        int asked = 0;
        const reader::Answer answer = pool.ask(request, 0, {}, [&](const reader::Message &, reader::Message *reply) {
            ++asked;
            *reply = reader::Message("more");
            return true;
        });
        if (answered) {
            QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
            QCOMPARE(answer.message.kind(), std::string("worked"));
            QCOMPARE(asked, 12);
        } else {
            QCOMPARE(int(answer.outcome), int(reader::Outcome::Failed));
            QVERIFY2(QString::fromStdString(answer.why).contains("CPU deadline"), answer.why.c_str());
            QVERIFY(asked < 12);
        }
    }

    // Answers that come in pieces, a reader that ended after answering, one
    // that sent more than its answer: each answered; only a sound reader is
    // asked again.
    void answeredReaderIsKeptOnlyWhenSound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("answer byte by byte") << "slow" << "slow" << true;
        QTest::newRow("exits after its answer") << "exit" << "bye" << false;
        QTest::newRow("two answers") << "two-answers" << "first" << false;
    }

    void answeredReaderIsKeptOnlyWhenSound()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QFETCH(bool, kept);

        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const qint64 first = askPid(pool);
        QVERIFY(first > 0);
        const reader::Answer got = pool.ask(reader::Message(kind.toStdString()), 0);
        QCOMPARE(int(got.outcome), int(reader::Outcome::Answered));
        QCOMPARE(QString::fromStdString(got.message.kind()), answer);
        if (kind == "slow")
            QCOMPARE(got.message.get("data"), std::string(100, 'x'));

        if (kind == "exit")
            QTRY_VERIFY_WITH_TIMEOUT(ended(first), 60000);
        const qint64 second = askPid(pool);
        QVERIFY(second > 0);
        QCOMPARE(second == first, kept);
        if (!kept)
            QVERIFY(reaped(first));
    }

    // Stop ends a request at once, whatever the reader is doing, and the
    // reader with it.
    void stopEndsRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("hanging") << "hang";
        QTest::newRow("spinning") << "spin";
    }

    void stopEndsRequest()
    {
        QFETCH(QString, kind);
        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const qint64 first = askPid(pool);
        QVERIFY(first > 0);

        // Stop once the request has been under way for a while.
        int asked = 0;
        const reader::Answer answer = pool.ask(reader::Message(kind.toStdString()), 0, [&asked] {
            return ++asked > 20;
        });
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Stopped));
        QVERIFY(asked > 20);
        QVERIFY(reaped(first));
        QVERIFY(askPid(pool) > 0);
    }

    // What a reader asks on the way is answered by the caller; a question
    // nobody answers fails the request.
    void questionsAreAnsweredByTheCaller_data()
    {
        QTest::addColumn<int>("answering");  // 0: no callback, 1: it answers, 2: it refuses
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("why");
        QTest::newRow("answered") << 1 << int(reader::Outcome::Answered) << "";
        QTest::newRow("nobody answers") << 0 << int(reader::Outcome::Failed) << "does not answer";
        QTest::newRow("refused") << 2 << int(reader::Outcome::Failed) << "found no answer";
    }

    void questionsAreAnsweredByTheCaller()
    {
        QFETCH(int, answering);
        QFETCH(int, outcome);
        QFETCH(QString, why);

        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const std::string source = "abcdefghijkl";
        std::function<bool(const reader::Message &, reader::Message *)> onMessage;
        if (answering > 0) {
            onMessage = [&](const reader::Message &question, reader::Message *reply) {
                if (answering == 2 || question.kind() != "read")
                    return false;
                *reply = reader::Message("bytes");
                reply->set("data", source.substr(std::size_t(question.getInt("at")), std::size_t(question.getInt("size"))));
                return true;
            };
        }
        reader::Message request("ask");
        request.setInt("count", 3);
        const reader::Answer answer = pool.ask(request, 0, {}, onMessage);
        QCOMPARE(int(answer.outcome), outcome);
        if (outcome == int(reader::Outcome::Answered))
            QCOMPARE(answer.message.get("data"), source);
        else
            QVERIFY2(QString::fromStdString(answer.why).contains(why), answer.why.c_str());
        QVERIFY(askPid(pool) > 0);
    }

    // The real reader reads a song whose bytes the caller feeds (as the
    // download library feeds a remote answer's), never the file itself.
    void realReaderProbesBytesFedByTheCaller()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song.m4a");
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(2).tag("title", "Probe").writeTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray song = file.readAll();
        QVERIFY(QFile::remove(path));

        reader::ReaderPool pool;
        int reads = 0;
        int sizes = 0;
        reader::Message request("probe-stream");
        request.set("name", "song.m4a");
        const reader::Answer answer = pool.ask(request, quint64(song.size()), {},
            [&](const reader::Message &question, reader::Message *reply) {
                if (question.kind() == "size") {
                    ++sizes;
                    *reply = reader::Message("size");
                    reply->setInt("size", song.size());
                    return true;
                }
                const qint64 at = question.getInt("at", -1);
                const qint64 size = question.getInt("size", -1);
                if (question.kind() != "read" || at < 0 || size <= 0)
                    return false;
                ++reads;
                *reply = reader::Message("bytes");
                reply->set("data", song.mid(int(qMin<qint64>(at, song.size())), int(size)).toStdString());
                return true;
            });
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.get("ok"), std::string("1"));
        QCOMPARE(answer.message.get("tag:title"), std::string("Probe"));
        QVERIFY(reads > 0);
        QVERIFY(sizes <= 1);
    }

    // Requests from several threads at once each take a reader of their
    // own: each reader waits until all of them have started, which one
    // reader taking them in turn would never see. At most kMaxIdle are kept.
    void severalThreadsAskAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        reader::ReaderPool pool(fakeReader());
        reader::Limits limits = roomyLimits();
        limits.cpuSecondsBase = 30;
        limits.wallPerCpuSecond = 2;
        pool.setLimits(limits);

        const int count = 6;
        std::vector<reader::Answer> answers(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                reader::Message request("gather");
                request.set("dir", QFile::encodeName(dir.path()).toStdString());
                request.setInt("count", count);
                answers[std::size_t(i)] = pool.ask(request, 0);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (const reader::Answer &answer : answers) {
            QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
            QCOMPARE(answer.message.kind(), std::string("gathered"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), count);
        QCOMPARE(pool.idleCount(), reader::ReaderPool::kMaxIdle);
    }

    // A reader that stops reading its input: the write that meets the
    // closed pipe raises SIGPIPE, which must not end this process (its
    // action here is the default one, which would).
    void closedPipeEndsRequestNotApplication()
    {
        const auto previous = std::signal(SIGPIPE, SIG_DFL);
        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        reader::Answer answer = pool.ask(reader::Message("close-input"), 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(pool.idleCount(), std::size_t(1));

        reader::Message large("echo");
        large.set("data", std::string(1 << 20, 'x'));
        answer = pool.ask(large, 0);
        std::signal(SIGPIPE, previous);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Failed));
        QVERIFY2(QString::fromStdString(answer.why).contains("stopped reading"), answer.why.c_str());
        answer = pool.ask(large, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.get("data").size(), std::size_t(1 << 20));
    }

    // Under its real address-space limit a reader cannot take 2 GiB, while
    // an ordinary allocation passes. A sanitizer's build runs its readers
    // without that limit (their shadow memory needs terabytes of address
    // space); the resident bound stands in for it there (see
    // failingReaderIsEndedAndReplaced).
    void addressSpaceLimitRefusesHugeAllocation()
    {
        if (reader::kSanitizerBuild)
            QSKIP("a sanitizer's build runs its readers without an address-space limit");
        reader::ReaderPool pool(fakeReader());
        QCOMPARE(pool.limits().addressSpaceBytes, quint64(1) << 30);
        reader::Message request("allocate");
        request.setInt("bytes", qint64(2) << 30);
        reader::Answer answer = pool.ask(request, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.kind(), std::string("no-memory"));

        request.setInt("bytes", qint64(64) << 20);
        request.set("touch", "1");
        answer = pool.ask(request, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.kind(), std::string("allocated"));
    }

    // Every request that opens the file it names refuses a name holding a
    // zero byte, which the system would read cut short there (here as the
    // song before it), while the song's own name is read.
    void readerRefusesNameWithZeroByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("readKind");
        QTest::addColumn<QString>("refusedKind");
        QTest::newRow("probe") << "probe" << "media" << "media";
        QTest::newRow("packet-index") << "packet-index" << "packet-index" << "packet-index";
        QTest::newRow("decode") << decode_messages::kRequest << decode_messages::kStopped << decode_messages::kError;
        QTest::newRow("import") << "import" << "import" << "error";
    }

    void readerRefusesNameWithZeroByte()
    {
        QFETCH(QString, kind);
        QFETCH(QString, readKind);
        QFETCH(QString, refusedKind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song.mp3");
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).tag("title", "Probe").writeTo(path));

        reader::ReaderPool pool;
        const auto ask = [&](const std::string &name) {
            reader::Message request(kind.toStdString());
            request.set("path", name);
            return pool.ask(request, quint64(QFileInfo(path).size()), {},
                            [](const reader::Message &question, reader::Message *reply) {
                                *reply = reader::Message(decode_messages::kStop);
                                return question.kind() == decode_messages::kPcm;
                            });
        };
        const std::string name = QFile::encodeName(path).toStdString();
        reader::Answer answer = ask(name);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(QString::fromStdString(answer.message.kind()), readKind);
        QVERIFY(!answer.message.has("error"));
        QVERIFY(answer.message.get("ok") != "0");

        answer = ask(name + std::string(1, '\0') + ".x");
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(QString::fromStdString(answer.message.kind()), refusedKind);
        if (kind == "probe")
            QCOMPARE(answer.message.get("ok"), std::string("0"));
        if (kind == "packet-index")
            QVERIFY(answer.message.has("error"));
        if (kind == decode_messages::kRequest)
            QCOMPARE(answer.message.get("cause"), std::string(decode_messages::kCauseRequest));
    }

    // A reader that answered is kept only while it holds at most about
    // twice what a fresh reader does: one that kept what its request took
    // is ended and reaped, and the next request gets a fresh one. A few
    // megabytes more than a fresh reader holds are no reason.
    void readerHoldingMoreThanFreshIsEnded_data()
    {
        QTest::addColumn<qint64>("keptBytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a few megabytes") << (qint64(4) << 20) << true;
        QTest::newRow("256 MB") << (qint64(256) << 20) << false;
    }

    void readerHoldingMoreThanFreshIsEnded()
    {
        QFETCH(qint64, keptBytes);
        QFETCH(bool, kept);
        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const qint64 first = askPid(pool);
        QVERIFY(first > 0);

        reader::Message request("allocate");
        request.setInt("bytes", keptBytes);
        request.set("touch", "1");
        request.set("keep", "1");
        const reader::Answer answer = pool.ask(request, 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Answered));
        QCOMPARE(answer.message.kind(), std::string("allocated"));
        QCOMPARE(pool.idleCount(), std::size_t(kept ? 1 : 0));
        if (!kept)
            QVERIFY(reaped(first));
        const qint64 second = askPid(pool);
        QVERIFY(second > 0);
        QCOMPARE(second == first, kept);
    }

    // A song whose tag makes the real reader take hundreds of megabytes
    // (thousands of compressed user text frames of 100,000 letters each,
    // every one kept by libavformat until it closes the song) leaves the
    // idle readers holding little, whichever request read it: the
    // import's, the probe's, the player's, and four imports at once.
    void idleReadersKeepNoSongsMemory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<QString>("answerKind");
        QTest::newRow("import") << "import" << 1 << "import";
        QTest::newRow("probe") << "probe" << 1 << "media";
        QTest::newRow("decode") << decode_messages::kRequest << 1 << decode_messages::kStopped;
        QTest::newRow("four imports at once") << "import" << 4 << "import";
    }

    void idleReadersKeepNoSongsMemory()
    {
        QFETCH(QString, kind);
        QFETCH(int, atOnce);
        QFETCH(QString, answerKind);
        if (m_hostile.isEmpty()) {
            QVERIFY(m_hostileDir.isValid());
            const QString path = m_hostileDir.filePath("tagged.mp3");
            // About 600 MB at its peak, most of it kept by a reader that
            // does not give it back; less in a sanitizer's build, whose
            // allocator holds what was freed a while (its resident bound
            // would end the reader).
            QVERIFY(HostileSongs::writeCompressedUserTextFrames(path, reader::kSanitizerBuild ? 500 : 2500, 100000));
            m_hostile = path;
        }

        reader::ReaderPool pool;
        // The song takes seconds to read on a loaded machine: no deadline
        // comes first. The address-space and resident bounds are the
        // application's.
        pool.setLimits(roomyLimits());
        reader::Message request(kind.toStdString());
        request.set("path", QFile::encodeName(m_hostile).toStdString());
        std::vector<reader::Answer> answers(static_cast<std::size_t>(atOnce));
        std::vector<std::thread> threads;
        for (int i = 0; i < atOnce; ++i) {
            threads.emplace_back([&, i] {
                // The player stops at the first question, which states the
                // song's format once it is open.
                answers[std::size_t(i)] = pool.ask(request, quint64(QFileInfo(m_hostile).size()), {},
                    [](const reader::Message &question, reader::Message *reply) {
                        *reply = reader::Message(decode_messages::kStop);
                        return question.kind() == decode_messages::kPcm;
                    });
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (const reader::Answer &answer : answers) {
            QVERIFY2(answer.outcome == reader::Outcome::Answered, answer.why.c_str());
            QCOMPARE(QString::fromStdString(answer.message.kind()), answerKind);
        }
        // The readers gave back what the song took on the way, and are kept.
        // A sanitizer's allocator keeps it: its readers are ended instead.
        if (!reader::kSanitizerBuild)
            QCOMPARE(pool.idleCount(), std::size_t(atOnce));
        const quint64 peak = runningReadersPeakBytes();
        if (pool.idleCount() > 0)
            QVERIFY2(peak > quint64(256) << 20, qPrintable(QString::number(peak >> 20) + " MB"));
        QVERIFY2(pool.idleResidentBytes() < quint64(256) << 20,
                 qPrintable(QString::number(pool.idleResidentBytes() >> 20) + " MB"));
    }

    // No reader to start: the request is unavailable, with the reason.
    void missingReaderIsUnavailable_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("no such file") << "/nonexistent/songvane-reader";
        QTest::newRow("not executable") << "not-executable";
        QTest::newRow("relative") << "songvane-reader";
    }

    void missingReaderIsUnavailable()
    {
        QFETCH(QString, executable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (executable == "not-executable") {
            executable = dir.filePath("songvane-reader");
            QFile file(executable);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        reader::ReaderPool pool(QFile::encodeName(executable).toStdString());
        const reader::Answer answer = pool.ask(reader::Message("pid"), 0);
        QCOMPARE(int(answer.outcome), int(reader::Outcome::Unavailable));
        QVERIFY(!answer.why.empty());
    }

    // shutdown() and the pool's end leave no reader behind.
    void shutdownEndsIdleReaders()
    {
        qint64 pid = -1;
        {
            reader::ReaderPool pool(fakeReader());
            pid = askPid(pool);
            QVERIFY(pid > 0);
            pool.shutdown();
            QCOMPARE(pool.idleCount(), std::size_t(0));
            QVERIFY(reaped(pid));
            pid = askPid(pool);
            QVERIFY(pid > 0);
            QCOMPARE(pool.idleCount(), std::size_t(1));
        }
        QVERIFY(reaped(pid));
    }

    // end() ends every reader for good, those of requests under way among
    // them (a request on another thread, a series awaiting its answer),
    // and returns once all are ended and reaped: none is left to end by
    // itself after the process. No reader starts after it.
    void endEndsReadersInUse()
    {
        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        std::vector<reader::Answer> answers(2);
        std::thread asking([&] { answers[0] = pool.ask(reader::Message("hang"), 0); });
        std::thread series([&] {
            reader::ReaderPool::Series requests(pool);
            requests.send(reader::Message("hang"), 0);
            answers[1] = requests.next();
        });
        const auto readers = [] { return processTree().mid(1); };
        // Both requests hold a reader; a third one answers and stays idle.
        QTRY_COMPARE_WITH_TIMEOUT(readers().size(), 2, 60000);
        QVERIFY(askPid(pool) > 0);
        QCOMPARE(pool.idleCount(), std::size_t(1));
        const QStringList started = readers();
        QCOMPARE(started.size(), 3);

        QVERIFY(pool.end(60000));
        for (const QString &pid : started)
            QVERIFY2(reaped(pid.toLongLong()), qPrintable(pid));
        asking.join();
        series.join();
        for (const reader::Answer &answer : answers)
            QCOMPARE(int(answer.outcome), int(reader::Outcome::Stopped));
        QCOMPARE(pool.idleCount(), std::size_t(0));
        const reader::Answer after = pool.ask(reader::Message("pid"), 0);
        QCOMPARE(int(after.outcome), int(reader::Outcome::Unavailable));
        QVERIFY(readers().isEmpty());
    }

    // Requests sent several at a time on one reader: each answered in
    // turn, a failing one ending its reader with the requests behind it
    // answered by the next, the reader given back only once it owes
    // nothing.
    void seriesAnswersInOrder_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<double>("cpuSeconds");
        QTest::addColumn<double>("wallPerCpuSecond");
        // For each request: its answer's kind, or the failure's words.
        QTest::addColumn<QStringList>("outcomes");
        // How many readers answered, in the order they answered.
        QTest::addColumn<int>("readers");

        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << "pid";
        QTest::newRow("answers that come together") << many << 300.0 << 1.0 << many << 1;
        QTest::newRow("a crash in the middle")
            << QStringList{"pid", "crash", "pid", "pid"} << 300.0 << 1.0
            << QStringList{"pid", "ended before it answered", "pid", "pid"} << 2;
        QTest::newRow("a hang in the middle")
            << QStringList{"pid", "pid", "hang", "pid"} << 0.3 << 3.0
            << QStringList{"pid", "pid", "wall deadline", "pid"} << 2;
        QTest::newRow("nonsense first") << QStringList{"garbage", "pid", "pid"} << 300.0 << 1.0
                                        << QStringList{"malformed message", "pid", "pid"} << 1;
        QTest::newRow("a question nobody answers")
            << QStringList{"pid", "ask", "pid"} << 300.0 << 1.0
            << QStringList{"pid", "does not answer", "pid"} << 2;
    }

    void seriesAnswersInOrder()
    {
        QFETCH(QStringList, kinds);
        QFETCH(double, cpuSeconds);
        QFETCH(double, wallPerCpuSecond);
        QFETCH(QStringList, outcomes);
        QFETCH(int, readers);

        reader::ReaderPool pool(fakeReader());
        reader::Limits limits = roomyLimits();
        limits.cpuSecondsBase = cpuSeconds;
        limits.wallPerCpuSecond = wallPerCpuSecond;
        pool.setLimits(limits);
        QList<qint64> pids;
        {
            reader::ReaderPool::Series series(pool);
            for (const QString &kind : kinds) {
                reader::Message request(kind.toStdString());
                if (kind == "ask")
                    request.setInt("count", 1);
                series.send(request, 0);
            }
            QCOMPARE(series.inFlight(), std::size_t(kinds.size()));
            for (int i = 0; i < kinds.size(); ++i) {
                const reader::Answer answer = series.next();
                if (outcomes.at(i) == "pid") {
                    QVERIFY2(answer.outcome == reader::Outcome::Answered, answer.why.c_str());
                    QCOMPARE(answer.message.kind(), std::string("pid"));
                    const qint64 pid = answer.message.getInt("pid", -1);
                    if (pids.isEmpty() || pids.last() != pid)
                        pids << pid;
                } else {
                    QCOMPARE(int(answer.outcome), int(reader::Outcome::Failed));
                    QVERIFY2(QString::fromStdString(answer.why).contains(outcomes.at(i)), answer.why.c_str());
                }
            }
            QCOMPARE(series.inFlight(), std::size_t(0));
        }
        QCOMPARE(pids.size(), readers);
        for (int i = 0; i + 1 < pids.size(); ++i)
            QVERIFY(reaped(pids.at(i)));
        // The last reader owes nothing: it is kept.
        QCOMPARE(pool.idleCount(), std::size_t(1));
        QCOMPARE(askPid(pool), pids.last());
    }

    // A series stopped, or ended with requests in flight, ends its reader:
    // no answer is left to be taken for another request.
    void seriesEndedEarlyEndsItsReader_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped on a hanging request") << true;
        QTest::newRow("ended with requests in flight") << false;
    }

    void seriesEndedEarlyEndsItsReader()
    {
        QFETCH(bool, stop);
        reader::ReaderPool pool(fakeReader());
        pool.setLimits(roomyLimits());
        const qint64 first = askPid(pool);
        QVERIFY(first > 0);
        {
            reader::ReaderPool::Series series(pool);
            series.send(reader::Message("pid"), 0);
            series.send(reader::Message(stop ? "hang" : "pid"), 0);
            series.send(reader::Message("pid"), 0);
            const reader::Answer answer = series.next();
            QCOMPARE(answer.message.getInt("pid", -1), first);
            if (stop) {
                int asked = 0;
                const reader::Answer stopped = series.next([&asked] { return ++asked > 20; });
                QCOMPARE(int(stopped.outcome), int(reader::Outcome::Stopped));
                QVERIFY(reaped(first));
            }
            QCOMPARE(pool.idleCount(), std::size_t(0));
        }
        QVERIFY(reaped(first));
        QCOMPARE(pool.idleCount(), std::size_t(0));
        const qint64 second = askPid(pool);
        QVERIFY(second > 0);
        QVERIFY(second != first);
    }

private:
    // The hostile song, made once.
    QTemporaryDir m_hostileDir;
    QString m_hostile;
};

QTEST_GUILESS_MAIN(TestReaderPool)
#include "tst_readerpool.moc"
