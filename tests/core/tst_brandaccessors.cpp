/*
 * Checks that the getters of AppInfo and AppColor read the global tables jsInfo and colorInfo as
 * they stand at the call. init() runs InitSkin() before each test function, so the tests may
 * overwrite these globals freely. The first tests compare getters with the brand's values or with
 * constants held in code. The last one fills both tables with bad entries and expects empty or
 * zero results. A table must be replaced before the getter under test is called.
 */
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"

#include <QGraphicsDropShadowEffect>
#include <QJsonArray>

#include <memory>

// AppInfo and AppColor over the brand tables.
class TestBrandAccessors : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and skips the function if it fails, so no test
    // runs on tables that did not load.
    void init() { QVERIFY(InitSkin()); }

    void brandInfo()
    {
        AppInfo *info = AppInfo::Instance();
        QCOMPARE(info, AppInfo::Instance());
        QCOMPARE(info->appName(), QStringLiteral("Songvane"));
        QCOMPARE(info->appFileName(), QStringLiteral("Songvane"));
        QCOMPARE(info->gaApiSecretMac(), QStringLiteral("Kb2Fu6Wn0Hp0Nh8Jv8Vg1P"));
        QCOMPARE(info->gaApiSecret(), QStringLiteral("Tm5Bk2Yd3Ac4Ea2Mw5Av1Q"));
        // The two identifiers are compared with the table's own entries, not with literals, so
        // this check follows the brand file.
        QCOMPARE(info->gaMeasurementIdMac(), jsInfo.value("gaMeasurementIdMac").toString());
        QCOMPARE(info->gaMeasurementId(), jsInfo.value("gaMeasurementId").toString());
        QVERIFY(!info->hideUser());
        QVERIFY(!info->useMP4());
        QVERIFY(info->pyVersion().isEmpty());
    }

    // The code's constants do not come from the brand files.
    void codeConstantsWhateverTheFilesSay()
    {
        // The whole table is replaced, not merged: a key left out here, such as appName, is gone,
        // and its getter returns "" below.
        jsInfo = QJsonObject{{"appVersion", "9.9.9"},
                             {"appVersionForWeb", "5"},
                             {"appUpgradeDate", "1999/01/01"},
                             {"userTokenLoginRetrySecond", 5},
                             {"hideUser", true}};
        AppInfo *info = AppInfo::Instance();
        QCOMPARE(info->appVersion(), QStringLiteral("3.2.1"));
        QCOMPARE(info->appVersionForWeb(), QStringLiteral("1000"));
        QCOMPARE(info->appUpgradeDate(), QStringLiteral("2025/07/01"));
        QCOMPARE(info->userTokenLoginRetrySecond(), 86400);
        // This value does come from the table, which shows that the replaced table is in use while
        // the constants above ignore it.
        QVERIFY(info->hideUser());
        QVERIFY(info->appName().isEmpty());
    }

    void brandColours()
    {
        AppColor *color = AppColor::Instance();
        QCOMPARE(color->appTheme(), QStringLiteral("rgb(81,177,243)"));
        QCOMPARE(color->appButtonHover(), QStringLiteral("rgba(81,177,243,0.8)"));
        QCOMPARE(color->appGradientButtonHoverEnd(), QStringLiteral("rgba(44,152,226,0.8)"));
        // The comparison is on exact text, so the blanks after the commas count; appTheme above
        // has none.
        QCOMPARE(color->navGradientBegin(), QStringLiteral("rgb(255, 255, 255)"));
        QCOMPARE(color->badge(), QStringLiteral("rgb(255, 85, 85)"));
        QCOMPARE(color->howToDownloadBack(), QStringLiteral("rgb(234,242,245)"));

        // Starting at -1, outside the range of a colour component, shows that each out-parameter
        // is really written.
        int r = -1, g = -1, b = -1, a = -1;
        color->appThemeRGBA(&r, &g, &b, &a);
        QCOMPARE(QList<int>({r, g, b, a}), QList<int>({81, 177, 243, 255}));
        color->appButtonShadowRGBA(&r, &g, &b, &a);
        QCOMPARE(QList<int>({r, g, b, a}), QList<int>({46, 153, 227, 128}));

        // The caller owns the new effect. It has no parent, as checked below, so the unique_ptr is
        // its only owner and no parent deletes it a second time.
        std::unique_ptr<QGraphicsDropShadowEffect> shadow(color->newAppButtonDropShadow());
        QCOMPARE(shadow->blurRadius(), 16.0);
        QCOMPARE(shadow->color(), QColor(46, 153, 227, 128));
        QCOMPARE(shadow->offset(), QPointF(2, 4));
        QVERIFY(!shadow->parent());
    }

    // Missing members, wrong types and odd values read as "", false or 0.
    void badTables()
    {
        jsInfo = QJsonObject{{"appName", 5},
                             {"appFileName", QJsonArray{"Songvane"}},
                             {"gaApiSecretMac", QJsonValue::Null},
                             {"hideUser", "true"},
                             {"useMP4", 1}};
        // Each theme component is bad in its own way: a string, a fraction and a boolean. 177.5
        // must give 0, not 177. Of the shadow's components only the red, 300, lies outside 0 to
        // 255.
        colorInfo = QJsonObject{{"appButton", QJsonObject{{"rgb", 1}}},
                                {"appThemeR", "81"},
                                {"appThemeG", 177.5},
                                {"appThemeB", true},
                                {"appButtonShadowR", 300},
                                {"appButtonShadowG", 153},
                                {"appButtonShadowB", 227},
                                {"appButtonShadowA", 128}};
        AppInfo *info = AppInfo::Instance();
        QCOMPARE(info->appName(), QString());
        QCOMPARE(info->appFileName(), QString());
        QCOMPARE(info->gaApiSecretMac(), QString());
        QCOMPARE(info->gaMeasurementIdMac(), QString());
        QVERIFY(!info->hideUser());
        QVERIFY(!info->useMP4());

        AppColor *color = AppColor::Instance();
        QCOMPARE(color->appButton(), QString());
        QCOMPARE(color->appTheme(), QString());
        int r = -1, g = -1, b = -1, a = -1;
        color->appThemeRGBA(&r, &g, &b, &a);
        QCOMPARE(QList<int>({r, g, b, a}), QList<int>({0, 0, 0, 0}));
        // Null out-parameters are skipped.
        color->appThemeRGBA(nullptr, nullptr, &b, nullptr);

        // A component out of range gives an invalid shadow colour, no crash.
        std::unique_ptr<QGraphicsDropShadowEffect> shadow(color->newAppButtonDropShadow());
        QVERIFY(!shadow->color().isValid());
        QCOMPARE(shadow->blurRadius(), 16.0);

        // Empty tables give the last check its force: the non-const operator[] of QJsonObject
        // would add a missing key as null, and isEmpty() would then be false.
        jsInfo = QJsonObject();
        colorInfo = QJsonObject();
        QCOMPARE(info->appName(), QString());
        QCOMPARE(color->navPasteButtonText(), QString());
        QVERIFY(jsInfo.isEmpty() && colorInfo.isEmpty());  // reading inserts nothing
    }
};

SONGVANE_TEST_MAIN(TestBrandAccessors)
#include "tst_brandaccessors.moc"
