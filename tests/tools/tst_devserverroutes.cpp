// The development server's lyrics keyword search ("/lyrics/songs"): the
// keywords the application itself sends find their catalogue song. Its
// installer download honours ranges, and its download page links to it. Its
// sample media are real audio and video, served with ranges.
#include "core/SystemHelpers.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/InstallerRoute.h"
#include "tools/devserver/MediaRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>

// Runs one HTTP server with the development routes for the whole class and checks it through real
// requests, so paths, headers and bodies are tested together. The keyword rows pass through
// songTitles, which reduces a JSON answer to its titles. The range tests build their own
// QNetworkRequest, because they have to set a Range header and read the status back. Expected
// bytes come from the installer function or from an earlier full download. initTestCase must
// succeed first, since the other tests build their URLs from the listening server.
class TestDevServerRoutes : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;

    // The titles of one page of the keyword search.
    QStringList songTitles(const QString &keyword, int page)
    {
        QUrl url(m_server.url() + QStringLiteral("/lyrics/songs"));
        QUrlQuery query;
        // Encoding the keyword first keeps characters such as & or + from being read as query
        // syntax: "Twinkle, Twinkle" becomes "Twinkle%2C%20Twinkle". The encoded form is pure
        // ASCII, so fromLatin1 loses nothing.
        query.addQueryItem(QStringLiteral("keyword"), QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        url.setQuery(query);
        const FetchResult result = fetchWaiting(url, 5000);
        // A failed request returns a marker that no row expects. An empty list would let the rows
        // that expect no song pass while the server is unreachable.
        if (result.error != QNetworkReply::NoError)
            return {QStringLiteral("(request failed)")};
        QStringList titles;
        // An answer of another shape, such as invalid JSON or one without a "data" array, falls
        // through these conversions to an empty array and reads as no match.
        const QJsonArray rows = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("data")).toArray();
        for (const QJsonValue &row : rows)
            titles << row.toObject().value(QStringLiteral("title")).toString();
        return titles;
    }

private slots:
    void initTestCase()
    {
        // The routes go in before the server listens, so the first request already finds them.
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
        // Together with the row above, this shows that either artist of the song finds it,
        // whatever the case of the letters and without the title's commas.
        QTest::newRow("without punctuation, other case") << "twinkle twinkle little star - JANE TAYLOR" << 1 << star;
        QTest::newRow("punctuation left out") << "Oh Susanna" << 1 << QStringList{QStringLiteral("Oh! Susanna")};
        QTest::newRow("words in another order") << "Newton Amazing" << 1 << grace;
        // Part of a title or an artist, as before.
        QTest::newRow("part of a title") << "Grace" << 1 << grace;
        QTest::newRow("part of a word") << "amaz" << 1 << grace;
        // The lists are compared in order, so this row also fixes the order in which the two songs
        // are returned.
        QTest::newRow("one artist of two") << "Stephen Foster" << 1
                                           << QStringList{QStringLiteral("Oh! Susanna"), QStringLiteral("Camptown Races")};
        // Every word must be known.
        QTest::newRow("one word unknown") << "Amazing Grace - Nobody" << 1 << QStringList();
        // "amaz" alone is found as a piece of the title, but "amazin grace" is no unbroken piece
        // of "Amazing Grace", and "amazin" is no whole word of it, so nothing is expected.
        QTest::newRow("misspelt word") << "amazin grace" << 1 << QStringList();
        // No word is left once the punctuation is gone. The expected result is an empty list, not
        // the whole catalogue.
        QTest::newRow("punctuation only") << " - " << 1 << QStringList();
        QTest::newRow("empty") << "" << 1 << QStringList();
        // The same keyword has one match on page 1, so page 2 must be empty; repeating the song
        // there would fail.
        QTest::newRow("second page") << "Amazing Grace-John Newton" << 2 << QStringList();
    }

    void keywordSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(int, page);
        QFETCH(QStringList, titles);
        QCOMPARE(songTitles(keyword, page), titles);
    }

    // A range of the disk image, as a download going on from where it
    // stopped asks for it.
    void installerRanges_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        const qint64 size = devServerInstallerBytes().size();
        QTest::newRow("the start") << qint64(0) << qint64(99);
        // Both ends of a byte range are inclusive, so the last byte is size - 1. With a size of
        // 3145728 the row asks for 3144728 to 3145727, exactly 1000 bytes.
        QTest::newRow("the end") << size - 1000 << size - 1;
    }

    void installerRanges()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        const QByteArray bytes = devServerInstallerBytes();
        QVERIFY(bytes.size() >= 3 * 1024 * 1024);
        QVERIFY(bytes.startsWith("Songvane development server"));
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(m_server.url() + devServerInstallerPath()));
        request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-' + QByteArray::number(to));
        QNetworkReply *reply = manager.get(request);
        // The reply finishes from the event loop, which first runs inside wait, so a spy made
        // after get still sees the signal.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // A server that ignored the Range header would answer 200 with the whole image; 206 shows
        // that the range was honoured.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        QCOMPARE(reply->rawHeader("Content-Range"),
                 "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                     + QByteArray::number(bytes.size()));
        // The + 1 follows from the inclusive end: 0 to 99 is 99 - 0 + 1 = 100 bytes.
        QCOMPARE(reply->readAll(), bytes.mid(int(from), int(to - from + 1)));
        reply->deleteLater();
    }

    void sampleMedia_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("magicAt");
        QTest::newRow("MP3") << devServerSampleMp3Path() << QByteArray("audio/mpeg") << QByteArray("ID3") << 0;
        // An MP4 file opens with a four-byte box length, and the box type "ftyp" follows it, hence
        // offset 4; an ID3 tag starts at the very first byte.
        QTest::newRow("MP4") << devServerSampleMp4Path() << QByteArray("video/mp4") << QByteArray("ftyp") << 4;
    }

    // A few seconds of media, the same bytes every time, and a range of them
    // as a download going on asks for it.
    void sampleMedia()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, magic);
        QFETCH(int, magicAt);
        const FetchResult whole = fetchWaiting(QUrl(m_server.url() + path), 60000);
        QCOMPARE(whole.error, QNetworkReply::NoError);
        QVERIFY(whole.body.size() > 10000);
        QCOMPARE(whole.body.mid(magicAt, magic.size()), magic);

        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(m_server.url() + path));
        // A range without an end runs to the last byte, so the answer must equal the full download
        // without its first 100 bytes.
        request.setRawHeader("Range", "bytes=100-");
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), type);
        QCOMPARE(reply->readAll(), whole.body.mid(100));
        reply->deleteLater();
    }

    void downloadPageLinksTheInstaller()
    {
        const FetchResult page = fetchWaiting(QUrl(m_server.url() + devServerDownloadPagePath()), 5000);
        QCOMPARE(page.error, QNetworkReply::NoError);
        // The closing quote is part of the search, so a link to a longer path that merely begins
        // with the installer's does not count.
        QVERIFY(page.body.contains("href=\"" + devServerInstallerPath().toUtf8() + "\""));
    }
};

SONGVANE_TEST_MAIN(TestDevServerRoutes)
#include "tst_devserverroutes.moc"
