// The wrapper with the real download library, loaded from the folder of the
// executable as the application loads it.
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

class TestQuarrioutilLibrary : public QObject
{
    Q_OBJECT

private slots:
    void downloadThroughTheWrapper()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        Quarrioutil wrapper;
        QVERIFY(wrapper.isLibraryLoaded());
        QTemporaryDir dir;
        wrapper.CheckUpdateYoutbueDl(dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                     + "/../Resources/python3.zip");

        TestHttpServer server;
        QVERIFY(server.listen(true));
        const QByteArray body(300 * 1024, 'q');
        HttpResponse response = HttpResponse::text(200, body, "application/octet-stream");
        server.route("GET", "/file.bin", response);

        // Receivers in this thread get the signals queued, as the GUI does.
        QList<QVariantList> begins, dones;
        QList<bool> emittedHere;
        connect(&wrapper, &Quarrioutil::sDownloadBegin, this,
                [&](int id, int code, qlonglong total, bool live) { begins << QVariantList{id, code, total, live}; });
        connect(&wrapper, &Quarrioutil::sDownloadDone, this, [&](int id, int threadIdx) {
            dones << QVariantList{id, threadIdx};
        });
        connect(&wrapper, &Quarrioutil::sDownloadDone, &wrapper,
                [&] { emittedHere << (QThread::currentThread() == qApp->thread()); }, Qt::DirectConnection);

        const QString target = dir.filePath("file.bin");
        const int id = wrapper.DownloadFile(server.url() + "/file.bin&xmlink_quality=128", target, "", false, 0, 0);
        QVERIFY(id >= 2);
        QTRY_COMPARE_WITH_TIMEOUT(dones.size(), 1, 60000);
        QCOMPARE(begins.size(), 1);
        QCOMPARE(begins.first(), (QVariantList{id, 200, qlonglong(body.size()), false}));
        QCOMPARE(dones.first(), (QVariantList{id, -1}));
        QCOMPARE(emittedHere, QList<bool>{false});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QCOMPARE(server.requests("/file.bin").size(), 1);  // the quality suffix was cut off

        QVERIFY(!wrapper.IsSearchlistUrl("https://www.youtube.com/playlist?list=x"));
        QVERIFY(!wrapper.IsSearchMixedUlr("https://www.youtube.com/watch?v=x&list=y"));
        wrapper.TerminationAll();
    }
};

SONGVANE_TEST_MAIN(TestQuarrioutilLibrary)
#include "tst_quarrioutillibrary.moc"
