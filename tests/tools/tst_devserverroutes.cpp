// The development server's lyrics keyword search ("/lyrics/songs"): the
// keywords the application itself sends find their catalogue song.
#include "core/SystemHelpers.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

class TestDevServerRoutes : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;

    // The titles of one page of the keyword search.
    QStringList songTitles(const QString &keyword, int page)
    {
        QUrl url(m_server.url() + QStringLiteral("/lyrics/songs"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("keyword"), QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        url.setQuery(query);
        const FetchResult result = fetchWaiting(url, 5000);
        if (result.error != QNetworkReply::NoError)
            return {QStringLiteral("(request failed)")};
        QStringList titles;
        const QJsonArray rows = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("data")).toArray();
        for (const QJsonValue &row : rows)
            titles << row.toObject().value(QStringLiteral("title")).toString();
        return titles;
    }

private slots:
    void initTestCase()
    {
        installDevServerRoutes(m_server);
        QVERIFY(m_server.listen(true));
    }

    void keywordSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("titles");

        const QStringList grace{QStringLiteral("Amazing Grace")};
        const QStringList star{QStringLiteral("Twinkle, Twinkle, Little Star")};
        // What the editor's search sends for a title from the tags, and what
        // the search tip suggests.
        QTest::newRow("title-artist") << "Amazing Grace-John Newton" << 1 << grace;
        QTest::newRow("title - artist") << "Amazing Grace - John Newton" << 1 << grace;
        QTest::newRow("title with commas-second artist") << "Twinkle, Twinkle, Little Star-Ann Taylor" << 1 << star;
        QTest::newRow("without punctuation, other case") << "twinkle twinkle little star - JANE TAYLOR" << 1 << star;
        QTest::newRow("punctuation left out") << "Oh Susanna" << 1 << QStringList{QStringLiteral("Oh! Susanna")};
        QTest::newRow("words in another order") << "Newton Amazing" << 1 << grace;
        // Part of a title or an artist, as before.
        QTest::newRow("part of a title") << "Grace" << 1 << grace;
        QTest::newRow("part of a word") << "amaz" << 1 << grace;
        QTest::newRow("one artist of two") << "Stephen Foster" << 1
                                           << QStringList{QStringLiteral("Oh! Susanna"), QStringLiteral("Camptown Races")};
        // Every word must be known.
        QTest::newRow("one word unknown") << "Amazing Grace - Nobody" << 1 << QStringList();
        QTest::newRow("misspelt word") << "amazin grace" << 1 << QStringList();
        QTest::newRow("punctuation only") << " - " << 1 << QStringList();
        QTest::newRow("empty") << "" << 1 << QStringList();
        QTest::newRow("second page") << "Amazing Grace-John Newton" << 2 << QStringList();
    }

    void keywordSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(int, page);
        QFETCH(QStringList, titles);
        QCOMPARE(songTitles(keyword, page), titles);
    }
};

SONGVANE_TEST_MAIN(TestDevServerRoutes)
#include "tst_devserverroutes.moc"
