/*
 * Drives InitSkin() and compares what it leaves in the global tables jsInfo, colorInfo and urlInfo
 * and in the search tabs of the SouceInfo singleton. These outlive a test function, so init()
 * empties them first and a case starts from nothing. One case loads the compiled-in brand, another
 * reads its style sheet, and the rest write small folders and load those. The failure rows rest on
 * a fixed order, info, colour, url and last the source tabs: a bad file among the first three ends
 * the load with false, while bad source tabs do not.
 */
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/SouceInfo.h"
#include "tests/core/BrandFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>

namespace {
// Tells failureModes() to leave the file out altogether. An empty QByteArray means something else,
// a file that exists with no bytes in it, so the two cases need different values.
const QByteArray kMissing = "<missing>";
const QByteArray kInfo = R"({"appName": "Songvane", "hideUser": false})";
const QByteArray kColor = "{\"appTheme\": \"rgb(81,177,243)\"}";
const QByteArray kUrl = R"({"addFeedback": "/feedback/addFeedback"})";
const QByteArray kSource = R"([{"searchSiteType": 0, "keywordSerch": [{"name": "Videos", "key": "Videos"}]}])";

void clearTables()
{
    jsInfo = QJsonObject();
    colorInfo = QJsonObject();
    urlInfo = QJsonObject();
}

// Counts the tabs of site type 0, the measure of whether source data was taken in. The call wants
// a string for its second argument, whose content does not matter here.
int siteZeroTabs()
{
    QString checked;
    return SouceInfo::instance()->getKeywordSearchMap(0, checked).size();
}

// Sorting makes the result independent of member order, so the expected lists in the cases must
// themselves be in ascending, case-sensitive order.
QStringList keys(const QJsonObject &object)
{
    QStringList list = object.keys();
    list.sort();
    return list;
}
} // namespace

class TestInitSkin : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearTables();
        // Start every case with no search tabs.
        BrandFolder empty;
        // The tabs sit in a singleton, so they carry over from case to case. Parsing text that is
        // not JSON is expected to leave it without tabs, which the comparison below confirms.
        QVERIFY(empty.write(QStringLiteral("source"), "not json"));
        SouceInfo::instance()->parse(empty.path());
        QCOMPARE(siteZeroTabs(), 0);
    }

    // The compiled-in brand files carry exactly this brand's members.
    void compiledInBrand()
    {
        QVERIFY(InitSkin());

        // The whole key list is compared, so an added member fails here just as a lost one does.
        QCOMPARE(keys(jsInfo), (QStringList{"appFileName", "appName", "gaApiSecret", "gaApiSecretMac",
                                            "gaMeasurementId", "gaMeasurementIdMac", "hideUser", "useMP4"}));
        QCOMPARE(jsInfo.value("appName").toString(), QStringLiteral("Songvane"));
        QCOMPARE(jsInfo.value("appFileName").toString(), QStringLiteral("Songvane"));
        QCOMPARE(jsInfo.value("gaApiSecret").toString(), QStringLiteral("Tm5Bk2Yd3Ac4Ea2Mw5Av1Q"));
        QCOMPARE(jsInfo.value("gaApiSecretMac").toString(), QStringLiteral("Kb2Fu6Wn0Hp0Nh8Jv8Vg1P"));
        const QRegularExpression measurementId(QStringLiteral("^G-[A-Z0-9]{10}$"));
        QVERIFY(measurementId.match(jsInfo.value("gaMeasurementId").toString()).hasMatch());
        QVERIFY(measurementId.match(jsInfo.value("gaMeasurementIdMac").toString()).hasMatch());
        // toBool() also gives false for an absent member or one of another type, so isBool() must
        // hold first for the check to mean anything.
        QVERIFY(jsInfo.value("hideUser").isBool() && !jsInfo.value("hideUser").toBool());
        QVERIFY(jsInfo.value("useMP4").isBool() && !jsInfo.value("useMP4").toBool());

        // The size catches added or lost colours, while three members sample the forms in use:
        // rgba text, rgb text and a plain number.
        QCOMPARE(colorInfo.size(), 32);
        QCOMPARE(colorInfo.value("appButtonHover").toString(), QStringLiteral("rgba(81,177,243,0.8)"));
        QCOMPARE(colorInfo.value("navSearchEditBack").toString(), QStringLiteral("rgb(241, 244, 248)"));
        QCOMPARE(colorInfo.value("appButtonShadowA").toInt(), 128);

        QCOMPARE(keys(urlInfo),
                 (QStringList{"addFeedback", "argPlatformMac", "argPlatformNameMac", "argPlatformNameWin",
                              "argPlatformWin", "argProduct", "argProductName", "argSite", "changeEmail",
                              "checkEmail", "downloadFileUrlMac", "downloadFileUrlWin", "downloadPageMac",
                              "downloadPageWin", "forgetPasswordEmail", "getUserInfo", "helpUrl", "login",
                              "pageServer", "productPage", "registerUser", "resetPassword", "setPassword",
                              "supportEmail", "upgradeJsonMac", "upgradeJsonWin"}));
        QCOMPARE(urlInfo.value("argSite").toInt(), 18);
        QCOMPARE(urlInfo.value("argPlatformMac").toInt(), 2);
        QCOMPARE(urlInfo.value("forgetPasswordEmail").toString(), QStringLiteral("/win/songvane/password/email"));
        QVERIFY(urlInfo.value("supportEmail").toString().endsWith(QLatin1String("example.org")));

        // Absolute addresses follow the build-time endpoints.
        Endpoints::reset();
        const QString site = Endpoints::origin(Endpoints::ProductSite);
        QCOMPARE(urlInfo.value("pageServer").toString(), site + "/lyric-finder");
        QCOMPARE(urlInfo.value("productPage").toString(), site + "/lyric-finder/");
        QCOMPARE(urlInfo.value("helpUrl").toString(), site + "/guide/");
        QCOMPARE(urlInfo.value("downloadPageMac").toString(), site + "/download/lyric-finder-for-mac/");
        QCOMPARE(urlInfo.value("downloadFileUrlMac").toString(),
                 Endpoints::origin(Endpoints::Download) + "/download-software/songvane-mac.dmg");
        QCOMPARE(urlInfo.value("upgradeJsonMac").toString(),
                 Endpoints::origin(Endpoints::Update) + "/download-software/updates/Songvane-mac.json");

        QCOMPARE(siteZeroTabs(), 1);
    }

    void styleSheetCompiledIn()
    {
        QFile sheet(QStringLiteral(":/qss/corvantis_%1.qss").arg(brandKey()));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(sheet.readAll());
        QVERIFY(text.contains("rgb(81,177,243)"));

        // The sheet parses: Qt reports a broken one as a warning when the
        // first widget is polished.
        static QStringList warnings;
        // The list is static because a message handler is a plain function pointer, so the lambda
        // cannot capture a local. Being static it also keeps its content between calls, hence the
        // clearing.
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type != QtDebugMsg)
                    warnings << message;
            });
        qApp->setStyleSheet(text);
        QMenu menu;
        QLineEdit edit;
        menu.ensurePolished();
        edit.ensurePolished();
        // Taking the sheet off again keeps later cases unstyled, and doing so before the old
        // handler returns means messages from this step are collected too.
        qApp->setStyleSheet(QString());
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void failureModes_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("color");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("result");
        // Which tables are filled afterwards: i(nfo), c(olour), u(rl), s(ource tabs).
        QTest::addColumn<QString>("filled");

        QTest::newRow("all present") << kInfo << kColor << kUrl << kSource << true << "icus";
        QTest::newRow("info missing") << kMissing << kColor << kUrl << kSource << false << "";
        QTest::newRow("info an array") << QByteArray("[1, 2]") << kColor << kUrl << kSource << false << "";
        QTest::newRow("info truncated") << kInfo.left(kInfo.size() - 1) << kColor << kUrl << kSource << false << "";
        QTest::newRow("info empty file") << QByteArray() << kColor << kUrl << kSource << false << "";
        // The NUL is added as a char because a string literal passed alone would end at it. It
        // falls inside a string value, and the text before it is no complete object.
        QTest::newRow("info cut by a NUL") << QByteArray("{\"appName\": \"Song") + '\0' + "vane\"}"
                                           << kColor << kUrl << kSource << false << "";
        // The length 8 covers the NUL and the seven letters after it. Here the object is complete
        // before the NUL, so the load succeeds despite what follows.
        QTest::newRow("info NUL after the object") << kInfo + QByteArray("\0garbage", 8) << kColor << kUrl
                                                   << kSource << true << "icus";
        // An empty object is valid, so the load goes on and returns true, yet jsInfo stays empty
        // and i is absent from the expected letters.
        QTest::newRow("info empty object") << QByteArray("{}") << kColor << kUrl << kSource << true << "cus";
        QTest::newRow("colour broken") << kInfo << QByteArray("{\"appTheme\": ") << kUrl << kSource << false << "i";
        QTest::newRow("colour missing") << kInfo << kMissing << kUrl << kSource << false << "i";
        QTest::newRow("url missing") << kInfo << kColor << kMissing << kSource << false << "ic";
        QTest::newRow("url a string") << kInfo << kColor << QByteArray("\"https://x\"") << kSource << false << "ic";
        QTest::newRow("source missing") << kInfo << kColor << kUrl << kMissing << true << "icu";
        QTest::newRow("source an object") << kInfo << kColor << kUrl << QByteArray("{}") << true << "icu";
        // The first 20 bytes end just after the colon and blank behind searchSiteType, before its
        // value.
        QTest::newRow("source broken") << kInfo << kColor << kUrl << kSource.left(20) << true << "icu";
    }

    void failureModes()
    {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, color);
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, source);
        QFETCH(bool, result);
        QFETCH(QString, filled);

        BrandFolder folder;
        const QList<QPair<QString, QByteArray>> files{
            {"info", info}, {"color", color}, {"url", url}, {"source", source}};
        for (const auto &file : files) {
            if (file.second != kMissing)
                QVERIFY(folder.write(file.first, file.second));
        }

        QCOMPARE(InitSkin(folder.path()), result);
        // Each table is compared in both directions: one that is filled without its letter fails
        // as surely as one that is empty with it.
        QCOMPARE(!jsInfo.isEmpty(), filled.contains('i'));
        QCOMPARE(!colorInfo.isEmpty(), filled.contains('c'));
        QCOMPARE(!urlInfo.isEmpty(), filled.contains('u'));
        QCOMPARE(siteZeroTabs() > 0, filled.contains('s'));
    }

    // A failing reload keeps what the earlier files loaded and leaves the
    // later tables as they were.
    void failureKeepsEarlierTables()
    {
        QVERIFY(InitSkin());
        const QJsonObject oldUrl = urlInfo;
        BrandFolder folder;
        QVERIFY(folder.write("info", R"({"appName": "Other"})"));
        // An array is valid JSON but no object, so the load stops at this file: info has already
        // been replaced, and url, though valid, is not taken.
        QVERIFY(folder.write("color", "[]"));
        QVERIFY(folder.write("url", R"({"login": "/other"})"));
        QVERIFY(!InitSkin(folder.path()));
        QCOMPARE(jsInfo.value("appName").toString(), QStringLiteral("Other"));
        QCOMPARE(colorInfo.value("appTheme").toString(), QStringLiteral("rgb(81,177,243)"));
        QCOMPARE(urlInfo, oldUrl);
    }
};

SONGVANE_TEST_MAIN(TestInitSkin)
#include "tst_initskin.moc"
