#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/OldStoreDataImportRun.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

namespace {

// Warnings of the import, with the thread that wrote them.
QMutex s_logMutex;
QList<QPair<QString, QThread *>> s_warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("[DataManage::")))
        return;
    QMutexLocker locker(&s_logMutex);
    s_warnings.append({message, QThread::currentThread()});
}

int warningCount()
{
    QMutexLocker locker(&s_logMutex);
    return s_warnings.size();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestOldStoreDataImport : public QObject
{
    Q_OBJECT

private:
    QObject m_owner;
    QString m_musicFolder;

    void writeStore(const QByteArray &content)
    {
        QVERIFY(writeFile(StoragePath::oldAppStoreInfoPath(), content));
    }

private slots:
    void initTestCase()
    {
        DataManage::Instance(&m_owner); // made in the GUI thread, as at start-up
        m_musicFolder = QDir::homePath() + QStringLiteral("/Old Music");
        QVERIFY(writeFile(m_musicFolder + QStringLiteral("/song.mp3"), "ID3"));
        QVERIFY(writeFile(m_musicFolder + QStringLiteral("/other.m4a"), "ftyp"));
        QVERIFY(QDir().mkpath(m_musicFolder + QStringLiteral("/sub folder")));
        qInstallMessageHandler(recordWarnings);
    }

    void init()
    {
        QFile::remove(StoragePath::oldAppStoreInfoPath());
        QMutexLocker locker(&s_logMutex);
        s_warnings.clear();
    }

    void taskRunsOnceAndDeletesItself()
    {
        // Without the older store's file there is nothing to import.
        QThreadPool pool;
        auto *task = new OldStoreDataImportRun(nullptr);
        QVERIFY(task->autoDelete());
        QSignalSpy deleted(task, &QObject::destroyed);
        pool.start(task);
        QVERIFY(pool.waitForDone(10000));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(warningCount(), 0);
    }

    void storesThatImportNothing_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::newRow("not json") << QByteArray("{\"musicFolderPath\": ");
        QTest::newRow("an array") << QByteArray("[\"musicFolderPath\"]");
        QTest::newRow("folder missing")
            << QByteArray("{\"musicFolderPath\": \"/nowhere/at/all\"}");
        QTest::newRow("json after a NUL") << QByteArray("\0{\"musicFolderPath\": \"x\"}", 26);
    }

    void storesThatImportNothing()
    {
        QFETCH(QByteArray, store);
        writeStore(store);
        DataManage::Instance()->importOldStoreData();
        QCOMPARE(warningCount(), 0);
    }

    void importRunsOnTheImportPool()
    {
        // Text after a NUL is not read; the video folder is not named.
        writeStore(QJsonDocument(QJsonObject{{QStringLiteral("musicFolderPath"), m_musicFolder}})
                       .toJson()
                   + QByteArray("\0garbage", 8));
        DataManage::Instance()->importOldStoreDataRun();
        // The files found are reported, as they cannot be filed yet.
        QTRY_COMPARE(warningCount(), 1);
        QMutexLocker locker(&s_logMutex);
        // Both plain files of the music folder, but not the sub-folder.
        QVERIFY(s_warnings.first().first.contains(QLatin1String("2 files of kind 1")));
        QVERIFY(s_warnings.first().second != thread());
    }
};

SONGVANE_TEST_MAIN(TestOldStoreDataImport)
#include "tst_oldstoredataimport.moc"
