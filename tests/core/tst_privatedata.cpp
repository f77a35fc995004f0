// The data folder holds the account's token, record and remembered password
// (in the database) and the cookies: it and its files are the user's alone,
// on a first start and after an earlier version left them readable.
#include "core/Config.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// The permission bits, -1 when the path cannot be examined.
int modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

QString modeText(int mode)
{
    return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0'));
}

QString dataFolder()
{
    return StoragePath::defaultAppDataPath();
}

QStringList databaseFiles()
{
    const QString db = StoragePath::defaultDBPathName();
    return {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
}

} // namespace

class TestPrivateData : public QObject
{
    Q_OBJECT

private slots:
    // Runs first, in the test's fresh home: what a first start makes.
    void firstStartInAFreshHome()
    {
        QVERIFY(!QFileInfo::exists(dataFolder()));
        StoragePath::makeAppDataPrivate();
        QSignalSpy used(StoragePath::Instance(), &StoragePath::sUseLocation);
        Database::Instance();
        QTRY_COMPARE(used.size(), 1);
        Config::Instance()->setAccountToken(QStringLiteral("secret-token"));
        Config::Instance()->setRememberUserPwd(QStringLiteral("secret password"));
        QCOMPARE(StoragePath::lan(QStringLiteral("de")), QStringLiteral("de"));

        QCOMPARE(modeText(modeOf(dataFolder())), modeText(0700));
        for (const QString &file : databaseFiles()) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QCOMPARE(modeText(modeOf(file)), modeText(0600));
        }
        QCOMPARE(modeText(modeOf(StoragePath::languageFilePath())), modeText(0600));
    }

    // What an earlier version left (folders 0755, files 0644, the web
    // engine's cookie file among them) is tightened; a link is not followed.
    void earlierHomeIsTightened()
    {
        const QString cookies = StoragePath::cookiesPath();
        QVERIFY(QDir().mkpath(QFileInfo(cookies).path()));
        QVERIFY(writeWholeFile(cookies, "cookie rows"));
        const QString played = StoragePath::defaultCurMusicInfoPath();
        QVERIFY(writeWholeFile(played, "last played"));
        const QString outside = QDir::homePath() + QStringLiteral("/Music/song.lrc");
        QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
        QVERIFY(writeWholeFile(outside, "[00:01.00]la"));
        QVERIFY(setMode(outside, 0644));
        const QString link = dataFolder() + QStringLiteral("storage/song-link.lrc");
        QVERIFY(QFile::link(outside, link));

        QStringList folders{dataFolder()};
        QStringList files;
        QDirIterator it(dataFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isSymLink())
                continue;
            (it.fileInfo().isDir() ? folders : files) << QDir::cleanPath(it.filePath());
        }
        for (const QString &folder : folders)
            QVERIFY(setMode(folder, 0755));
        for (const QString &file : files)
            QVERIFY(setMode(file, 0644));
        for (const QString &expected :
             databaseFiles() + QStringList{StoragePath::languageFilePath(), cookies, played})
            QVERIFY2(files.contains(QDir::cleanPath(expected)), qPrintable(expected));

        StoragePath::makeAppDataPrivate();

        for (const QString &folder : folders)
            QCOMPARE(modeText(modeOf(folder)) + QLatin1Char(' ') + folder, modeText(0700) + QLatin1Char(' ') + folder);
        for (const QString &file : files)
            QCOMPARE(modeText(modeOf(file)) + QLatin1Char(' ') + file, modeText(0600) + QLatin1Char(' ') + file);
        QCOMPARE(modeText(modeOf(outside)), modeText(0644));
        QCOMPARE(readWholeFile(link), QByteArray("[00:01.00]la"));
    }
};

SONGVANE_TEST_MAIN(TestPrivateData)
#include "tst_privatedata.moc"
