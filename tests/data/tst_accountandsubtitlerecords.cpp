#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

using DatabaseFixtures::readColumn;

class TestAccountAndSubtitleRecords : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileCounter = 0;
    QString m_path;
    std::unique_ptr<Database> m_db;
    qint64 m_now = 0;

    // Each e-mail stored one second after the one before, as a user would.
    void remember(const QString &email)
    {
        m_now += 1;
        m_db->insertLoginEmail(email, QString());
    }

    QVariantList storedEmails()
    {
        return readColumn(m_path, QStringLiteral("SELECT email FROM login_emails ORDER BY id"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter));
        m_db = LibraryFixtures::openDatabase(m_path);
        m_now = QDateTime::currentSecsSinceEpoch();
        m_db->setClock([this] { return m_now; });
    }

    void cleanup()
    {
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void upsertMovesAddressToFront()
    {
        remember(QStringLiteral("o'brien@x.com"));
        remember(QStringLiteral("b@x.com"));
        m_now += 1;
        m_db->insertLoginEmail(QStringLiteral("o'brien@x.com"), QStringLiteral("p'w"));

        QCOMPARE(storedEmails(),
                 (QVariantList{QStringLiteral("o'brien@x.com"), QStringLiteral("b@x.com")}));
        QCOMPARE(m_db->allLoginEmailList(),
                 (QStringList{QStringLiteral("o'brien@x.com"), QStringLiteral("b@x.com")}));
        const QString expectedTime = QDateTime::fromSecsSinceEpoch(m_now).toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT pwd || ' ' || createtm FROM "
                                                   "login_emails WHERE email = ?"),
                            {QStringLiteral("o'brien@x.com")}),
                 QVariantList{QStringLiteral("p'w ") + expectedTime});
    }

    void emptyPasswordIsStored()
    {
        // The only writer passes an empty (often null) text; the column
        // refuses NULL.
        m_db->insertLoginEmail(QStringLiteral("a@x.com"), QString());
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT pwd FROM login_emails")),
                 QVariantList{QString("")});
    }

    void searchListsNewestSixContainingText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty text: newest six")
            << QString() << QStringList{"g@y.org", "f@x.com", "e@y.org", "d@x.com", "c@y.org",
                                        "O'Neil@X.com"};
        QTest::newRow("part of the address, any letter case")
            << QStringLiteral("X.CoM") << QStringList{"f@x.com", "d@x.com", "O'Neil@X.com",
                                                      "a@x.com"};
        QTest::newRow("apostrophe") << QStringLiteral("o'n") << QStringList{"O'Neil@X.com"};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
    }

    void searchListsNewestSixContainingText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        for (const char *email : {"a@x.com", "O'Neil@X.com", "c@y.org", "d@x.com", "e@y.org",
                                  "f@x.com", "g@y.org"})
            remember(QString::fromLatin1(email));
        QCOMPARE(m_db->loginEmailList(text).toList(), expected);
    }

    void deleteMatchesExactAddress()
    {
        QVERIFY(m_db->allLoginEmailList().isEmpty());
        remember(QStringLiteral("o'brien@x.com"));
        remember(QStringLiteral("O'Brien@x.com"));

        m_db->deleteLoginEmail(QStringLiteral("nobody@x.com"));
        QCOMPARE(storedEmails().size(), 2);
        m_db->deleteLoginEmail(QStringLiteral("o'brien@x.com"));
        QCOMPARE(storedEmails(), QVariantList{QStringLiteral("O'Brien@x.com")});
    }

    void subtitleRecordsFollowTheirFile()
    {
        const QString en = QStringLiteral("/Music/Don't Stop %1.en.srt");
        const QString fr = QStringLiteral("/Music/Don't Stop %1.fr.srt");
        m_db->insertDownloadedSubtitles(7, en);
        m_db->insertDownloadedSubtitles(7, fr);
        m_db->insertDownloadedSubtitles(8, QStringLiteral("/Music/other.srt"));
        QCOMPARE(m_db->getDownloadedSubtitles(7), (QVector<QString>{en, fr}));
        QVERIFY(m_db->getDownloadedSubtitles(9).isEmpty());

        // The media file gets a new name: each subtitle file is moved and its
        // own record renamed, so the two stay apart.
        const QString newEn = QStringLiteral("/New/It's %2.en.srt");
        const QString newFr = QStringLiteral("/New/It's %2.fr.srt");
        m_db->updateDownloadedSubtitles(7, en, newEn);
        m_db->updateDownloadedSubtitles(7, fr, newFr);
        QCOMPARE(m_db->getDownloadedSubtitles(7), (QVector<QString>{newEn, newFr}));

        m_db->removeDownloadedSubtitles(7);
        QVERIFY(m_db->getDownloadedSubtitles(7).isEmpty());
        QCOMPARE(m_db->getDownloadedSubtitles(8), QVector<QString>{"/Music/other.srt"});
    }

    // Several rows at once: their files row by row in the order asked, each
    // row's in the order stored, and only their records go.
    void subtitleRecordsOfSeveralRows()
    {
        m_db->insertDownloadedSubtitles(7, QStringLiteral("/7.en.srt"));
        m_db->insertDownloadedSubtitles(8, QStringLiteral("/8.srt"));
        m_db->insertDownloadedSubtitles(7, QStringLiteral("/7.fr.srt"));
        m_db->insertDownloadedSubtitles(9, QStringLiteral("/9.lrc"));
        QCOMPARE(m_db->getDownloadedSubtitles(QVector<int>{8, 7, 5}),
                 (QVector<QString>{"/8.srt", "/7.en.srt", "/7.fr.srt"}));
        QVERIFY(m_db->getDownloadedSubtitles(QVector<int>{}).isEmpty());

        m_db->removeDownloadedSubtitles(QVector<int>{7, 8, 5});
        QVERIFY(m_db->getDownloadedSubtitles(QVector<int>{7, 8}).isEmpty());
        QCOMPARE(m_db->getDownloadedSubtitles(9), QVector<QString>{"/9.lrc"});
    }

    void singleRecordUpdateByFileId()
    {
        m_db->insertDownloadedSubtitles(7, QStringLiteral("/a.srt"));
        m_db->updateDownloadedSubtitles(7, QStringLiteral("/b's.srt"));
        QCOMPARE(m_db->getDownloadedSubtitles(7), QVector<QString>{"/b's.srt"});
    }
};

SONGVANE_TEST_MAIN(TestAccountAndSubtitleRecords)
#include "tst_accountandsubtitlerecords.moc"
