// The settings store on a real database file: what every key's stored text
// reads as, what every setter stores and which signals and page scripts it
// sends (and that the row is stored before them), texts from web pages,
// writers on many threads, the first-install record and the tear-down order.
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/Ad.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "tests/support/AnalyticsQueue.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWebChannel>
#include <QTimer>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Getter = std::function<QVariant(Config *)>;
using Setter = std::function<void(Config *, const QVariant &)>;

// Stringizes the method name into the table key, so a data row can name a getter as plain text.
// QVariant::fromValue keeps the getter's own return type, so expected values must be written in a
// type that compares equal to it.
#define GETTER(name) {QStringLiteral(#name), [](Config *c) { return QVariant::fromValue(c->name()); }}
// The input arrives as a QVariant and is converted to the setter's parameter type. A QVariant that
// cannot convert gives that type's default value without an error, so the type named here has to
// match the input in the data rows.
#define SETTER(name, type) \
    {QStringLiteral(#name), [](Config *c, const QVariant &v) { c->name(v.value<type>()); }}

// Maps a getter's name to a call on the store. The data functions run apart from the tests and
// hand over values through QTest columns, so they carry the name and getters() looks the call up
// here. A getter missing from this table makes its rows fail at the lookup.
const QHash<QString, Getter> &getterTable()
{
    // Built once, on the first call, and shared by reference afterwards; each data row would
    // otherwise build the whole table again.
    static const QHash<QString, Getter> table = {
        GETTER(getSettingDownloadFormat),
        GETTER(getSettingDownloadQuality),
        GETTER(getSettingSubtitleLanguage),
        GETTER(getSettingSubtitleFormat),
        GETTER(isSettingsDownloadSubtitles),
        GETTER(isSearchDownloadSubtitles),
        GETTER(getSearchSubtitleLanguage),
        GETTER(getSettingMaxDownloadTasks),
        GETTER(getFilterDuplicateFile),
        GETTER(getSaveLyricsAsLocal),
        GETTER(getSaveLyricsAsTag),
        GETTER(getSkipDownloaded),
        GETTER(getResumeDownload),
        GETTER(getVideoQuality),
        GETTER(getSettingAdult),
        GETTER(hasAdultConfig),
        GETTER(getSettingHideThumbnailsOfAdult),
        GETTER(getSettingShowNotificationWhenDownloaded),
        GETTER(getSettingUseSystemTrayWhenClose),
        GETTER(getSettingHideCloseTipDialog),
        GETTER(getAutoSystemStartup),
        GETTER(getSettingLanguage),
        GETTER(getSettingLocation),
        GETTER(getDiskFullNeverShow),
        GETTER(getPasteUrlFormat),
        GETTER(getPasteUrlQuality),
        GETTER(getPasteUrlLang),
        GETTER(getPasteUrlNoSubtitles),
        GETTER(getPasteUrlNoAutoClipboard),
        GETTER(getShowSitesDownloadTip),
        GETTER(getFirstShowHowtoDownloadTooltip),
        GETTER(getFirstShowHomeHowtoDownloadTooltip),
        GETTER(getFirstShowBatchDownloadTooltip),
        GETTER(getFirstShowParseDownloadTooltip),
        GETTER(isFirstShowSearchHowtoDownloadTooltip),
        GETTER(getFirstShowCompareDialog),
        GETTER(getStopDownloadM3u8DontRemindMeAgain),
        GETTER(getLargeDownloadTipTime),
        GETTER(getNoInitDownloadLRC),
        GETTER(getYouTip),
        GETTER(getTipChangeSavePath),
        GETTER(getFirstShowUpgradeSuccessDialog),
        GETTER(getHomeSitesData),
        GETTER(getAdData),
        GETTER(getInstallTime),
        GETTER(getGAClientId),
        GETTER(getUserInfo),
        GETTER(getAccountEmail),
        GETTER(getAccountToken),
        GETTER(getAccountPwd),
        GETTER(getMemberType),
        GETTER(getMemberName),
        GETTER(getRememberUserLogin),
        GETTER(getRememberUserAccount),
        GETTER(getRememberUserPwd),
        GETTER(getRegisterEmail),
        GETTER(getRegisterPwdNotice),
        GETTER(getYoutubeAccount),
        GETTER(getInstagramAccount),
        GETTER(getFacebookAccount),
    };
    return table;
}

// Pair setters take a list of two texts; the upgrade-dialog setter a list
// of a flag and a number.
void setPair(void (Config::*setter)(QString, QString), Config *c, const QVariant &v)
{
    // value() gives an empty text for a missing entry, so a list shorter than two reaches the
    // setter as empty texts instead of failing an index check.
    const QStringList pair = v.toStringList();
    (c->*setter)(pair.value(0), pair.value(1));
}

// The counterpart of getterTable() for setters. Each entry takes one QVariant; setters with two
// parameters unpack theirs from a list, so setters() can call all of them the same way.
const QHash<QString, Setter> &setterTable()
{
    // The four entries at the end are written out because the SETTER macro handles a single
    // argument.
    static const QHash<QString, Setter> table = {
        SETTER(setSettingDownloadFormat, QString),
        SETTER(setSettingDownloadQuality, int),
        SETTER(setSettingSubtitleLanguage, QString),
        SETTER(setSettingSubtitleFormat, QString),
        SETTER(setSettingsDownloadSubtitles, bool),
        SETTER(setSearchDownloadSubtitles, bool),
        SETTER(setSearchSubtitleLanguage, QString),
        SETTER(setSettingMaxDownloadTasks, int),
        SETTER(setFilterDuplicateFile, bool),
        SETTER(setSaveLyricsAsLocal, bool),
        SETTER(setSaveLyricsAsTag, bool),
        SETTER(setSkipDownloaded, bool),
        SETTER(setResumeDownload, bool),
        SETTER(setVideoQuality, int),
        SETTER(setSettingAdult, bool),
        SETTER(setSettingHideThumbnailsOfAdult, bool),
        SETTER(setSettingShowNotificationWhenDownloaded, bool),
        SETTER(setSettingUseSystemTrayWhenClose, bool),
        SETTER(setSettingHideCloseTipDialog, bool),
        SETTER(setAutoSystemStartup, bool),
        SETTER(setSettingLanguage, QString),
        SETTER(setSettingLocation, QString),
        SETTER(setDiskFullNeverShow, bool),
        SETTER(setPasteUrlFormat, QString),
        SETTER(setPasteUrlQuality, QString),
        SETTER(setPasteUrlLang, QString),
        SETTER(setPasteUrlNoSubtitles, bool),
        SETTER(setPasteUrlNoAutoClipboard, bool),
        SETTER(setShowSitesDownloadTip, bool),
        SETTER(setFirstShowHowtoDownloadTooltip, int),
        SETTER(setFirstShowHomeHowtoDownloadTooltip, int),
        SETTER(setFirstShowBatchDownloadTooltip, int),
        SETTER(setFirstShowParseDownloadTooltip, int),
        SETTER(setFirstShowSearchHowtoDownloadTooltip, bool),
        SETTER(setFirstShowCompareDialog, bool),
        SETTER(setStopDownloadM3u8DontRemindMeAgain, int),
        SETTER(setLargeDownloadTipTime, qlonglong),
        SETTER(setNoInitDownloadLRC, bool),
        SETTER(setYtTip, bool),
        SETTER(setTipChangeSavePath, bool),
        SETTER(setHomeSitesData, QString),
        SETTER(setAdData, QString),
        SETTER(setGAClientId, QString),
        SETTER(setUserInfo, QString),
        SETTER(setAccountEmail, QString),
        SETTER(setAccountToken, QString),
        SETTER(setAccountPwd, QString),
        SETTER(setMemberType, int),
        SETTER(setMemberName, QString),
        SETTER(setRememberUserLogin, bool),
        SETTER(setRememberUserAccount, QString),
        SETTER(setRememberUserPwd, QString),
        SETTER(setRegisterEmail, QString),
        SETTER(setRegisterPwdNotice, QString),
        {QStringLiteral("setYoutubeAccount"),
         [](Config *c, const QVariant &v) { setPair(&Config::setYoutubeAccount, c, v); }},
        {QStringLiteral("setInstagramAccount"),
         [](Config *c, const QVariant &v) { setPair(&Config::setInstagramAccount, c, v); }},
        {QStringLiteral("setFacebookAccount"),
         [](Config *c, const QVariant &v) { setPair(&Config::setFacebookAccount, c, v); }},
        {QStringLiteral("setFirstShowUpgradeSuccessDialog"),
         [](Config *c, const QVariant &v) {
             // Entry 0 is the dialog flag and entry 1 the build number. A missing entry gives an
             // invalid QVariant, which reads as false or 0.
             const QVariantList args = v.toList();
             c->setFirstShowUpgradeSuccessDialog(args.value(0).toBool(), args.value(1).toInt());
         }},
    };
    return table;
}

#undef GETTER
#undef SETTER

// A null QVariant in a row means "no row for this key".
const QVariant kAbsent;

using Rows = QMap<QString, QStringList>;

// Keys of each stored-text rule, with their getter and setter.
struct KeyAccessors
{
    // The name in the param column, except in kPairKeys, where it is the front part of two such
    // names.
    const char *key;
    // Name to look up in getterTable().
    const char *getter;
    // Name to look up in setterTable(), or null where a key has no plain setter; setters_data()
    // must skip a null before it builds a row from it.
    const char *setter;
};

// Keys that read true for exactly "1" and false for any other tested text or no row. The setters
// write "1" and "0". A key belongs here only if both its getter and its setter follow this rule,
// because getters_data() and setters_data() both loop over the group.
const KeyAccessors kFlag1Keys[] = {
    {"resume_download", "getResumeDownload", "setResumeDownload"},
    {"show_adult", "getSettingAdult", "setSettingAdult"},
    {"settings_hide_thumbnails_of_adult", "getSettingHideThumbnailsOfAdult",
     "setSettingHideThumbnailsOfAdult"},
    {"settings_use_system_tray_when_close", "getSettingUseSystemTrayWhenClose",
     "setSettingUseSystemTrayWhenClose"},
    {"settings_hide_close_tip_dialog", "getSettingHideCloseTipDialog", "setSettingHideCloseTipDialog"},
    {"noInitDownloadLRC", "getNoInitDownloadLRC", "setNoInitDownloadLRC"},
    {"yt_tip", "getYouTip", "setYtTip"},
    {"path_tip", "getTipChangeSavePath", "setTipChangeSavePath"},
    {"member_remember_login", "getRememberUserLogin", "setRememberUserLogin"},
};

// The opposite default to kFlag1Keys: "0" reads false, while other texts and a missing row read
// true. These flags are therefore on until someone switches them off.
const KeyAccessors kFlagNot0Keys[] = {
    {"settings_show_notification_when_downloaded", "getSettingShowNotificationWhenDownloaded",
     "setSettingShowNotificationWhenDownloaded"},
    {"first_time_show_search_how_to_download_tooltip", "isFirstShowSearchHowtoDownloadTooltip",
     "setFirstShowSearchHowtoDownloadTooltip"},
};

// Flags kept as words: "yes" reads true and the rest false. Switching one off stores an empty text
// and keeps the row.
const KeyAccessors kFlagYesKeys[] = {
    {"auto_sys_startup", "getAutoSystemStartup", "setAutoSystemStartup"},
    {"disk_full_nevershow", "getDiskFullNeverShow", "setDiskFullNeverShow"},
    {"pasteurl_nosubtitles", "getPasteUrlNoSubtitles", "setPasteUrlNoSubtitles"},
    {"pasteurl_noautoclipboard", "getPasteUrlNoAutoClipboard", "setPasteUrlNoAutoClipboard"},
};

// Flags where emptiness means on: an empty text or a missing row reads true, and any other text
// false, even "yes". The setters store an empty text for true and "no" for false, so the stored
// text looks inverted next to the other groups.
const KeyAccessors kFlagEmptyKeys[] = {
    {"filter_duplicate_file", "getFilterDuplicateFile", "setFilterDuplicateFile"},
    {"save_lyrics_local", "getSaveLyricsAsLocal", "setSaveLyricsAsLocal"},
    {"save_lyrics_tag", "getSaveLyricsAsTag", "setSaveLyricsAsTag"},
};

// Whole numbers kept as text. A text that does not parse as an int, or no row, reads 0, so a
// stored 0 and a missing row look the same through these getters.
const KeyAccessors kIntKeys[] = {
    {"video_quality", "getVideoQuality", "setVideoQuality"},
    {"first_time_show_how_to_download_tooltip", "getFirstShowHowtoDownloadTooltip",
     "setFirstShowHowtoDownloadTooltip"},
    {"first_time_show_home_how_to_download_tooltip", "getFirstShowHomeHowtoDownloadTooltip",
     "setFirstShowHomeHowtoDownloadTooltip"},
    {"first_time_show_batch_download_tooltip", "getFirstShowBatchDownloadTooltip",
     "setFirstShowBatchDownloadTooltip"},
    {"first_time_show_parse_download_tooltip", "getFirstShowParseDownloadTooltip",
     "setFirstShowParseDownloadTooltip"},
    {"stop_download_m3u8_dont_remind_me_again", "getStopDownloadM3u8DontRemindMeAgain",
     "setStopDownloadM3u8DontRemindMeAgain"},
    {"member_type", "getMemberType", "setMemberType"},
    {"first_time_install", "getInstallTime", nullptr},
};

// Texts handed back exactly as stored, with an empty text for a missing row. Keys that have a
// default or a mapping are tested by rows of their own instead.
const KeyAccessors kTextKeys[] = {
    {"search_subtitle_language", "getSearchSubtitleLanguage", "setSearchSubtitleLanguage"},
    {"settings_language", "getSettingLanguage", "setSettingLanguage"},
    {"settings_location", "getSettingLocation", "setSettingLocation"},
    {"pasteurl_quality", "getPasteUrlQuality", "setPasteUrlQuality"},
    {"pasteurl_lang", "getPasteUrlLang", "setPasteUrlLang"},
    {"home_sites_data", "getHomeSitesData", "setHomeSitesData"},
    {"ad_data", "getAdData", "setAdData"},
    {"ga_client_id", "getGAClientId", "setGAClientId"},
    {"user_info", "getUserInfo", "setUserInfo"},
    {"account_email", "getAccountEmail", "setAccountEmail"},
    {"account_token", "getAccountToken", "setAccountToken"},
    {"account_pwd", "getAccountPwd", "setAccountPwd"},
    {"member_name", "getMemberName", "setMemberName"},
    {"member_remember_login_account", "getRememberUserAccount", "setRememberUserAccount"},
    {"member_remember_login_pwd", "getRememberUserPwd", "setRememberUserPwd"},
    {"register_email", "getRegisterEmail", "setRegisterEmail"},
    {"register_pwd_notice", "getRegisterPwdNotice", "setRegisterPwdNotice"},
};

// Each key here is a prefix: "accounts_youtube" stands for the rows "accounts_youtube_account" and
// "accounts_youtube_password". One getter returns both as a list, and one setter writes both.
const KeyAccessors kPairKeys[] = {
    {"accounts_youtube", "getYoutubeAccount", "setYoutubeAccount"},
    {"accounts_instagram", "getInstagramAccount", "setInstagramAccount"},
    {"accounts_facebook", "getFacebookAccount", "setFacebookAccount"},
};

// Builds the title of a data row. A missing row and an empty text must look different in the test
// output, because several getters treat them differently: the first gives absent, the second a
// pair of quotes.
QString rowName(const char *key, const QVariant &stored)
{
    const QString text = stored.isNull() ? QStringLiteral("absent")
                                         : QStringLiteral("\"%1\"").arg(stored.toString());
    // Both values go into one arg() call, which fills the markers in a single pass. Two chained
    // calls would let a marker inside a value, such as the one in "50%1", be replaced as well.
    return QStringLiteral("%1 %2").arg(QLatin1String(key), text);
}

} // namespace

// One store and one database file serve all tests of the class, and rows stay in the file from
// test to test. Each test therefore sets the rows it depends on or compares with a snapshot taken
// first. Qt Test runs the slots in the order they are declared, which matters at the end: the
// killApp tests take down objects that earlier tests may use.
class TestConfig : public QObject
{
    Q_OBJECT

private:
    Config *config() { return Config::Instance(); }

    // A connection of the test's own on the database file, so the checks see
    // what reached the disk.
    QSqlDatabase reader() { return QSqlDatabase::database(QStringLiteral("config_reader")); }

    // Reads the whole table into a map from key to the list of its values in id order. Comparing
    // two such maps shows any row added, changed or removed. Since the map is sorted by key,
    // deleting and inserting a row again does not count as a difference.
    Rows allRows()
    {
        Rows rows;
        QSqlQuery query(reader());
        if (!query.exec(QStringLiteral("SELECT param, value FROM config ORDER BY id")))
            qWarning() << query.lastError().text();
        // Values are appended, not assigned, so a key with two rows gives a list of two. Tests
        // that expect a list of one thereby also check that no duplicate row exists.
        while (query.next())
            rows[query.value(0).toString()] << query.value(1).toString();
        return rows;
    }

    // A missing key gives an empty list, whereas a row holding an empty text gives a list with one
    // empty entry.
    QStringList rowsOf(const QString &key) { return allRows().value(key); }

    // Written past the store, as another program would: the store is told
    // to read the file again.
    void setRow(const QString &key, const QVariant &stored)
    {
        // Deletes before inserting, so the key ends with one row, or none for a null value,
        // whatever was there before, duplicates included.
        QSqlQuery query(reader());
        query.prepare(QStringLiteral("DELETE FROM config WHERE param = ?"));
        query.addBindValue(key);
        // QVERIFY2 in a helper returns from the helper alone. The test is marked as failed, but
        // the calling test function carries on with its next line.
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        // The store keeps the settings in memory, so without this call it would go on answering
        // with the deleted value.
        Database::Instance()->reloadConfig();
        if (stored.isNull())
            return;
        query.prepare(QStringLiteral("INSERT INTO config(param, value) VALUES(?, ?)"));
        query.addBindValue(key);
        // A null QString would be bound as SQL NULL. An empty but non-null text is bound in its
        // place, so the row really holds empty text.
        query.addBindValue(stored.toString().isNull() ? QStringLiteral("") : stored.toString());
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        Database::Instance()->reloadConfig();
    }

    // Signals of the store and scripts sent to pages, in order, each with
    // the stored values of m_watched at that moment.
    QStringList m_events;
    // The keys whose rows record() looks up. setters() fills it with the keys it expects to
    // change; with no keys, recorded events end in " []".
    QStringList m_watched;

    // Appends one line for an event, with the stored values as the reader connection sees them at
    // that moment. Because this is a second connection, an uncommitted write would not show. For a
    // pair of keys holding "me" and "p'w" the line ends in "[me|p'w]"; two rows for one key would
    // show up joined by a plus sign.
    void record(const QString &event)
    {
        QStringList values;
        for (const QString &key : qAsConst(m_watched))
            values << rowsOf(key).join(QLatin1Char('+'));
        // Again a single arg() call with both parts, so percent signs in a page script or a stored
        // value are kept as they are.
        m_events << QStringLiteral("%1 [%2]").arg(event, values.join(QLatin1Char('|')));
    }


    // Built by the two killApp tests that check the download library. The second of them replaces
    // it with a new object.
    std::unique_ptr<Quarrioutil> m_library;
    // A member, not a local, because setLibraryFunctions() is given its address. Both tests reset
    // it to a fresh table before filling in terminationAll.
    QuarrioFunctions m_libraryTable;

private slots:
    void initTestCase()
    {
        // Has to come first: the connections below need the bridge, and the reader needs the
        // database file to be there.
        WebBridge::initWebBridge(nullptr);
        QVERIFY(WebBridge::Instance());
        // The page scripts of the download settings and killApp's steps
        // come from start-up's wiring.
        connectCoreToWebBridge();
        // Checked before the reader opens, because SQLite creates a missing file on open and the
        // reader would then work on an empty database of its own making.
        QVERIFY(QFile::exists(StoragePath::defaultDBPathName()));

        // A named connection leaves the default connection alone and lets reader() fetch it by
        // name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("config_reader"));
        db.setDatabaseName(StoragePath::defaultDBPathName());
        // A check that meets a lock held by another connection waits up to 5000 ms for it instead
        // of failing at once. Connection options take effect at open(), so they are set before it.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QVERIFY(db.open());

        Config *c = config();
        // The test object is the context of these connections. A signal emitted on the test's own
        // thread is recorded during the emit, which is how record() can see what was stored at
        // that moment. One from a worker thread is queued until the test's event processing runs.
        connect(c, &Config::configValueChanged, this, [this](const QString &key, const QString &value) {
            record(QStringLiteral("configValueChanged(%1, %2)").arg(key, value));
        });
        connect(c, &Config::sAccountInfoChange, this, [this] { record(QStringLiteral("sAccountInfoChange()")); });
        connect(c, &Config::sHideHomeAdultChange, this, [this] { record(QStringLiteral("sHideHomeAdultChange()")); });
        connect(c, &Config::sSettingMaxDownloadTasksChange, this, [this](int n) {
            record(QStringLiteral("sSettingMaxDownloadTasksChange(%1)").arg(n));
        });
        connect(c, &Config::sShowAdWidget, this, [this] { record(QStringLiteral("sShowAdWidget()")); });
        connect(c, &Config::sSettingDownloadFormatChanged, this,
                [this] { record(QStringLiteral("sSettingDownloadFormatChanged()")); });
        connect(c, &Config::sSettingDownloadQualityChanged, this,
                [this] { record(QStringLiteral("sSettingDownloadQualityChanged()")); });
        connect(c, &Config::sSkipDownloadChange, this, [this] { record(QStringLiteral("sSkipDownloadChange()")); });
        // The page number is part of the recorded text, so a script sent to the wrong page fails
        // the comparison too.
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this, [this](int page, const QString &script) {
            record(QStringLiteral("page %1: %2").arg(page).arg(script));
        });
    }

    // Qt Test calls this before each test function and each data row, so state left by one row
    // cannot leak into the next.
    void init()
    {
        m_events.clear();
        m_watched.clear();
        // Page scripts are held back until a test marks the search page as ready, which keeps them
        // out of the event lists of the other tests.
        WebFunctions::setSearchPageReady(false);
        // Some getters fall back to the system language. The C locale gives them the same starting
        // point on any machine, and rows that need another locale set it themselves.
        QLocale::setDefault(QLocale::c());
        // Undoes the insert made by getters().
        jsInfo.remove(QStringLiteral("useMP4"));
    }

    void cleanupTestCase()
    {
        // The connection object here is a temporary that is gone at the end of the statement.
        // removeDatabase() requires that no copy of the connection is still held.
        QSqlDatabase::database(QStringLiteral("config_reader")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("config_reader"));
    }

    void creationChainOpensTheDatabaseAndRegistersTheChannelObjects()
    {
        // Web pages reach these objects by their registered names. The bridge is registered twice,
        // as "bridge" and "qtObject", and both names must lead to the same object.
        const QHash<QString, QObject *> objects = WebBridge::Instance()->channel()->registeredObjects();
        QCOMPARE(objects.value(QStringLiteral("config")), config());
        QCOMPARE(objects.value(QStringLiteral("bridge")), WebBridge::Instance());
        QCOMPARE(objects.value(QStringLiteral("qtObject")), WebBridge::Instance());
        // A new database carries its first rows.
        QCOMPARE(rowsOf(QStringLiteral("dbversion")), QStringList{QStringLiteral("13")});
    }

    // What each stored text reads as, key by key. Getters never store.
    void getters_data()
    {
        // The order of these columns is the order in which the row helper streams its values.
        // QTest checks the types while the test runs, so a column moved here must be moved there
        // as well.
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("key");
        // A QVariant and not a QString, so that null can stand for a missing row next to an empty
        // text.
        QTest::addColumn<QVariant>("stored");
        // Rows of other keys that the getter consults as well, such as the format for the quality.
        // A null value removes the row.
        QTest::addColumn<QVariantMap>("otherRows");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("useMP4");
        QTest::addColumn<QVariant>("expected");

        // Adds one data row. The trailing parameters have defaults because most getters depend on
        // their own key alone; the optional name tells apart rows that share both key and stored
        // text.
        auto row = [](const char *getter, const char *key, const QVariant &stored,
                      const QVariant &expected, const QVariantMap &others = {},
                      const QString &locale = QString(), bool useMP4 = false, const char *name = nullptr) {
            QString rowTitle = rowName(key, stored);
            if (name)
                rowTitle += QLatin1Char(' ') + QLatin1String(name);
            QTest::newRow(qPrintable(rowTitle))
                << QString::fromLatin1(getter) << QString::fromLatin1(key) << stored << others
                << locale << useMP4 << expected;
        };
        const QVariant T(true), F(false);

        for (const KeyAccessors &k : kFlag1Keys) {
            row(k.getter, k.key, QStringLiteral("1"), T);
            // "2" and " 1" read false, so the text is compared as it stands, without trimming or
            // conversion to a number.
            for (const char *text : {"0", "true", "yes", " 1", "", "2"})
                row(k.getter, k.key, QString::fromLatin1(text), F);
            row(k.getter, k.key, kAbsent, F);
        }
        for (const KeyAccessors &k : kFlagNot0Keys) {
            row(k.getter, k.key, QStringLiteral("0"), F);
            // " 0" reads true for the same reason: it is not the exact text "0".
            for (const char *text : {"1", "no", "", " 0", "false"})
                row(k.getter, k.key, QString::fromLatin1(text), T);
            row(k.getter, k.key, kAbsent, T);
        }
        for (const KeyAccessors &k : kFlagYesKeys) {
            row(k.getter, k.key, QStringLiteral("yes"), T);
            // "Yes" with a capital reads false, so the comparison minds case.
            for (const char *text : {"Yes", "1", "true", ""})
                row(k.getter, k.key, QString::fromLatin1(text), F);
            row(k.getter, k.key, kAbsent, F);
        }
        for (const KeyAccessors &k : kFlagEmptyKeys) {
            row(k.getter, k.key, QStringLiteral(""), T);
            row(k.getter, k.key, kAbsent, T);
            // A single blank already counts as text and reads false.
            for (const char *text : {" ", "no", "0", "yes"})
                row(k.getter, k.key, QString::fromLatin1(text), F);
        }
        // Follows the rule of kFlagEmptyKeys when read, but its setter writes "noSkip" for false
        // and sends a signal, so the key is listed on its own.
        row("getSkipDownloaded", "skip_downloaded_new", QStringLiteral(""), T);
        row("getSkipDownloaded", "skip_downloaded_new", kAbsent, T);
        row("getSkipDownloaded", "skip_downloaded_new", QStringLiteral("noSkip"), F);
        row("getSkipDownloaded", "skip_downloaded_new", QStringLiteral(" "), F);

        for (const KeyAccessors &k : kIntKeys) {
            row(k.getter, k.key, QStringLiteral("42"), 42);
            row(k.getter, k.key, QStringLiteral("-3"), -3);
            // The whole text must be a number: "12abc" and "4.5" give 0, not 12 or 4. 2147483648
            // is one above the largest 32-bit int and gives 0 too, with no wrap to a negative
            // value.
            for (const char *text : {"abc", "", "12abc", "2147483648", "4.5"})
                row(k.getter, k.key, QString::fromLatin1(text), 0);
            row(k.getter, k.key, kAbsent, 0);
        }
        // 9999999999 does not fit in 32 bits, so this row fails if the getter or its conversion
        // narrows to int. The expected values are built as long long to match the getter's type.
        row("getLargeDownloadTipTime", "large_download_tip_time", QStringLiteral("9999999999"),
            QVariant::fromValue<long long>(9999999999LL));
        row("getLargeDownloadTipTime", "large_download_tip_time", QStringLiteral("-5"),
            QVariant::fromValue<long long>(-5));
        row("getLargeDownloadTipTime", "large_download_tip_time", QStringLiteral("x"),
            QVariant::fromValue<long long>(0));
        row("getLargeDownloadTipTime", "large_download_tip_time", kAbsent,
            QVariant::fromValue<long long>(0));

        for (const KeyAccessors &k : kTextKeys) {
            // The sample holds a single quote, a place marker and JSON quotes, the characters that
            // would suffer if the text passed through SQL or arg() unprotected.
            row(k.getter, k.key, QStringLiteral("it's 50%1 {\"a\":1}"), QStringLiteral("it's 50%1 {\"a\":1}"));
            row(k.getter, k.key, kAbsent, QStringLiteral(""));
        }
        for (const KeyAccessors &k : kPairKeys) {
            const QString account = QStringLiteral("%1_account").arg(QLatin1String(k.key));
            const QString password = QStringLiteral("%1_password").arg(QLatin1String(k.key));
            // The account is the row's main key and the password comes in through the other rows,
            // since the getter reads both.
            row(k.getter, qPrintable(account), QStringLiteral("me@example.org"),
                QStringList{QStringLiteral("me@example.org"), QStringLiteral("p'w")},
                {{password, QStringLiteral("p'w")}});
            // With neither row present the list still has two entries, both empty, so callers can
            // rely on its length.
            row(k.getter, qPrintable(account), kAbsent, QStringList{QString(), QString()},
                {{password, kAbsent}});
        }

        // Keys with mappings and defaults of their own.
        row("getSettingDownloadFormat", "settings_download_format", kAbsent, QStringLiteral("Lrc"));
        // An empty text takes the default just as a missing row does; other texts pass through
        // unchecked.
        row("getSettingDownloadFormat", "settings_download_format", QStringLiteral(""), QStringLiteral("Lrc"));
        row("getSettingDownloadFormat", "settings_download_format", QStringLiteral("mp3"), QStringLiteral("mp3"));
        row("getSettingDownloadFormat", "settings_download_format", QStringLiteral("Srt"), QStringLiteral("Srt"));

        const char *quality = "settings_download_quality";
        const QString format = QStringLiteral("settings_download_format");
        // A usable stored number wins whatever the format is: 720 comes back for both "mp3" and
        // "Lrc".
        row("getSettingDownloadQuality", quality, QStringLiteral("720"), 720, {{format, QStringLiteral("mp3")}}, {}, false, "format mp3");
        row("getSettingDownloadQuality", quality, QStringLiteral("720"), 720, {{format, QStringLiteral("Lrc")}}, {}, false, "format Lrc");
        // Without a usable number the format decides: 320 for "mp3", 8640 for "mp4" and 0 for
        // others. A stored "0" or "abc" counts as unusable, so "abc" with "mp3" gives 320.
        row("getSettingDownloadQuality", quality, kAbsent, 320, {{format, QStringLiteral("mp3")}}, {}, false, "format mp3");
        row("getSettingDownloadQuality", quality, kAbsent, 8640, {{format, QStringLiteral("mp4")}}, {}, false, "format mp4");
        row("getSettingDownloadQuality", quality, QStringLiteral("0"), 8640, {{format, QStringLiteral("mp4")}}, {}, false, "format mp4");
        row("getSettingDownloadQuality", quality, QStringLiteral("abc"), 320, {{format, QStringLiteral("mp3")}}, {}, false, "format mp3");
        // The format is compared with its case, so "MP3" does not get the 320 of "mp3".
        row("getSettingDownloadQuality", quality, kAbsent, 0, {{format, QStringLiteral("MP3")}}, {}, false, "format MP3");
        row("getSettingDownloadQuality", quality, kAbsent, 0, {{format, QStringLiteral("Lrc")}}, {}, false, "format Lrc");
        // With no format row the format reads as its default "Lrc", which leads to 0 as in the row
        // above.
        row("getSettingDownloadQuality", quality, kAbsent, 0, {{format, kAbsent}}, {}, false, "format absent");

        const char *subtitle = "settings_subtitle_language";
        // A stored language is returned without a look at the system locale, here "fr" on a German
        // system.
        row("getSettingSubtitleLanguage", subtitle, QStringLiteral("fr"), QStringLiteral("fr"), {}, QStringLiteral("de_DE"));
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("de"), {}, QStringLiteral("de_DE"), false, "German system");
        // An empty text falls back to the system like a missing row, and the country plays no
        // part: de_AT gives "de" just as de_DE does.
        row("getSettingSubtitleLanguage", subtitle, QStringLiteral(""), QStringLiteral("de"), {}, QStringLiteral("de_AT"), false, "Austrian German system");
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("zh"), {}, QStringLiteral("zh_CN"), false, "simplified Chinese system");
        // The script is ignored as well, so simplified and traditional Chinese systems both give
        // "zh".
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("zh"), {}, QStringLiteral("zh_Hant_TW"), false, "traditional Chinese system");
        // Hungarian, Cornish, Filipino and the C locale all end at "en", the fallback when the
        // system's language yields no match.
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("en"), {}, QStringLiteral("hu_HU"), false, "Hungarian system (number 0)");
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("en"), {}, QStringLiteral("kw_GB"), false, "Cornish system (number 0)");
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("en"), {}, QStringLiteral("fil_PH"), false, "language without a row");
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("en"), {}, QStringLiteral("C"), false, "C locale");
        row("getSettingSubtitleLanguage", subtitle, kAbsent, QStringLiteral("ja"), {}, QStringLiteral("ja_JP"), false, "Japanese system");

        const char *subFormat = "settings_subtitle_format";
        row("getSettingSubtitleFormat", subFormat, QStringLiteral("srt"), QStringLiteral("srt"));
        row("getSettingSubtitleFormat", subFormat, QStringLiteral("vtt"), QStringLiteral("vtt"));
        // "srt" in lower case is the one text that selects that format. "SRT", unknown formats and
        // a missing row all give "vtt".
        row("getSettingSubtitleFormat", subFormat, QStringLiteral("SRT"), QStringLiteral("vtt"));
        row("getSettingSubtitleFormat", subFormat, QStringLiteral("ass"), QStringLiteral("vtt"));
        row("getSettingSubtitleFormat", subFormat, kAbsent, QStringLiteral("vtt"));

        const char *hideSubs = "settings_is_hide_download_subtitles";
        // The key says hide while the getter says download, so the meaning is turned round: 0, or
        // text that is not a number, reads true, while 1 and 2 read false.
        row("isSettingsDownloadSubtitles", hideSubs, kAbsent, T);
        row("isSettingsDownloadSubtitles", hideSubs, QStringLiteral(""), T);
        row("isSettingsDownloadSubtitles", hideSubs, QStringLiteral("0"), T);
        row("isSettingsDownloadSubtitles", hideSubs, QStringLiteral("abc"), T);
        row("isSettingsDownloadSubtitles", hideSubs, QStringLiteral("1"), F);
        row("isSettingsDownloadSubtitles", hideSubs, QStringLiteral("2"), F);

        const char *searchSubs = "search_is_download_subtitles";
        row("isSearchDownloadSubtitles", searchSubs, QStringLiteral("1"), T);
        // Here "2" reads false, so this flag is compared with "1" and not converted to a number,
        // unlike the settings flag above.
        row("isSearchDownloadSubtitles", searchSubs, QStringLiteral("2"), F);
        row("isSearchDownloadSubtitles", searchSubs, QStringLiteral("0"), F);
        row("isSearchDownloadSubtitles", searchSubs, QStringLiteral("yes"), F);
        row("isSearchDownloadSubtitles", searchSubs, kAbsent, F);

        const char *tasks = "settings_max_download_tasks";
        // 1 to 6 are the values accepted.
        for (int n = 1; n <= 6; ++n)
            row("getSettingMaxDownloadTasks", tasks, QString::number(n), n);
        // A value out of range goes to 1 and is not cut to the nearest limit: 7 and 100 give 1,
        // not 6.
        for (const char *text : {"7", "0", "-2", "abc", "", "100"})
            row("getSettingMaxDownloadTasks", tasks, QString::fromLatin1(text), 1);
        row("getSettingMaxDownloadTasks", tasks, kAbsent, 1);

        // Asks whether the row exists, not what it says, so an empty text and "0" both count.
        // getSettingAdult() reads false for "0" and for a missing row alike, so it cannot tell an
        // answer of no from no answer yet.
        row("hasAdultConfig", "show_adult", kAbsent, F);
        row("hasAdultConfig", "show_adult", QStringLiteral(""), T);
        row("hasAdultConfig", "show_adult", QStringLiteral("0"), T);

        const char *paste = "pasteurl_format";
        // The default comes from the useMP4 entry in jsInfo: MP4 when it is true, MP3 when false.
        // A stored format wins over it, as the "m4a" row shows.
        row("getPasteUrlFormat", paste, kAbsent, QStringLiteral("MP4"), {}, {}, true, "brand prefers video");
        row("getPasteUrlFormat", paste, kAbsent, QStringLiteral("MP3"), {}, {}, false, "brand prefers audio");
        row("getPasteUrlFormat", paste, QStringLiteral(""), QStringLiteral("MP3"), {}, {}, false, "brand prefers audio");
        row("getPasteUrlFormat", paste, QStringLiteral("m4a"), QStringLiteral("m4a"), {}, {}, true, "brand prefers video");

        const char *sites = "show_sites_download_tip";
        // Read as a number where anything but 0 is true: "5" counts as on, and "abc" parses to 0
        // and is off.
        row("getShowSitesDownloadTip", sites, QStringLiteral("1"), T);
        row("getShowSitesDownloadTip", sites, QStringLiteral("5"), T);
        row("getShowSitesDownloadTip", sites, QStringLiteral("0"), F);
        row("getShowSitesDownloadTip", sites, QStringLiteral("abc"), F);
        row("getShowSitesDownloadTip", sites, kAbsent, F);

        const char *compare = "first_time_show_compare_dialog";
        row("getFirstShowCompareDialog", compare, QStringLiteral("1"), T);
        row("getFirstShowCompareDialog", compare, QStringLiteral("2"), T);
        row("getFirstShowCompareDialog", compare, QStringLiteral("0"), F);
        row("getFirstShowCompareDialog", compare, kAbsent, F);

        // The running build's web number is the brand's fixed one; the
        // dialog flag counts only when the stored build number is above it.
        const int current = AppInfo::Instance()->appVersionForWeb().toInt();
        const char *upgrade = "version_upgrade_success_dialog";
        const QString before = QStringLiteral("version_before_upgrade");
        // With a current build of N, a stored N + 1 lets the flag through, while a stored N or no
        // row at all gives false even though the flag is "1". The rows are computed from the
        // current number, so they hold for any build.
        row("getFirstShowUpgradeSuccessDialog", upgrade, QStringLiteral("1"), T,
            {{before, QString::number(current + 1)}}, {}, false, "stored build newer");
        row("getFirstShowUpgradeSuccessDialog", upgrade, QStringLiteral("0"), F,
            {{before, QString::number(current + 1)}}, {}, false, "stored build newer");
        row("getFirstShowUpgradeSuccessDialog", upgrade, QStringLiteral("1"), F,
            {{before, QString::number(current)}}, {}, false, "stored build current");
        row("getFirstShowUpgradeSuccessDialog", upgrade, QStringLiteral("1"), F,
            {{before, kAbsent}}, {}, false, "no stored build");
    }

    // Brings the database, locale and jsInfo to the state of the row, calls the getter by name,
    // then checks the result and that reading changed no row and sent no event.
    void getters()
    {
        QFETCH(QString, getter);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariantMap, otherRows);
        QFETCH(QString, locale);
        QFETCH(bool, useMP4);
        QFETCH(QVariant, expected);

        // Looking up an unknown name would give an empty function, and calling that throws. This
        // check reports the missing name instead.
        QVERIFY2(getterTable().contains(getter), qPrintable(getter));
        setRow(key, stored);
        for (auto it = otherRows.cbegin(); it != otherRows.cend(); ++it)
            setRow(it.key(), it.value());
        // Rows without a locale keep the C locale set by init().
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        jsInfo.insert(QStringLiteral("useMP4"), useMP4);

        // Taken after the rows are set up, so a later difference can come from the getter alone.
        const Rows before = allRows();
        const QVariant actual = getterTable().value(getter)(config());
        QCOMPARE(actual, expected);
        QCOMPARE(allRows(), before);
        QVERIFY(m_events.isEmpty());
    }

    // What each setter stores (and nothing else), and what it sends, in
    // order; each event carries the stored values it saw, so the row is
    // written before anything is told.
    void setters_data()
    {
        // The columns hold the setter's name, its input, the rows it must leave behind and the
        // events it must cause, in order.
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariantMap>("expectedRows");
        QTest::addColumn<QStringList>("expectedEvents");

        // Events default to an empty list, and setters() compares that list too. A row without
        // events thus states that the setter tells nobody.
        auto row = [](const char *setter, const QVariant &input, const QVariantMap &rows,
                      const QStringList &events = {}) {
            QTest::newRow(qPrintable(QStringLiteral("%1(%2)").arg(QLatin1String(setter),
                                                                   input.toStringList().join(QLatin1Char(',')))))
                << QString::fromLatin1(setter) << input << rows << events;
        };
        // Shorthand for the common case of a setter that writes a single key.
        auto one = [](const char *key, const char *value) {
            return QVariantMap{{QString::fromLatin1(key), QString::fromLatin1(value)}};
        };

        for (const KeyAccessors &k : kFlag1Keys) {
            // Its setter also sends a signal, which the silent rows of this loop would report as a
            // failure. It has rows with the event further down.
            if (qstrcmp(k.key, "show_adult") == 0)
                continue;
            row(k.setter, true, one(k.key, "1"));
            row(k.setter, false, one(k.key, "0"));
        }
        for (const KeyAccessors &k : kFlagNot0Keys) {
            row(k.setter, true, one(k.key, "1"));
            row(k.setter, false, one(k.key, "0"));
        }
        for (const KeyAccessors &k : kFlagYesKeys) {
            row(k.setter, true, one(k.key, "yes"));
            // False is written as an empty text, which the getter reads as not "yes"; the row
            // itself stays.
            row(k.setter, false, one(k.key, ""));
        }
        for (const KeyAccessors &k : kFlagEmptyKeys) {
            // True gives the empty text and false "no", the reverse of the loop above.
            row(k.setter, true, one(k.key, ""));
            row(k.setter, false, one(k.key, "no"));
        }
        for (const KeyAccessors &k : kIntKeys) {
            // The install time has no plain setter; storeInstallTime() writes it and has a test of
            // its own.
            if (!k.setter)
                continue;
            // Numbers are stored without a range check, so -1 arrives in the row as "-1".
            row(k.setter, 7, one(k.key, "7"));
            row(k.setter, -1, one(k.key, "-1"));
        }
        for (const KeyAccessors &k : kTextKeys) {
            // Quotes, a place marker and a lone percent sign must reach the row unchanged.
            row(k.setter, QStringLiteral("O'Brien \"%1\" 100%"), one(k.key, "O'Brien \"%1\" 100%"));
            row(k.setter, QStringLiteral(""), one(k.key, ""));
        }
        for (const KeyAccessors &k : kPairKeys) {
            const QString account = QStringLiteral("%1_account").arg(QLatin1String(k.key));
            const QString password = QStringLiteral("%1_password").arg(QLatin1String(k.key));
            // One signal for two rows. Both values in the recorded event show that account and
            // password were stored before it was sent; a signal between the two writes would show
            // an old password.
            row(k.setter, QStringList{QStringLiteral("me"), QStringLiteral("p'w")},
                {{account, QStringLiteral("me")}, {password, QStringLiteral("p'w")}},
                {QStringLiteral("sAccountInfoChange() [me|p'w]")});
        }

        row("setSettingAdult", true, one("show_adult", "1"), {QStringLiteral("sHideHomeAdultChange() [1]")});
        row("setSettingAdult", false, one("show_adult", "0"), {QStringLiteral("sHideHomeAdultChange() [0]")});
        // The brackets are empty because true is stored as an empty text.
        row("setSkipDownloaded", true, one("skip_downloaded_new", ""), {QStringLiteral("sSkipDownloadChange() []")});
        row("setSkipDownloaded", false, one("skip_downloaded_new", "noSkip"),
            {QStringLiteral("sSkipDownloadChange() [noSkip]")});
        // True is stored as "0", since the key records hiding and the setter speaks of
        // downloading.
        row("setSettingsDownloadSubtitles", true, one("settings_is_hide_download_subtitles", "0"));
        row("setSettingsDownloadSubtitles", false, one("settings_is_hide_download_subtitles", "1"));
        row("setSearchDownloadSubtitles", true, one("search_is_download_subtitles", "1"));
        row("setSearchDownloadSubtitles", false, one("search_is_download_subtitles", "0"));
        row("setShowSitesDownloadTip", true, one("show_sites_download_tip", "1"));
        row("setShowSitesDownloadTip", false, one("show_sites_download_tip", "0"));
        row("setFirstShowCompareDialog", true, one("first_time_show_compare_dialog", "1"));
        row("setFirstShowCompareDialog", false, one("first_time_show_compare_dialog", "0"));
        // 9 is stored and announced unchanged although the getter accepts 1 to 6. The range is
        // applied on reading, so listeners of this signal receive the raw number.
        row("setSettingMaxDownloadTasks", 9, one("settings_max_download_tasks", "9"),
            {QStringLiteral("sSettingMaxDownloadTasksChange(9) [9]")});
        row("setSettingMaxDownloadTasks", 0, one("settings_max_download_tasks", "0"),
            {QStringLiteral("sSettingMaxDownloadTasksChange(0) [0]")});
        row("setSettingDownloadFormat", QStringLiteral("mp4"), one("settings_download_format", "mp4"),
            {QStringLiteral("sSettingDownloadFormatChanged() [mp4]")});
        // The page script goes out first and the signal second, both after the row is stored. The
        // script passes the number as a quoted text.
        row("setSettingDownloadQuality", 720, one("settings_download_quality", "720"),
            {QStringLiteral("page 2: window.downloadDefaultQuality(\"720\"); [720]"),
             QStringLiteral("sSettingDownloadQualityChanged() [720]")});
        // The language goes to the page by script, with no signal of the store beside it.
        row("setSettingSubtitleLanguage", QStringLiteral("de"), one("settings_subtitle_language", "de"),
            {QStringLiteral("page 2: window.downloadSubtitles(\"de\"); [de]")});
        row("setSettingSubtitleFormat", QStringLiteral("srt"), one("settings_subtitle_format", "srt"));
        row("setVideoQuality", 1080, one("video_quality", "1080"));
        // 5000000000 needs more than 32 bits, so a narrowing on the way into the store would show
        // here.
        row("setLargeDownloadTipTime", qlonglong(5000000000LL), one("large_download_tip_time", "5000000000"));
        row("setPasteUrlFormat", QStringLiteral("m4a"), one("pasteurl_format", "m4a"));
        // Writes two rows, the flag and the build number, and sends nothing.
        row("setFirstShowUpgradeSuccessDialog", QVariantList{true, 1234},
            {{QStringLiteral("version_upgrade_success_dialog"), QStringLiteral("1")},
             {QStringLiteral("version_before_upgrade"), QStringLiteral("1234")}});
        row("setFirstShowUpgradeSuccessDialog", QVariantList{false, 7},
            {{QStringLiteral("version_upgrade_success_dialog"), QStringLiteral("0")},
             {QStringLiteral("version_before_upgrade"), QStringLiteral("7")}});
    }

    // Runs each setter twice, first over existing rows and then without them, and expects the same
    // table and the same events both times.
    void setters()
    {
        QFETCH(QString, setter);
        QFETCH(QVariant, input);
        QFETCH(QVariantMap, expectedRows);
        QFETCH(QStringList, expectedEvents);

        QVERIFY2(setterTable().contains(setter), qPrintable(setter));
        // Page scripts are sent once the search page is ready; without this the rows that expect a
        // script would miss it. init() switches it off again for the next row.
        WebFunctions::setSearchPageReady(true);
        // Each key starts with a row holding something else, so an update
        // must replace it and not add a second row.
        for (auto it = expectedRows.cbegin(); it != expectedRows.cend(); ++it)
            setRow(it.key(), QStringLiteral("previous"));
        // The keys of a QVariantMap come out sorted, which fixes the order of the values inside
        // the brackets: the account before the password.
        m_watched = expectedRows.keys();

        // The expectation is the whole table with just the named keys replaced, so a setter that
        // touches any further row fails.
        Rows expected = allRows();
        for (auto it = expectedRows.cbegin(); it != expectedRows.cend(); ++it)
            expected[it.key()] = QStringList{it.value().toString()};

        setterTable().value(setter)(config(), input);
        QCOMPARE(allRows(), expected);
        QCOMPARE(m_events, expectedEvents);

        // The same on a database without the rows: inserted, one each.
        for (auto it = expectedRows.cbegin(); it != expectedRows.cend(); ++it)
            setRow(it.key(), kAbsent);
        // Drops the events of the first round, so that the second is compared with the full list
        // again.
        m_events.clear();
        setterTable().value(setter)(config(), input);
        QCOMPARE(allRows(), expected);
        QCOMPARE(m_events, expectedEvents);
    }

    // While the search page is not ready, setters store their values and send their signals but no
    // script.
    void pageScriptsWaitForTheSearchPage()
    {
        WebFunctions::setSearchPageReady(false);
        config()->setSettingDownloadQuality(480);
        config()->setSettingSubtitleLanguage(QStringLiteral("it"));
        // Two setters ran, yet one event is recorded: the quality setter's signal. The language
        // setter speaks to the page alone, so it leaves no trace here.
        QCOMPARE(m_events, QStringList{QStringLiteral("sSettingDownloadQualityChanged() []")});
        QCOMPARE(config()->getSettingDownloadQuality(), 480);
        QCOMPARE(config()->getSettingSubtitleLanguage(), QStringLiteral("it"));
    }

    // The call counts itself in a row and answers true while the count is below three.
    void parseButtonTipCountsItsFirstThreeCalls()
    {
        setRow(QStringLiteral("DownloadTipShowNum"), QStringLiteral("0"));
        QList<bool> answers;
        QStringList counts;
        // Starting at 0, calls one to three store 1, 2 and 3 and answer true. Calls four and five
        // find 3, answer false and leave the row alone, so the count does not grow without end.
        for (int i = 0; i < 5; ++i) {
            answers << config()->showParseBtnDownloadTip();
            counts << rowsOf(QStringLiteral("DownloadTipShowNum")).join(QLatin1Char('+'));
        }
        QCOMPARE(answers, (QList<bool>{true, true, true, false, false}));
        QCOMPARE(counts, (QStringList{"1", "2", "3", "3", "3"}));

        // A missing row counts as 0: the call answers true and creates the row with "1".
        setRow(QStringLiteral("DownloadTipShowNum"), kAbsent);
        QVERIFY(config()->showParseBtnDownloadTip());
        QCOMPARE(rowsOf(QStringLiteral("DownloadTipShowNum")), QStringList{QStringLiteral("1")});
    }

    void showAdWidgetOnlySignals()
    {
        // The snapshot shows that asking for the advertisement widget stores nothing; listeners of
        // the signal do the rest.
        const Rows before = allRows();
        config()->showAdWidget();
        QCOMPARE(m_events, QStringList{QStringLiteral("sShowAdWidget() []")});
        QCOMPARE(allRows(), before);
    }

    // Texts the web pages send: bound, never spliced, stored exactly,
    // whether the row is inserted or updated.
    void webPageTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        QTest::newRow("quotes") << QStringLiteral("page_key") << QStringLiteral("it's \"quoted\" ''");
        QTest::newRow("json") << QStringLiteral("page_json")
                              << QStringLiteral("{\"list\":[1,2],\"name\":\"O'Neil\"}");
        // The key holds a marker too. If a statement or log text were built by chained arg()
        // calls, the texts would be mixed up.
        QTest::newRow("place markers") << QStringLiteral("page_%1") << QStringLiteral("%1 %2 %20 %%");
        QTest::newRow("url-encoded") << QStringLiteral("page_url")
                                     << QStringLiteral("https://x.example/?q=a%20b&c=%27d%27");
        // If the key were pasted into the statement, its quote would end the text there. Bound, it
        // is an ordinary if odd name, and the table is still there for the checks that follow.
        QTest::newRow("statement in the key") << QStringLiteral("a'; DROP TABLE config;--")
                                              << QStringLiteral("v");
        QTest::newRow("statement in the value") << QStringLiteral("page_drop")
                                                << QStringLiteral("'); DELETE FROM config;--");
        // The length is given because the text holds a NUL; without it the conversion would stop
        // after the "a".
        QTest::newRow("NUL inside") << QStringLiteral("page_nul") << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("NUL in the key") << QString::fromUtf16(u"k\0ey", 4) << QStringLiteral("v");
        // The note symbol lies outside the basic plane and takes two UTF-16 units, so a conversion
        // that splits such pairs would damage it.
        QTest::newRow("unicode") << QStringLiteral("页面_ключ") << QStringLiteral("歌词 🎵 ü");
        // A null QString, which must come back as an empty text and be stored as one.
        QTest::newRow("empty value") << QStringLiteral("page_empty") << QString();
        QTest::newRow("empty key") << QString() << QStringLiteral("for the empty key");
        // Line ends must come back as sent, with no change from CR LF to LF.
        QTest::newRow("line breaks") << QStringLiteral("page_lines") << QStringLiteral("a\nb\r\nc\t");
    }

    // Sends each text in as a value for its key, then checks it in memory, in the file and in the
    // answer signal.
    void webPageTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);

        const Rows before = allRows();
        // Storing "first" inserts the row and the next call updates it, so the key goes through
        // both statements.
        config()->setConfigKeyValue(key, QStringLiteral("first"));
        config()->setConfigKeyValue(key, value);
        QCOMPARE(config()->getConfigValue(key), value.isNull() ? QStringLiteral("") : value);
        // A count of one shows that the second call found the first row by this key. A key cut at
        // a NUL, for example, could miss it and add another row.
        QCOMPARE(rowsOf(key).size(), 1);
        QCOMPARE(rowsOf(key).first(), value.isNull() ? QStringLiteral("") : value);

        // Every other row is as it was.
        Rows others = allRows();
        // The key under test is taken out of both maps, and what remains must be identical.
        others.remove(key);
        Rows expectedOthers = before;
        expectedOthers.remove(key);
        QCOMPARE(others, expectedOthers);

        m_events.clear();
        QSignalSpy changed(config(), &Config::configValueChanged);
        // The answer arrives as a signal with key and value, not as a return value. On this thread
        // it is sent during the call, so the spy can be read on the next line.
        config()->readConfigKey(key);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toString(), key);
        QCOMPARE(changed.first().at(1).toString(), value.isNull() ? QStringLiteral("") : value);

        // Cleared again so later rows of the table start without it.
        setRow(key, kAbsent);
    }

    // Settings are read from the file once and kept: a row changed past the
    // store is not seen until the store is told to read again. Every way
    // the application writes a row is seen by the next read, on any
    // thread.
    void everyWriteIsSeenByTheNextRead_data()
    {
        // Names one of five ways a row can be written; the test picks the branch by it.
        QTest::addColumn<QString>("door");
        QTest::newRow("typed setter") << QStringLiteral("setter");
        QTest::newRow("web page slot") << QStringLiteral("page");
        QTest::newRow("database upsert") << QStringLiteral("upsert");
        QTest::newRow("statement through exec") << QStringLiteral("exec");
        QTest::newRow("insert through sqlInsertAndGetLastId") << QStringLiteral("insert");
    }

    // Fills the store's memory with "Srt", changes the file behind it to "Txt", and then writes
    // "mp4" through the chosen door. A door that forgets to refresh the memory would leave the
    // store answering with the old text.
    void everyWriteIsSeenByTheNextRead()
    {
        QFETCH(QString, door);
        const QString key = QStringLiteral("settings_download_format");
        // The quality's default follows the format.
        setRow(QStringLiteral("settings_download_quality"), kAbsent);
        // The read on the next line matters as well: it makes sure the value is held in memory
        // before the file is changed.
        config()->setSettingDownloadFormat(QStringLiteral("Srt"));
        QCOMPARE(config()->getSettingDownloadFormat(), QStringLiteral("Srt"));

        // Kept: a change past the store is not read ...
        {
            QSqlQuery query(reader());
            QVERIFY(query.exec(QStringLiteral("UPDATE config SET value = 'Txt' WHERE param = '%1'").arg(key)));
        }
        // The file says "Txt" by now, so "Srt" can only have come from memory.
        QCOMPARE(config()->getSettingDownloadFormat(), QStringLiteral("Srt"));
        // ... until the store is told to read again.
        Database::Instance()->reloadConfig();
        QCOMPARE(config()->getSettingDownloadFormat(), QStringLiteral("Txt"));

        Database *db = Database::Instance();
        if (door == QLatin1String("setter")) {
            config()->setSettingDownloadFormat(QStringLiteral("mp4"));
        } else if (door == QLatin1String("page")) {
            // Called by name through the meta-object, the way a web channel reaches it. This fails
            // if the method stops being invokable. On the same thread the call finishes before
            // invokeMethod() returns.
            QVERIFY(QMetaObject::invokeMethod(config(), "setConfigKeyValue", Q_ARG(QString, key),
                                              Q_ARG(QString, QStringLiteral("mp4"))));
        } else if (door == QLatin1String("upsert")) {
            QVERIFY(db->upsertConfig(key, QStringLiteral("mp4")));
        } else if (door == QLatin1String("exec")) {
            // A plain statement goes round the settings methods, so the database class itself must
            // notice that it may have changed a setting.
            QVERIFY(db->exec(QStringLiteral("UPDATE config SET value = ? WHERE param = ?"), {QStringLiteral("mp4"), key}));
        } else {
            // The read between delete and insert puts the missing row into memory as the default
            // "Lrc". The insert must then replace that remembered absence, not just an old value.
            QVERIFY(db->exec(QStringLiteral("DELETE FROM config WHERE param = ?"), {key}));
            QCOMPARE(config()->getSettingDownloadFormat(), QStringLiteral("Lrc"));
            QVERIFY(db->sqlInsertAndGetLastId(QStringLiteral("INSERT INTO config(param, value) VALUES(?, ?)"),
                                              {key, QStringLiteral("mp4")})
                    > 0);
        }
        QCOMPARE(config()->getSettingDownloadFormat(), QStringLiteral("mp4"));
        // The quality has no row, so its default follows the format: 8640 for "mp4". A stale
        // format would give a different number.
        QCOMPARE(config()->getSettingDownloadQuality(), 8640);
        QString onWorker;
        // The same read from another thread. The result goes into a local by reference, which is
        // sound because it is looked at after wait() has confirmed the thread's end.
        std::unique_ptr<QThread> worker(
            QThread::create([&onWorker] { onWorker = Config::Instance()->getSettingDownloadFormat(); }));
        worker->start();
        QVERIFY(worker->wait(30000));
        QCOMPARE(onWorker, QStringLiteral("mp4"));
        QCOMPARE(rowsOf(key), QStringList{QStringLiteral("mp4")});
        // Delivers anything still queued for the test object before the log is cleared.
        QCoreApplication::processEvents();
        m_events.clear();
    }

    // A page that asks for an unknown key still gets its answer, with an empty value, and asking
    // does not create a row.
    void missingKeyReadsEmptyAndAnswersWithIt()
    {
        const QString key = QStringLiteral("never_written");
        QCOMPARE(config()->getConfigValue(key), QString());
        QSignalSpy changed(config(), &Config::configValueChanged);
        config()->readConfigKey(key);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first(), (QVariantList{key, QString()}));
        QVERIFY(rowsOf(key).isEmpty());
    }

    void tenMegabyteValueIsStoredExactly()
    {
        QString big;
        // Reserves the space up front, since the loop adds small pieces until the text passes ten
        // million characters.
        big.reserve(10 * 1024 * 1024);
        // Each piece carries its own number next to quotes and braces, so a part lost, repeated or
        // cut off changes the text and fails the comparison.
        for (int i = 0; big.size() < 10 * 1024 * 1024; ++i)
            big += QStringLiteral("%1'\"{}").arg(i);
        config()->setConfigKeyValue(QStringLiteral("page_big"), big);
        QCOMPARE(config()->getConfigValue(QStringLiteral("page_big")), big);
        // Shows that a short text fully replaces a long one, and keeps the large row out of the
        // whole-table reads of later tests.
        config()->setConfigKeyValue(QStringLiteral("page_big"), QStringLiteral("small"));
        QCOMPARE(rowsOf(QStringLiteral("page_big")), QStringList{QStringLiteral("small")});
    }

    // The tag-writer pool and the GUI thread use the store at once. Several
    // threads store their own keys and, all released at the same moment,
    // the same new keys, while another connection holds the write lock for
    // a while: every write lands, and no key gets a second row (reads take
    // the first row, so a second one would hide the later write).
    void writersOnManyThreadsLoseNothing()
    {
        const int threads = 4;
        const int rounds = 20;

        // Lets all writers start each round together.
        struct Barrier
        {
            // Guards the two counters below and is the mutex released while waiting.
            QMutex mutex;
            QWaitCondition released;
            int waiting = 0;
            // Number of the current round. Waiters compare it with the value they arrived with,
            // which a reset of the waiting count could not tell them.
            int generation = 0;
            // With four parties, the first three to arrive sleep. The fourth resets the count,
            // raises the generation and wakes them, and all four go on.
            void arriveAndWait(int parties)
            {
                QMutexLocker locker(&mutex);
                const int mine = generation;
                if (++waiting == parties) {
                    waiting = 0;
                    ++generation;
                    released.wakeAll();
                    return;
                }
                // The loop covers wake-ups without cause. It tests the generation and not the
                // count, because a fast thread may already be waiting in the next round when a
                // slow one wakes. wait() releases the mutex while it sleeps and takes it again
                // before returning.
                while (generation == mine)
                    released.wait(&mutex);
            }
        } barrier;

        // Another writer holding the lock for 300 ms.
        std::unique_ptr<QThread> lockHolder(QThread::create([] {
            {
                // Opened inside the thread because a Qt SQL connection may be used only in the
                // thread that created it. The inner block ends the connection object and its query
                // before removeDatabase() is called.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("lock_holder"));
                db.setDatabaseName(StoragePath::defaultDBPathName());
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
                if (db.open()) {
                    QSqlQuery query(db);
                    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the
                    // first write to take it.
                    query.exec(QStringLiteral("BEGIN IMMEDIATE"));
                    // Sets the value to itself, so the transaction writes without changing what
                    // the later checks read.
                    query.exec(QStringLiteral("UPDATE config SET value = value WHERE param = 'dbversion'"));
                    QThread::msleep(300);
                    query.exec(QStringLiteral("COMMIT"));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("lock_holder"));
        }));

        // Declared after the barrier the threads refer to, so it is destroyed before it.
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop variable changes and ends
            // while the threads run; the barrier must be the same object for all and is captured
            // by reference.
            workers.emplace_back(QThread::create([t, &barrier, threads] {
                Config *c = Config::Instance();
                for (int i = 0; i < rounds; ++i) {
                    barrier.arriveAndWait(threads);
                    // All four threads store this same new key right after the barrier. This is
                    // the case where two of them could both find no row and both insert one.
                    c->setConfigKeyValue(QStringLiteral("shared_key%1").arg(i),
                                         QStringLiteral("from %1").arg(t));
                    // A key no other thread writes, so its exact value can be checked at the end.
                    c->setConfigKeyValue(QStringLiteral("thread%1_key%2").arg(t).arg(i),
                                         QString::number(i));
                    // Values run through 1 to 6, the range the getter accepts, so the stored
                    // number and the one read back can be compared directly.
                    c->setSettingMaxDownloadTasks(1 + (i % 6));
                    // Mixes reads into the writes, so the store's memory is used by both at once.
                    c->getSaveLyricsAsTag();
                }
            }));
        }
        lockHolder->start();
        // Gives the lock holder a head start, so the first writes are likely to meet a held lock.
        QThread::msleep(20);
        for (auto &worker : workers)
            worker->start();
        // A limit of 60 seconds turns a deadlock into a failed test instead of a hang.
        for (auto &worker : workers)
            QVERIFY(worker->wait(60000));
        QVERIFY(lockHolder->wait(60000));

        const Rows rows = allRows();
        // Checks 80 keys owned by single threads and 20 shared ones.
        for (int i = 0; i < rounds; ++i) {
            for (int t = 0; t < threads; ++t) {
                QCOMPARE(rows.value(QStringLiteral("thread%1_key%2").arg(t).arg(i)),
                         QStringList{QString::number(i)});
            }
            const QStringList shared = rows.value(QStringLiteral("shared_key%1").arg(i));
            QCOMPARE(shared.size(), 1);
            // Which thread wrote last is left to chance, so just the common start of the text is
            // checked.
            QVERIFY(shared.first().startsWith(QLatin1String("from ")));
        }
        QCOMPARE(rows.value(QStringLiteral("settings_max_download_tasks")).size(), 1);
        // What the store keeps in memory is what the file holds.
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            QCOMPARE(config()->getConfigValue(it.key()), it.value().first());
        // The typed getter must agree with the file too, not only the plain read by key.
        QCOMPARE(config()->getSettingMaxDownloadTasks(),
                 rows.value(QStringLiteral("settings_max_download_tasks")).first().toInt());
        // The change signals of the workers arrive queued; drop them here.
        QCoreApplication::processEvents();
    }

    // First run and later runs, by what "first_time_install" holds.
    void storeInstallTime_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("firstRun");

        QTest::newRow("absent") << kAbsent << true;
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << true;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << true;
        // Text that is not a number counts as no record, like "0", so the time is written anew.
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << true;
        QTest::newRow("earlier start") << QVariant(QStringLiteral("1700000000")) << false;
    }

    // Calls the method twice. The first call runs in the state of the data row; the second finds a
    // valid record in either case and must behave as a later run.
    void storeInstallTime()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, firstRun);

        setRow(QStringLiteral("first_time_install"), stored);
        // Events from earlier rows may still be in the queue, so the checks compare with this list
        // plus the new entries.
        const QStringList before = queuedAnalyticsEvents();
        // The clock is read before and after the call, and the stored time must lie between the
        // two, ends included. This avoids a guess at how long the call takes.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        config()->storeInstallTime();
        const qint64 end = QDateTime::currentSecsSinceEpoch();

        const QStringList row = rowsOf(QStringLiteral("first_time_install"));
        QCOMPARE(row.size(), 1);
        if (firstRun) {
            // A first run reports a new user and then the total; a later run reports the total
            // alone.
            QCOMPARE(queuedAnalyticsEvents(), before + QStringList({"new_user", "total_user"}));
            QVERIFY2(row.first().toLongLong() >= start && row.first().toLongLong() <= end,
                     qPrintable(row.first()));
            QCOMPARE(qint64(config()->getInstallTime()), row.first().toLongLong());
        } else {
            // The earlier record must stay as it was, since it holds the time of the first start.
            QCOMPARE(queuedAnalyticsEvents(), before + QStringList{QStringLiteral("total_user")});
            QCOMPARE(row.first(), stored.toString());
        }

        // The next start is a later run.
        const QStringList second = queuedAnalyticsEvents();
        config()->storeInstallTime();
        QCOMPARE(queuedAnalyticsEvents(), second + QStringList{QStringLiteral("total_user")});
        // The second call may not move the time written by the first.
        QCOMPARE(rowsOf(QStringLiteral("first_time_install")), row);
    }

    // Replaces the four steps with ones that write down their names, so the order can be checked
    // without ending anything.
    void killAppRunsItsStepsInOrder()
    {
        QStringList order;
        Config::KillAppSteps steps;
        // The steps refer to the local list, so they must not stay installed once this function
        // has returned.
        steps.deleteAdData = [&order] { order << QStringLiteral("advertisement data"); };
        steps.deleteWebPages = [&order] { order << QStringLiteral("web pages"); };
        steps.quitEventLoop = [&order] { order << QStringLiteral("event loop"); };
        steps.terminateLibrary = [&order] { order << QStringLiteral("download library"); };
        config()->setKillAppSteps(steps);
        config()->killApp();
        // Start-up's steps are put back before the comparison, because a failing QCOMPARE leaves
        // the function at once and would skip the restore.
        config()->setKillAppSteps(applicationKillAppSteps());

        QCOMPARE(order, (QStringList{QStringLiteral("advertisement data"), QStringLiteral("web pages"),
                                     QStringLiteral("event loop"), QStringLiteral("download library")}));
    }

    // The store's own steps alone (the base layer without start-up): the
    // advertisement data goes and the event loop ends; the two steps of the
    // layers above are skipped with a log line and touch nothing.
    void killAppWithoutStartUpsStepsSkipsThem()
    {
        // Static so that the function below can count without capturing anything. It is set to 0
        // again on the next line, as a static is initialised just once.
        static int terminations = 0;
        terminations = 0;
        m_libraryTable = QuarrioFunctions();
        m_libraryTable.terminationAll = [] { ++terminations; };
        // The table is installed while the library object is built and taken out straight after.
        // The object keeps using the functions it found at construction, as the count of 1 in the
        // next test shows.
        Quarrioutil::setLibraryFunctions(&m_libraryTable);
        m_library = std::make_unique<Quarrioutil>();
        Quarrioutil::setLibraryFunctions(nullptr);
        // A QPointer turns null when its object is deleted, so it can be checked after killApp()
        // without touching freed memory.
        QPointer<QObject> searchPage = new QObject;
        WebBridge::Instance()->registerPage(2, searchPage);
        // Makes sure there is advertisement data for the step to delete.
        QPointer<Ad> ad = Ad::Instance();

        config()->setKillAppSteps(Config::defaultKillAppSteps());
        // Besides hiding the expected line, ignoreMessage() fails the test if the message does not
        // appear, so both skips are really checked.
        QTest::ignoreMessage(QtDebugMsg, "[Config] killApp: no step installed for deleteWebPages");
        QTest::ignoreMessage(QtDebugMsg, "[Config] killApp: no step installed for terminateLibrary");
        // Runs once the loop below has started. Called earlier, the request to quit would have no
        // loop to end.
        QTimer::singleShot(0, config(), [] { Config::Instance()->killApp(); });
        QTimer guard;
        // If the loop has not ended after 10 seconds the timer leaves it with code 7, which the
        // check for 0 tells apart from a proper end.
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(10000);
        const int code = QCoreApplication::exec();
        guard.stop();
        // Deletions asked for with deleteLater() are posted events, and the loop that would
        // deliver them has ended. Delivering them here lets the pointers show the final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Put back before the checks for the same reason as in the test above; the next test
        // depends on start-up's steps.
        config()->setKillAppSteps(applicationKillAppSteps());

        QCOMPARE(code, 0);
        QVERIFY(ad.isNull());
        // The page is still alive and registered, and the library was not called, because those
        // steps were absent.
        QVERIFY(!searchPage.isNull());
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{2});
        QCOMPARE(terminations, 0);
        // Clears the page that survived on purpose, so the next test can register its own page 2.
        // The line after it carries out the deletion.
        WebBridge::Instance()->deleteLaters();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_library.reset();
    }

    // Start-up's steps: the pages the bridge keeps are deleted, the event
    // loop ends and the download library is told to end its tasks, while
    // there is no advertisement data to delete.
    void killAppEndsPagesLoopAndLibrary()
    {
        // Runs after the test that deleted the advertisement data, so killApp() finds none here
        // and must cope with that.
        static int terminations = 0;
        terminations = 0;
        m_libraryTable = QuarrioFunctions();
        m_libraryTable.terminationAll = [] { ++terminations; };
        Quarrioutil::setLibraryFunctions(&m_libraryTable);
        m_library = std::make_unique<Quarrioutil>();
        Quarrioutil::setLibraryFunctions(nullptr);

        // Two pages are registered, so a step that deleted only one of them would be noticed.
        QPointer<QObject> searchPage = new QObject;
        QPointer<QObject> homePage = new QObject;
        WebBridge::Instance()->registerPage(2, searchPage);
        WebBridge::Instance()->registerPage(1, homePage);

        // Uses the steps from start-up that the previous test put back, so nothing is installed
        // here.
        QTimer::singleShot(0, config(), [] { Config::Instance()->killApp(); });
        // Ends the loop with another code should killApp fail to end it.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(10000);
        const int code = QCoreApplication::exec();
        guard.stop();
        // Finishes deletions that were posted but not delivered before the loop ended; the page
        // pointers are checked after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(code, 0);
        QVERIFY(searchPage.isNull());
        QVERIFY(homePage.isNull());
        // Besides deleting the pages, the bridge must drop their numbers, or it would keep entries
        // for objects that are gone.
        QVERIFY(WebBridge::Instance()->pageIds().isEmpty());
        // Exactly one call: the library is told to end its tasks, and not told twice.
        QCOMPARE(terminations, 1);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included below, after the class definition.
SONGVANE_TEST_MAIN(TestConfig)
#include "tst_config.moc"
