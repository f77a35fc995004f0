/*
 * Checks how the JSON list of search tabs per site is read and handed out, first with the brand's
 * own resource and then with crafted ones. The tests share the one SouceInfo instance, and what
 * the last parse left in it is what the getters return. So init() reloads the brand's list before
 * each test, and load() puts a crafted list in its place. Tabs come back as pairs of key and shown
 * name, in that order.
 */
#include "core/SouceInfo.h"
#include "tests/core/BrandFolder.h"
#include "tests/support/TestEnvironment.h"

using Tabs = QList<QPair<QString, QString>>;
// Needed to carry Tabs through a test data column. The alias also keeps the comma inside QPair out
// of the macro, which would take it for a second argument.
Q_DECLARE_METATYPE(Tabs)

class TestSouceInfo : public QObject
{
    Q_OBJECT

private:
    // A failing QVERIFY in here returns only from this helper; the calling test goes on with the
    // list it had before.
    static void load(const QByteArray &source)
    {
        BrandFolder folder;
        QVERIFY(folder.write("source", source));
        SouceInfo::instance()->parse(folder.path());
    }

private slots:
    // Runs before every data row too, so no crafted list leaks into the next test.
    void init() { SouceInfo::instance()->parse(); }

    void keywordTabsOfTheBrand_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<Tabs>("tabs");
        QTest::addColumn<QString>("checked");

        const Tabs videos{{"Videos", "Videos"}};
        QTest::newRow("other sites") << 0 << videos << "unchanged";
        QTest::newRow("YouTube") << 1 << Tabs{{"Music", "Music"}, {"Videos", "Videos"}, {"Shorts", "Shorts"}}
                                 << "Videos";
        for (int site = 2; site <= 6; ++site)
            QTest::addRow("site %d", site) << site << videos << "unchanged";
        QTest::newRow("TikTok") << 7 << Tabs{{"tiktok_videos", "Videos"}, {"tiktok_live", "Live"}}
                                << "tiktok_videos";
        QTest::newRow("adult sites") << 8 << Tabs() << "unchanged";
        QTest::newRow("unknown site") << 42 << Tabs() << "unchanged";
    }

    void keywordTabsOfTheBrand()
    {
        QFETCH(int, site);
        QFETCH(Tabs, tabs);
        QFETCH(QString, checked);
        // The key is passed by reference and written only when the site has a marked tab. The
        // starting text therefore shows whether it was touched: site 1 turns it into "Videos",
        // site 0 leaves it.
        QString key = QStringLiteral("unchanged");
        QCOMPARE(SouceInfo::instance()->getKeywordSearchMap(site, key), tabs);
        QCOMPARE(key, checked);
    }

    void linkTabsOfTheBrand()
    {
        SouceInfo *info = SouceInfo::instance();
        // The parentheses around Tabs are needed: the preprocessor does not treat braces as
        // grouping and would split the macro's arguments at the commas.
        QCOMPARE(info->getUrlSearchMap(1), (Tabs{{"yt_channel_videos", "Videos"},
                                                 {"yt_channel_shorts", "Videos"},
                                                 {"yt_channel_streams", "Videos"},
                                                 {"playlist", "playlist"}}));
        QCOMPARE(info->getUrlSearchMap(7), (Tabs{{"tiktok_account_videos", "Videos"},
                                                 {"tiktok_account_image", "Image"},
                                                 {"tiktok_account_favorites", "Favorites"},
                                                 {"tiktok_account_liked", "Liked"},
                                                 {"tiktok_tag", "tiktok_tag"},
                                                 {"playlist", "playlist"},
                                                 {"slideshow", "slideshow"}}));
        for (int site : {0, 2, 3, 4, 5, 6, 8})
            QVERIFY2(info->getUrlSearchMap(site).isEmpty(), qPrintable(QString::number(site)));
        QVERIFY(info->getYoutobeChannelMap().isEmpty());
    }

    void craftedFiles()
    {
        load(R"([
            {"keywordSerch": [{"name": "A", "key": "a"}]},
            {"searchSiteType": 1,
             "keywordSerch": [{"name": "M", "key": "m", "isCheck": false}, {"name": "V", "key": "v"},
                              {"name": "S", "key": "s", "isCheck": true}],
             "channel": [{"name": "Channel videos", "key": "c1"}, {"key": "c2"}]},
            {"searchSiteType": 1, "keywordSerch": [{"name": "Later", "key": "later", "isCheck": true}],
             "urlSearch": [{"name": "Later", "key": "later"}]},
            {"searchSiteType": 4, "keywordSerch": [{"name": "M", "key": "m", "isCheck": false}]},
            {"searchSiteType": 5, "keywordSerch": "not a list", "urlSearch": [7, {"name": "N"}]}
        ])");
        SouceInfo *info = SouceInfo::instance();

        // A missing site number counts as 0.
        QString key;
        QCOMPARE(info->getKeywordSearchMap(0, key), (Tabs{{"a", "A"}}));
        QCOMPARE(key, QString());

        // The last marked tab wins; the first entry of a site is the only one.
        QCOMPARE(info->getKeywordSearchMap(1, key), (Tabs{{"m", "M"}, {"v", "V"}, {"s", "S"}}));
        QCOMPARE(key, QStringLiteral("s"));
        // The second entry for site 1 does have a urlSearch, so an empty result shows that entries
        // are not merged.
        QVERIFY(info->getUrlSearchMap(1).isEmpty());
        QCOMPARE(info->getYoutobeChannelMap(), (Tabs{{"c1", "Channel videos"}, {"c2", ""}}));

        // "isCheck": false marks the tab all the same.
        QCOMPARE(info->getKeywordSearchMap(4, key).size(), 1);
        QCOMPARE(key, QStringLiteral("m"));

        // Wrong types read as empty members.
        key = QStringLiteral("kept");
        QVERIFY(info->getKeywordSearchMap(5, key).isEmpty());
        QCOMPARE(key, QStringLiteral("kept"));
        // Inside a tab list a non-object still yields a pair: 7 gives two empty strings, and the
        // object without a key gives an empty key with "N".
        QCOMPARE(info->getUrlSearchMap(5), (Tabs{{"", ""}, {"", "N"}}));
    }

    // Elements that are not objects are no entries and do not hide site 0.
    void nonObjectElements()
    {
        // The stray elements come first on purpose: read as entries without a site number they
        // would count as site 0, and the first entry of a site wins.
        load(R"([5, "x", null, {"searchSiteType": 0, "keywordSerch": [{"name": "A", "key": "a"}]}])");
        QString key;
        QCOMPARE(SouceInfo::instance()->getKeywordSearchMap(0, key), (Tabs{{"a", "A"}}));
    }

    void badResources()
    {
        SouceInfo *info = SouceInfo::instance();
        QString key;
        QVERIFY(!info->getKeywordSearchMap(1, key).isEmpty());

        // A resource that does not open leaves the list as it was.
        BrandFolder empty;
        info->parse(empty.path());
        QVERIFY(!info->getKeywordSearchMap(1, key).isEmpty());

        // Anything but a JSON array empties it.
        for (const QByteArray &bad : {QByteArray("{}"), QByteArray("[{\"searchSiteType\": 1"), QByteArray()}) {
            // Fills the list again on each round, so that emptiness comes from this bad input and
            // not from the one before.
            info->parse();
            load(bad);
            QVERIFY2(info->getKeywordSearchMap(1, key).isEmpty(), bad.constData());
        }

        // Text after a NUL byte is ignored.
        load(QByteArray(R"([{"searchSiteType": 2, "keywordSerch": [{"name": "A", "key": "a"}]}])") + '\0' + "junk");
        // The loop above left the list empty, so this one tab can only come from the array before
        // the NUL. Parsed as a whole, the trailing text would make the JSON invalid.
        QCOMPARE(info->getKeywordSearchMap(2, key).size(), 1);
    }
};

SONGVANE_TEST_MAIN(TestSouceInfo)
#include "tst_souceinfo.moc"
