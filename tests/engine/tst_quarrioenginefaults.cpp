// The download library's runs of the site engine, with a fake engine in
// its data folder: the argument list it gets, the cookie and proxy files it
// reads, and every way a run can go wrong, each answered with the code
// callers act on, within the run's time limit and with no process left.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

const int kWait = 60000;
const char kLink[] = "https://www.youtube.com/watch?v=abc";

QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

QJsonObject codeOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value("code").toObject();
}

} // namespace

class TestQuarrioEngineFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QuarrioTestRun> m_run;

    QString dataFolder() const { return m_run->dir.filePath("data/quarrio"); }
    QString noted(const QString &name) const { return m_run->dir.filePath(name); }

    // The fake engine: notes its process id and arguments, copies the files
    // it is handed, then does what the body says.
    void installEngine(const QByteArray &body, const QByteArray &interpreter = "/bin/sh")
    {
        const QByteArray dir = m_run->dir.path().toUtf8();
        const QByteArray script = "#!" + interpreter + "\n"
                                  "echo $$ > '" + dir + "/pid'\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir + "/args'\n"
                                  "previous=\n"
                                  "for a in \"$@\"; do\n"
                                  "  [ \"$previous\" = --cookies ] && cat \"$a\" > '" + dir + "/cookies'\n"
                                  "  [ \"$previous\" = --config-locations ] && cat \"$a\" > '" + dir + "/config'\n"
                                  "  previous=$a\n"
                                  "done\n" + body + "\n";
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + "/yt-dlp");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void setLimits(const QByteArray &limits)
    {
        QDir().mkpath(dataFolder());
        QVERIFY(writeFile(dataFolder() + "/limits", limits));
    }

    void start()
    {
        QString error;
        QVERIFY2(m_run->start(&error), qPrintable(error));
    }

    QByteArray parse(const char *cookies = "")
    {
        const int id = m_run->lib.f.parseUtubedlUrl(kLink, cookies);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Parse), kWait); }();
        return rec().first(id, QuarrioEvent::Parse).text;
    }

    QStringList engineArguments() const
    {
        QString text = QString::fromUtf8(readFile(noted("args")));
        text.chop(1);  // the last line's end
        return text.split('\n');
    }

    int notedPid(const QString &name) const { return readFile(noted(name)).trimmed().toInt(); }

private slots:
    void init()
    {
        m_run.reset(new QuarrioTestRun);
        setLimits("parse=2\nsearch=2\nlist=2\noutput=65536\n");
    }

    void cleanup()
    {
        m_run.reset();
        QCOMPARE(childProcesses(), QList<int>());
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("interpreter");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot start") << QByteArray("/nonexistent/interpreter") << QByteArray() << "3008"
                                      << "the site engine cannot be started";
        QTest::newRow("hanging") << QByteArray("/bin/sh")
                                 << QByteArray("sleep 600 & echo $! > \"$(dirname \"$0\")/../../child\"; wait")
                                 << "3008" << "the site engine gave no answer within 2 s";
        QTest::newRow("crashing") << QByteArray("/bin/sh") << QByteArray("kill -SEGV $$") << "3008"
                                  << "the site engine crashed (signal 11)";
        QTest::newRow("not JSON") << QByteArray("/bin/sh") << QByteArray("echo 'hello, world'") << "3008"
                                  << "the site engine's answer is not JSON";
        QTest::newRow("huge") << QByteArray("/bin/sh") << QByteArray("head -c 5000000 /dev/zero | tr '\\0' x")
                              << "3008" << "the site engine's answer is larger than 65536 bytes";
        QTest::newRow("log-in") << QByteArray("/bin/sh")
                                << QByteArray("echo 'ERROR: [youtube] abc: Sign in to confirm your age. This video "
                                              "may be inappropriate for some users.' >&2; exit 1")
                                << "10003" << "Sign in to confirm your age";
        QTest::newRow("private") << QByteArray("/bin/sh")
                                 << QByteArray("echo \"ERROR: [youtube] abc: Private video. Sign in if you've been "
                                               "granted access to this video\" >&2; exit 1")
                                 << "100032" << "Private video";
        QTest::newRow("unavailable") << QByteArray("/bin/sh")
                                     << QByteArray("echo 'ERROR: [youtube] abc: Video unavailable. This video has "
                                                   "been removed by the uploader' >&2; exit 1")
                                     << "10005" << "Video unavailable";
        QTest::newRow("other error") << QByteArray("/bin/sh")
                                     << QByteArray("echo 'ERROR: Unsupported URL: https://x.example/' >&2; exit 1")
                                     << "3008" << "Unsupported URL: https://x.example/";
        QTest::newRow("silent failure") << QByteArray("/bin/sh") << QByteArray("echo 'it broke' >&2; exit 3")
                                        << "3008" << "the site engine ended with code 3: it broke";
    }

    void faults()
    {
        QFETCH(QByteArray, interpreter);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        installEngine(body, interpreter);
        start();
        const QJsonObject answer = codeOf(parse());
        QCOMPARE(answer["error"].toString(), code);
        QVERIFY2(answer["msg"].toString().startsWith(message), qPrintable(answer["msg"].toString()));
        QCOMPARE(answer["source_url"].toString(), QString(kLink));
        if (code == "10003" || code == "100032")
            QVERIFY(answer["redirect_url"].toString().startsWith("https://accounts.google.com/"));
        // The engine and whatever it started are gone.
        QVERIFY(!processRuns(notedPid("pid")));
        if (QFile::exists(noted("child")))
            QTRY_VERIFY(!processRuns(notedPid("child")));
        QCOMPARE(childProcesses(), QList<int>());
    }

    // The argument list: no configuration, no cache, no proxy from the
    // environment, only the generic reader on the sites origin, and the link
    // last behind "--", so that it never becomes an option.
    void arguments()
    {
        installEngine("echo '{\"id\":\"abc\",\"title\":\"T\",\"formats\":[]}'");
        start();
        const char link[] = "https://www.youtube.com/watch?v=abc;rm -rf ~";
        const int id = m_run->lib.f.parseUtubedlUrl(link, "");
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Parse), kWait);
        QCOMPARE(codeOf(rec().first(id, QuarrioEvent::Parse).text)["error"].toString(), QString("0000"));
        const QStringList args = engineArguments();
        for (const char *option : {"--ignore-config", "--no-cache-dir", "--no-warnings", "-J", "--no-playlist"})
            QVERIFY2(args.contains(option), option);
        QCOMPARE(args.at(args.indexOf("--proxy") + 1), QString());
        QCOMPARE(args.at(args.indexOf("--use-extractors") + 1), QString("generic,html5"));
        QVERIFY(!args.contains("--cookies"));
        QCOMPARE(args.at(args.size() - 2), QString("--"));
        QCOMPARE(args.last(), m_run->sitesOrigin() + "/www.youtube.com/watch?v=abc;rm%20-rf%20~");
    }

    // Cookies go in a private cookie file of the site the engine reads,
    // removed after the run.
    void cookieFile()
    {
        installEngine("echo '{\"id\":\"abc\",\"title\":\"T\",\"formats\":[]}'");
        start();
        QCOMPARE(codeOf(parse("SID=s1; HSID=h=2"))["error"].toString(), QString("0000"));
        const QStringList args = engineArguments();
        const QString file = args.at(args.indexOf("--cookies") + 1);
        QVERIFY(file.startsWith(dataFolder() + "/"));
        QVERIFY(!QFile::exists(file));
        const QByteArray cookies = readFile(noted("cookies"));
        QVERIFY(cookies.contains("127.0.0.1\tFALSE\t/\tFALSE\t0\tSID\ts1\n"));
        QVERIFY(cookies.contains("127.0.0.1\tFALSE\t/\tFALSE\t0\tHSID\th=2\n"));
    }

    // The proxy of setProxyServer, the password in a private file rather
    // than in the argument list that every user of the machine sees.
    void proxy_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("plain") << QByteArray("127.0.0.1:3128") << QByteArray() << "http://127.0.0.1:3128"
                               << QByteArray();
        QTest::newRow("socks") << QByteArray("socks5h://127.0.0.1:1080") << QByteArray() << "socks5h://127.0.0.1:1080"
                               << QByteArray();
        QTest::newRow("with a password") << QByteArray("127.0.0.1:3128") << QByteArray("user:pa ss'1") << QString()
                                         << QByteArray("--proxy 'http://user:pa%20ss%271@127.0.0.1:3128'\n");
    }

    void proxy()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, credentials);
        QFETCH(QString, argument);
        QFETCH(QByteArray, config);
        installEngine("echo '{\"id\":\"abc\",\"title\":\"T\",\"formats\":[]}'");
        start();
        m_run->lib.f.setProxyServer(server.constData(), credentials.constData());
        QCOMPARE(codeOf(parse())["error"].toString(), QString("0000"));
        const QStringList args = engineArguments();
        if (config.isEmpty()) {
            QCOMPARE(args.at(args.indexOf("--proxy") + 1), argument);
        } else {
            QVERIFY(!args.contains("--proxy"));
            QVERIFY(!args.join(' ').contains("pa ss"));
            QCOMPARE(readFile(noted("config")), config);
            QVERIFY(!QFile::exists(args.at(args.indexOf("--config-locations") + 1)));
        }
    }

    // Closing the library during a parse ends the engine at once.
    void terminationDuringParse()
    {
        setLimits("parse=600\n");
        installEngine("sleep 600 & echo $! > \"$(dirname \"$0\")/../../child\"; wait");
        start();
        m_run->lib.f.parseUtubedlUrl(kLink, "");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(noted("child")) && notedPid("child") > 0, kWait);
        m_run->lib.unload();
        QVERIFY(!processRuns(notedPid("pid")));
        QTRY_VERIFY(!processRuns(notedPid("child")));
        QCOMPARE(childProcesses(), QList<int>());
        QTest::qWait(100);
        QVERIFY(rec().all().size() <= 1);  // at most the site table, no answer
    }
};

SONGVANE_TEST_MAIN(TestQuarrioEngineFaults)
#include "tst_quarrioenginefaults.moc"
