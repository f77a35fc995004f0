// The domain the download library writes a site's cookies for when it
// hands them to the site engine: the site's registrable domain from the
// public-suffix list, never a public suffix shared by other sites.
#include "engine/quarrio/CookieDomain.h"
#include "tests/support/TestEnvironment.h"

using quarrio::CookieDomain;

// Data-driven: each row gives a host and the exact bytes expected back. A leading dot in the
// expected value marks a registrable domain, shared by the hosts under it. Without the dot, the
// host has no such domain and its cookies stay with that one name.
class TestCookieDomain : public QObject
{
    Q_OBJECT

private slots:
    void forHost_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("domain");
        QTest::newRow("site under .com") << QByteArray("www.youtube.com") << QByteArray(".youtube.com");
        QTest::newRow("its bare name") << QByteArray("youtube.com") << QByteArray(".youtube.com");
        QTest::newRow("deep host") << QByteArray("a.b.music.youtube.com") << QByteArray(".youtube.com");
        QTest::newRow("site under a two-label suffix") << QByteArray("www.bbc.co.uk") << QByteArray(".bbc.co.uk");
        QTest::newRow("its bare name under a two-label suffix") << QByteArray("bbc.co.uk") << QByteArray(".bbc.co.uk");
        // A suffix has no label in front of it to make a site, so it comes back without a dot.
        // ".co.uk" would hand the cookie to every site under it.
        QTest::newRow("two-label suffix itself") << QByteArray("co.uk") << QByteArray("co.uk");
        QTest::newRow("three-label suffix") << QByteArray("www.shop.kawasaki.jp") << QByteArray(".www.shop.kawasaki.jp");
        QTest::newRow("exception to a wildcard suffix") << QByteArray("www.city.kawasaki.jp")
                                                        << QByteArray(".city.kawasaki.jp");
        QTest::newRow("hosting suffix") << QByteArray("someone.github.io") << QByteArray(".someone.github.io");
        QTest::newRow("hosting suffix itself") << QByteArray("github.io") << QByteArray("github.io");
        QTest::newRow("top-level domain") << QByteArray("com") << QByteArray("com");
        // Addresses have no labels to cut. Treating this one as a name and keeping its last labels
        // would give something like ".0.1".
        QTest::newRow("IPv4 address") << QByteArray("127.0.0.1") << QByteArray("127.0.0.1");
        QTest::newRow("IPv6 address") << QByteArray("[::1]") << QByteArray("[::1]");
        QTest::newRow("local name") << QByteArray("localhost") << QByteArray("localhost");
        // A final dot makes an absolute name of the same host; a name with an
        // empty label is no site's and keeps its cookies to itself.
        QTest::newRow("absolute name") << QByteArray("www.bbc.co.uk.") << QByteArray(".bbc.co.uk");
        QTest::newRow("absolute bare name") << QByteArray("bbc.co.uk.") << QByteArray(".bbc.co.uk");
        QTest::newRow("absolute name under .com") << QByteArray("www.youtube.com.") << QByteArray(".youtube.com");
        QTest::newRow("two final dots") << QByteArray("bbc.co.uk..") << QByteArray("bbc.co.uk..");
        QTest::newRow("two final dots after a host") << QByteArray("www.bbc.co.uk..")
                                                     << QByteArray("www.bbc.co.uk..");
        // The final dot stays here because the host is returned as it came; it is dropped only
        // where a registrable domain is found, as in "bbc.co.uk." above.
        QTest::newRow("absolute two-label suffix") << QByteArray("co.uk.") << QByteArray("co.uk.");
        QTest::newRow("absolute hosting suffix") << QByteArray("github.io.") << QByteArray("github.io.");
        QTest::newRow("empty label inside") << QByteArray("www..bbc.co.uk") << QByteArray("www..bbc.co.uk");
        // The leading dot is removed, yet the result has none either, so this input is not widened
        // to the whole site as plain "bbc.co.uk" is.
        QTest::newRow("leading dot") << QByteArray(".bbc.co.uk") << QByteArray("bbc.co.uk");
        QTest::newRow("leading dot before a suffix") << QByteArray(".co.uk") << QByteArray("co.uk");
        QTest::newRow("dots only") << QByteArray("..") << QByteArray("");
    }

    void forHost()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, domain);
        QCOMPARE(QByteArray::fromStdString(CookieDomain::forHost(host.toStdString())), domain);
    }
};

SONGVANE_TEST_MAIN(TestCookieDomain)
#include "tst_cookiedomain.moc"
