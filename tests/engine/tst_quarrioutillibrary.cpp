// The wrapper with the real download library, loaded from the folder of the
// executable as the application loads it.
#include "core/Endpoints.h"
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

// Drives one wrapper, shared by both tests, through the real library against local servers.
// initTestCase points the Sites origin at m_sites before it creates the wrapper and hands over the
// data folder, because the origin is written into that folder during this set-up. Each test then
// starts an operation, which returns an id, and waits in the event loop until the wrapper's
// signals carry that id back. cleanupTestCase ends the library's work before it deletes the
// wrapper.
class TestQuarrioutilLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_sites;
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        QVERIFY(m_sites.listen(true));
        Endpoints::setOrigin(Endpoints::Sites, m_sites.url() + "/sites");
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        // The argument joins two paths with a quote character: the data folder in front, the
        // Python archive behind. The origin file is opened directly afterwards without waiting, so
        // it must be on disk when this call returns.
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        // The library learns where site pages are read from the wrapper.
        QFile origin(m_dir.filePath("data/quarrio/sites-origin"));
        QVERIFY(origin.open(QIODevice::ReadOnly));
        QCOMPARE(origin.readAll(), (m_sites.url() + "/sites\n").toUtf8());
    }

    void cleanupTestCase()
    {
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void downloadThroughTheWrapper()
    {
        Quarrioutil &wrapper = *m_wrapper;
        QTemporaryDir &dir = m_dir;

        TestHttpServer server;
        QVERIFY(server.listen(true));
        const QByteArray body(300 * 1024, 'q');
        HttpResponse response = HttpResponse::text(200, body, "application/octet-stream");
        server.route("GET", "/file.bin", response);

        // Receivers in this thread get the signals queued, as the GUI does.
        QObject receiver;
        QList<QVariantList> begins, dones;
        QStringList order;
        QList<bool> emittedHere;
        connect(&wrapper, &Quarrioutil::sDownloadBegin, &receiver, [&](int id, int code, qlonglong total, bool live) {
            begins << QVariantList{id, code, total, live};
            order << "begin";
        });
        // Runs of progress reports collapse into one entry, since their number varies with timing:
        // begin, progress, progress, done is kept as begin, progress, done.
        connect(&wrapper, &Quarrioutil::sDownloading, &receiver, [&] {
            if (order.isEmpty() || order.last() != "progress")
                order << "progress";
        });
        connect(&wrapper, &Quarrioutil::sDownloadDone, &receiver, [&](int id, int threadIdx) {
            dones << QVariantList{id, threadIdx};
            order << "done";
        });
        // The direct receiver runs on the emitting thread: it hands what it saw
        // to this thread instead of writing the list there.
        connect(&wrapper, &Quarrioutil::sDownloadDone, &receiver, [&] {
            const bool here = QThread::currentThread() == qApp->thread();
            QMetaObject::invokeMethod(&receiver, [&emittedHere, here] { emittedHere << here; }, Qt::QueuedConnection);
        }, Qt::DirectConnection);

        const QString target = dir.filePath("file.bin");
        const int id = wrapper.DownloadFile(server.url() + "/file.bin&xmlink_quality=128", target, "", false, 0, 0);
        // A download that did not start gives -1 and ends the test here rather than after the 60
        // second wait.
        QVERIFY(id >= 2);
        QTRY_COMPARE_WITH_TIMEOUT(dones.size(), 1, 60000);
        QCOMPARE(begins.size(), 1);
        // The reported total must equal the served size, 300 * 1024 = 307200 bytes.
        QCOMPARE(begins.first(), (QVariantList{id, 200, qlonglong(body.size()), false}));
        QCOMPARE(dones.first(), (QVariantList{id, -1}));
        QCOMPARE(order, (QStringList{"begin", "progress", "done"}));
        // The direct receiver's note is posted as an event of its own, so it may still be waiting
        // when dones is filled. The value false says that the signal was emitted outside the GUI
        // thread.
        QTRY_COMPARE(emittedHere, QList<bool>{false});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QCOMPARE(server.requests("/file.bin").size(), 1);  // the quality suffix was cut off

        QVERIFY(wrapper.IsSearchlistUrl("https://www.youtube.com/playlist?list=x"));
        QVERIFY(wrapper.IsSearchMixedUlr("https://www.youtube.com/watch?v=x&list=y"));
        QVERIFY(!wrapper.IsSearchMixedUlr("https://www.youtube.com/watch?v=x&list=y&CorvantisList=1"));
    }

    // A short link is read under the main host, from the sites origin.
    void siteLinkIsReadFromTheSitesOrigin()
    {
        QObject receiver;
        QList<QVariantList> answers;
        connect(m_wrapper, &Quarrioutil::sParseUtubedlUrl, &receiver,
                [&](int id, int code, QString text, int page, int idx) { answers << QVariantList{id, code, text, page, idx}; });
        const int id = m_wrapper->ParseUtubedlUrl("https://youtu.be/abc", 2, 5, false);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 30000);
        QCOMPARE(answers.first().at(0).toInt(), id);
        // The status is 200 although the page does not exist: the failure is carried in the JSON
        // text, so the code object has to be read as well.
        QCOMPARE(answers.first().at(1).toInt(), 200);
        // Skipping id, status and text leaves the page 2 and index 5 that were given to the call,
        // returned unchanged.
        QCOMPARE(answers.first().mid(3), (QVariantList{2, 5}));
        const QJsonObject code = QJsonDocument::fromJson(answers.first().at(2).toString().toUtf8())
                                     .object().value("code").toObject();
        QCOMPARE(code.value("error").toString(), QString("10005"));  // no such page
        QCOMPARE(code.value("source_url").toString(), QString("https://www.youtube.com/abc"));
        // The requested path is made of the origin's /sites, the main host and the link's own
        // path, and it is fetched once.
        QCOMPARE(m_sites.requestCount("/sites/www.youtube.com/abc"), 1);
    }
};

SONGVANE_TEST_MAIN(TestQuarrioutilLibrary)
#include "tst_quarrioutillibrary.moc"
