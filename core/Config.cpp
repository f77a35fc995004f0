/*
 * Keeps the application's settings, cached server data and account details as text rows in the
 * database, one row per key. A typed getter or setter picks its key, then goes through a small set
 * of row helpers that fix how a flag, number or text is spelled, and these end in value() and
 * store(). No setting is held in memory, so a getter sees what the database holds at that moment.
 * Some setters emit a signal, and they do so after the write, so that a listener reading back gets
 * the new value. Apart from the rows, killApp() runs the replaceable closing steps in a fixed
 * order.
 */
#include "core/Config.h"

#include "core/Ad.h"
#include "core/AppInfo.h"
#include "core/GAnalytics.h"
#include "data/Database.h"
#include "data/LanguageCode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>

#include <utility>

namespace {

// Download and lyrics settings.
const char *const kDownloadFormat = "settings_download_format";
// Stored values are found by these exact strings: changing one leaves the old row unread, and the
// setting falls back to what its getter gives for an empty value.
const char *const kDownloadQuality = "settings_download_quality";
const char *const kSubtitleLanguage = "settings_subtitle_language";
const char *const kSubtitleFormat = "settings_subtitle_format";
const char *const kHideDownloadSubtitles = "settings_is_hide_download_subtitles";
const char *const kSearchDownloadSubtitles = "search_is_download_subtitles";
const char *const kSearchSubtitleLanguage = "search_subtitle_language";
const char *const kMaxDownloadTasks = "settings_max_download_tasks";
// This row and the three after it are read with readFlagEmpty(): an empty value means on, any text
// means off.
const char *const kFilterDuplicateFile = "filter_duplicate_file";
const char *const kSaveLyricsLocal = "save_lyrics_local";
const char *const kSaveLyricsTag = "save_lyrics_tag";
const char *const kSkipDownloaded = "skip_downloaded_new";
const char *const kResumeDownload = "resume_download";
const char *const kVideoQuality = "video_quality";

// General and notification settings.
const char *const kShowAdult = "show_adult";
const char *const kHideAdultThumbnails = "settings_hide_thumbnails_of_adult";
const char *const kNotifyWhenDownloaded = "settings_show_notification_when_downloaded";
const char *const kTrayWhenClose = "settings_use_system_tray_when_close";
const char *const kHideCloseTip = "settings_hide_close_tip_dialog";
const char *const kAutoStartup = "auto_sys_startup";
const char *const kLanguage = "settings_language";
const char *const kLocation = "settings_location";
const char *const kDiskFullNeverShow = "disk_full_nevershow";

// Paste-link dialog.
const char *const kPasteFormat = "pasteurl_format";
const char *const kPasteQuality = "pasteurl_quality";
const char *const kPasteLang = "pasteurl_lang";
const char *const kPasteNoSubtitles = "pasteurl_nosubtitles";
const char *const kPasteNoAutoClipboard = "pasteurl_noautoclipboard";

// Guides, tips and counters.
const char *const kParseBtnTipCount = "DownloadTipShowNum";
const char *const kSitesDownloadTip = "show_sites_download_tip";
const char *const kHowtoTooltip = "first_time_show_how_to_download_tooltip";
const char *const kHomeHowtoTooltip = "first_time_show_home_how_to_download_tooltip";
const char *const kBatchTooltip = "first_time_show_batch_download_tooltip";
const char *const kParseTooltip = "first_time_show_parse_download_tooltip";
const char *const kSearchHowtoTooltip = "first_time_show_search_how_to_download_tooltip";
const char *const kCompareDialog = "first_time_show_compare_dialog";
const char *const kStopM3u8DontRemind = "stop_download_m3u8_dont_remind_me_again";
const char *const kLargeDownloadTipTime = "large_download_tip_time";
const char *const kNoInitDownloadLRC = "noInitDownloadLRC";
const char *const kYtTip = "yt_tip";
const char *const kPathTip = "path_tip";
const char *const kUpgradeSuccessDialog = "version_upgrade_success_dialog";
const char *const kVersionBeforeUpgrade = "version_before_upgrade";

// Cached server data and analytics.
const char *const kHomeSitesData = "home_sites_data";
const char *const kAdData = "ad_data";
// Seconds since the epoch; 0 stands for not stored yet.
const char *const kInstallTime = "first_time_install";
const char *const kGAClientId = "ga_client_id";

// Account.
const char *const kUserInfo = "user_info";
const char *const kAccountEmail = "account_email";
const char *const kAccountToken = "account_token";
const char *const kAccountPwd = "account_pwd";
const char *const kMemberType = "member_type";
const char *const kMemberName = "member_name";
const char *const kRememberLogin = "member_remember_login";
const char *const kRememberAccount = "member_remember_login_account";
const char *const kRememberPwd = "member_remember_login_pwd";
const char *const kRegisterEmail = "register_email";
const char *const kRegisterPwdNotice = "register_pwd_notice";
// The site accounts take two rows each, read and written together by readPair() and writePair().
const char *const kYoutubeAccount = "accounts_youtube_account";
const char *const kYoutubePassword = "accounts_youtube_password";
const char *const kInstagramAccount = "accounts_instagram_account";
const char *const kInstagramPassword = "accounts_instagram_password";
const char *const kFacebookAccount = "accounts_facebook_account";
const char *const kFacebookPassword = "accounts_facebook_password";

// The parse button's tip shows on this many calls.
const int kParseBtnTipShows = 3;

QString keyText(const char *key)
{
    return QLatin1String(key);
}

// Keys from web pages can be any length; a log line shows the start only.
QString keyForLog(const QString &key)
{
    // A key of 200 characters is logged as its first 80 and three dots; one of exactly 80 is shown
    // whole.
    const int shown = 80;
    return key.size() <= shown ? key : key.left(shown) + QStringLiteral("...");
}

} // namespace

// Reaches for the database at once, so the first Config::Instance() call also makes the first use
// of Database::Instance() if nothing has before. The default closing steps are in place from here
// on, which lets killApp() work even if setKillAppSteps() is never called.
Config::Config()
    : m_db(Database::Instance())
    , m_killAppSteps(defaultKillAppSteps())
{
}

Config *Config::Instance()
{
    // Created once, even when two threads ask first; never destroyed.
    static Config *const instance = new Config;
    return instance;
}

// ---------------------------------------------------------------------------
// Rows

QString Config::value(const QString &key)
{
    return m_db->configValue(key);
}

// True as soon as one of the two attempts succeeds, false when both fail. The warnings name the
// key and never the value, since passwords and tokens are stored through here too.
bool Config::store(const QString &key, const QString &value)
{
    if (m_db->upsertConfig(key, value))
        return true;
    // The busy time-out has run out or the write failed for another reason;
    // a second try gets past a lock held a little too long.
    qWarning().noquote() << "[Config] storing" << keyForLog(key) << "failed; trying once more";
    if (m_db->upsertConfig(key, value))
        return true;
    qWarning().noquote() << "[Config] could not store" << keyForLog(key);
    return false;
}

// On only for exactly "1". An empty value, "0" and "yes" all read as off, so a flag read this way
// is off by default.
bool Config::readFlag1(const char *key)
{
    return value(keyText(key)) == QLatin1String("1");
}

// Off only for exactly "0". An empty value reads as on, which makes this the reader for flags that
// are on by default.
bool Config::readFlagNot0(const char *key)
{
    return value(keyText(key)) != QLatin1String("0");
}

// On only for exactly "yes", the spelling writeFlagYes() uses; a "1" would read as off.
bool Config::readFlagYes(const char *key)
{
    return value(keyText(key)) == QLatin1String("yes");
}

// On while the value is empty, so also a flag that is on by default. The text that means off does
// not matter: "no" and "noSkip" both work.
bool Config::readFlagEmpty(const char *key)
{
    return value(keyText(key)).isEmpty();
}

// toInt() answers 0 for an empty value, for text that is no number ("12a") and for a number beyond
// int ("3000000000"). A getter built on this cannot tell these from a stored 0.
int Config::readInt(const char *key)
{
    return value(keyText(key)).toInt();
}

QString Config::readText(const char *key)
{
    return value(keyText(key));
}

// The "1" and "0" written here suit readFlag1(), readFlagNot0() and readInt() alike; these differ
// only in what they make of an empty value.
void Config::writeFlag1(const char *key, bool on)
{
    store(keyText(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Config::writeFlagYes(const char *key, bool on)
{
    // Off is stored as an empty text, not as "no", so it looks the same as a flag that was never
    // set.
    store(keyText(key), on ? QStringLiteral("yes") : QString());
}

// The reverse of writeFlagYes(): here the empty text means on. Reading such a row with another
// flag helper would turn its meaning around.
void Config::writeFlagEmpty(const char *key, bool on)
{
    store(keyText(key), on ? QString() : QStringLiteral("no"));
}

void Config::writeInt(const char *key, int number)
{
    store(keyText(key), QString::number(number));
}

void Config::writeText(const char *key, const QString &text)
{
    store(keyText(key), text);
}

// The list has two entries whatever the rows hold, the account first and the password second, so
// callers may index both.
QStringList Config::readPair(const char *accountKey, const char *passwordKey)
{
    return {readText(accountKey), readText(passwordKey)};
}

void Config::writePair(const char *accountKey, const char *passwordKey, const QString &account,
                       const QString &password)
{
    writeText(accountKey, account);
    writeText(passwordKey, password);
    // Sent once, after both rows are written, so a listener does not read the new account with the
    // old password. It does not say which site changed.
    emit sAccountInfoChange();
}

// ---------------------------------------------------------------------------
// Generic access

void Config::readConfigKey(const QString &key)
{
    // The answer comes as a signal instead of a return value; the key goes with it, so a receiver
    // can match the value to its question.
    emit configValueChanged(key, value(key));
}

void Config::setConfigKeyValue(const QString &key, const QString &value)
{
    // Writes the bare row: the signals of the typed setters are not sent. Storing
    // "settings_max_download_tasks" this way, for example, does not emit
    // sSettingMaxDownloadTasksChange.
    store(key, value);
}

QString Config::getConfigValue(const QString &key)
{
    return value(key);
}

// ---------------------------------------------------------------------------
// Download and lyrics settings

QString Config::getSettingDownloadFormat()
{
    const QString format = readText(kDownloadFormat);
    // The default is only returned, not stored, so the row stays empty until a format is set.
    return format.isEmpty() ? QStringLiteral("Lrc") : format;
}

void Config::setSettingDownloadFormat(QString format)
{
    writeText(kDownloadFormat, format);
    emit sSettingDownloadFormatChanged();
}

// A stored quality other than 0 wins. Otherwise the format decides: with "mp4" stored and the
// quality 0, the result is 8640; with no format stored, the default "Lrc" matches neither
// comparison and the result is 0. The comparisons are case-sensitive.
int Config::getSettingDownloadQuality()
{
    const int quality = readInt(kDownloadQuality);
    if (quality != 0)
        return quality;
    const QString format = getSettingDownloadFormat();
    if (format == QLatin1String("mp3"))
        return 320;
    if (format == QLatin1String("mp4"))
        return 8640;
    return 0;
}

void Config::setSettingDownloadQuality(int quality)
{
    writeInt(kDownloadQuality, quality);
    // Two signals for one change: the first carries the new number, the second only says that
    // something changed.
    emit sSettingDownloadQualityStored(quality);
    emit sSettingDownloadQualityChanged();
}

QString Config::getSettingSubtitleLanguage()
{
    const QString language = readText(kSubtitleLanguage);
    // Storing an empty language goes back to following the system's.
    return language.isEmpty() ? systemLocaleLanguage() : language;
}

void Config::setSettingSubtitleLanguage(QString language)
{
    writeText(kSubtitleLanguage, language);
    // Carries the language as it was given: an empty one arrives empty, not as the system language
    // that the getter would answer.
    emit sSettingSubtitleLanguageStored(language);
}

QString Config::getSettingSubtitleFormat()
{
    const QString format = readText(kSubtitleFormat);
    // Anything but exactly "srt" counts as "vtt", an empty value and "SRT" included, so callers
    // meet only these two formats.
    return format == QLatin1String("srt") ? format : QStringLiteral("vtt");
}

void Config::setSettingSubtitleFormat(QString format)
{
    writeText(kSubtitleFormat, format);
}

// An empty row reads as 0, so subtitles are downloaded by default.
bool Config::isSettingsDownloadSubtitles()
{
    // The row says whether subtitles are hidden, so it holds the opposite.
    return readInt(kHideDownloadSubtitles) == 0;
}

void Config::setSettingsDownloadSubtitles(bool download)
{
    // Turned around on the way in: download = true stores "0", download = false stores "1".
    writeFlag1(kHideDownloadSubtitles, !download);
}

bool Config::isSearchDownloadSubtitles()
{
    // Not turned around, unlike the general subtitle setting: the row holds the choice itself, and
    // an empty one means no subtitles.
    return readInt(kSearchDownloadSubtitles) == 1;
}

void Config::setSearchDownloadSubtitles(bool download)
{
    writeFlag1(kSearchDownloadSubtitles, download);
}

QString Config::getSearchSubtitleLanguage()
{
    // No fallback to the system language here; the caller gets an empty text when none is stored.
    return readText(kSearchSubtitleLanguage);
}

void Config::setSearchSubtitleLanguage(QString language)
{
    writeText(kSearchSubtitleLanguage, language);
}

int Config::getSettingMaxDownloadTasks()
{
    const int count = readInt(kMaxDownloadTasks);
    // The range is applied on reading. A value outside 1 to 6 becomes 1 and is not moved to the
    // nearest limit: 6 stays 6, while 0 and 8 both read as 1.
    return count >= 1 && count <= 6 ? count : 1;
}

void Config::setSettingMaxDownloadTasks(int count)
{
    writeInt(kMaxDownloadTasks, count);
    emit sSettingMaxDownloadTasksChange(count);
}

bool Config::getFilterDuplicateFile()
{
    return readFlagEmpty(kFilterDuplicateFile);
}

void Config::setFilterDuplicateFile(bool filter)
{
    writeFlagEmpty(kFilterDuplicateFile, filter);
}

bool Config::getSaveLyricsAsLocal()
{
    return readFlagEmpty(kSaveLyricsLocal);
}

void Config::setSaveLyricsAsLocal(bool save)
{
    writeFlagEmpty(kSaveLyricsLocal, save);
}

bool Config::getSaveLyricsAsTag()
{
    return readFlagEmpty(kSaveLyricsTag);
}

void Config::setSaveLyricsAsTag(bool save)
{
    writeFlagEmpty(kSaveLyricsTag, save);
}

bool Config::getSkipDownloaded()
{
    return readFlagEmpty(kSkipDownloaded);
}

void Config::setSkipDownloaded(bool skip)
{
    // Writes its own word for off in place of the "no" of writeFlagEmpty(); readFlagEmpty() only
    // asks whether the text is empty, so both read alike.
    writeText(kSkipDownloaded, skip ? QString() : QStringLiteral("noSkip"));
    emit sSkipDownloadChange();
}

bool Config::getResumeDownload()
{
    return readFlag1(kResumeDownload);
}

void Config::setResumeDownload(bool resume)
{
    writeFlag1(kResumeDownload, resume);
}

int Config::getVideoQuality()
{
    return readInt(kVideoQuality);
}

void Config::setVideoQuality(int quality)
{
    writeInt(kVideoQuality, quality);
}

// ---------------------------------------------------------------------------
// General and notification settings

bool Config::getSettingAdult()
{
    return readFlag1(kShowAdult);
}

void Config::setSettingAdult(bool show)
{
    writeFlag1(kShowAdult, show);
    emit sHideHomeAdultChange();
}

bool Config::hasAdultConfig()
{
    // Asks for the row and not its value: getSettingAdult() answers false both for a stored "0"
    // and for an empty value, so it cannot show whether a choice was made.
    return m_db->hasConfig(keyText(kShowAdult));
}

bool Config::getSettingHideThumbnailsOfAdult()
{
    return readFlag1(kHideAdultThumbnails);
}

void Config::setSettingHideThumbnailsOfAdult(bool hide)
{
    writeFlag1(kHideAdultThumbnails, hide);
}

bool Config::getSettingShowNotificationWhenDownloaded()
{
    // On until "0" is stored, unlike the tray and close-tip flags below, which are off until "1"
    // is stored.
    return readFlagNot0(kNotifyWhenDownloaded);
}

void Config::setSettingShowNotificationWhenDownloaded(bool show)
{
    writeFlag1(kNotifyWhenDownloaded, show);
}

bool Config::getSettingUseSystemTrayWhenClose()
{
    return readFlag1(kTrayWhenClose);
}

void Config::setSettingUseSystemTrayWhenClose(bool useTray)
{
    writeFlag1(kTrayWhenClose, useTray);
}

bool Config::getSettingHideCloseTipDialog()
{
    return readFlag1(kHideCloseTip);
}

void Config::setSettingHideCloseTipDialog(bool hide)
{
    writeFlag1(kHideCloseTip, hide);
}

bool Config::getAutoSystemStartup()
{
    return readFlagYes(kAutoStartup);
}

void Config::setAutoSystemStartup(bool autoStart)
{
    // Records the choice only; nothing here registers the program with the system.
    writeFlagYes(kAutoStartup, autoStart);
}

QString Config::getSettingLanguage()
{
    return readText(kLanguage);
}

void Config::setSettingLanguage(QString language)
{
    writeText(kLanguage, language);
}

QString Config::getSettingLocation()
{
    return readText(kLocation);
}

void Config::setSettingLocation(QString location)
{
    writeText(kLocation, location);
}

bool Config::getDiskFullNeverShow()
{
    return readFlagYes(kDiskFullNeverShow);
}

void Config::setDiskFullNeverShow(bool neverShow)
{
    writeFlagYes(kDiskFullNeverShow, neverShow);
}

// ---------------------------------------------------------------------------
// Paste-link dialog

QString Config::getPasteUrlFormat()
{
    const QString format = readText(kPasteFormat);
    if (!format.isEmpty())
        return format;
    // Not stored, so the default follows useMP4() on each call until the user's format is written.
    // The names are in capitals, unlike the "mp3" and "mp4" that getSettingDownloadQuality()
    // compares with.
    return AppInfo::Instance()->useMP4() ? QStringLiteral("MP4") : QStringLiteral("MP3");
}

void Config::setPasteUrlFormat(QString format)
{
    writeText(kPasteFormat, format);
}

QString Config::getPasteUrlQuality()
{
    // Kept as text, unlike the numeric quality of the download settings, and given back without a
    // default.
    return readText(kPasteQuality);
}

void Config::setPasteUrlQuality(QString quality)
{
    writeText(kPasteQuality, quality);
}

QString Config::getPasteUrlLang()
{
    return readText(kPasteLang);
}

void Config::setPasteUrlLang(QString language)
{
    writeText(kPasteLang, language);
}

bool Config::getPasteUrlNoSubtitles()
{
    return readFlagYes(kPasteNoSubtitles);
}

void Config::setPasteUrlNoSubtitles(bool noSubtitles)
{
    writeFlagYes(kPasteNoSubtitles, noSubtitles);
}

bool Config::getPasteUrlNoAutoClipboard()
{
    return readFlagYes(kPasteNoAutoClipboard);
}

void Config::setPasteUrlNoAutoClipboard(bool noAutoClipboard)
{
    writeFlagYes(kPasteNoAutoClipboard, noAutoClipboard);
}

// ---------------------------------------------------------------------------
// Guides, tips and counters

bool Config::showParseBtnDownloadTip()
{
    // Asking also counts. Calls that find 0, 1 and 2 store 1, 2 and 3 and answer true; the fourth
    // finds 3, stores nothing and answers false. Call it once per showing, as a second call uses
    // up another one.
    const int shown = readInt(kParseBtnTipCount);
    if (shown < kParseBtnTipShows)
        writeInt(kParseBtnTipCount, shown + 1);
    return shown < kParseBtnTipShows;
}

bool Config::getShowSitesDownloadTip()
{
    return readInt(kSitesDownloadTip) != 0;
}

void Config::setShowSitesDownloadTip(bool show)
{
    writeFlag1(kSitesDownloadTip, show);
}

int Config::getFirstShowHowtoDownloadTooltip()
{
    // A plain counter, 0 at first. Unlike showParseBtnDownloadTip(), reading does not raise it:
    // the caller decides the limit and writes the new count.
    return readInt(kHowtoTooltip);
}

void Config::setFirstShowHowtoDownloadTooltip(int count)
{
    writeInt(kHowtoTooltip, count);
}

int Config::getFirstShowHomeHowtoDownloadTooltip()
{
    return readInt(kHomeHowtoTooltip);
}

void Config::setFirstShowHomeHowtoDownloadTooltip(int count)
{
    writeInt(kHomeHowtoTooltip, count);
}

int Config::getFirstShowBatchDownloadTooltip()
{
    return readInt(kBatchTooltip);
}

void Config::setFirstShowBatchDownloadTooltip(int count)
{
    writeInt(kBatchTooltip, count);
}

int Config::getFirstShowParseDownloadTooltip()
{
    return readInt(kParseTooltip);
}

void Config::setFirstShowParseDownloadTooltip(int count)
{
    writeInt(kParseTooltip, count);
}

bool Config::isFirstShowSearchHowtoDownloadTooltip()
{
    // True at first, because an empty value is not "0"; it turns false once
    // setFirstShowSearchHowtoDownloadTooltip(false) has been called.
    return readFlagNot0(kSearchHowtoTooltip);
}

void Config::setFirstShowSearchHowtoDownloadTooltip(bool show)
{
    writeFlag1(kSearchHowtoTooltip, show);
}

bool Config::getFirstShowCompareDialog()
{
    // False for an empty value, the opposite default of the search tooltip above: the flag has to
    // be set to true before it reads as true.
    return readInt(kCompareDialog) != 0;
}

void Config::setFirstShowCompareDialog(bool show)
{
    writeFlag1(kCompareDialog, show);
}

int Config::getStopDownloadM3u8DontRemindMeAgain()
{
    return readInt(kStopM3u8DontRemind);
}

void Config::setStopDownloadM3u8DontRemindMeAgain(int dontRemind)
{
    writeInt(kStopM3u8DontRemind, dontRemind);
}

long long Config::getLargeDownloadTipTime()
{
    // Parsed from the text directly, since readInt() would turn a number beyond 32 bits into 0. An
    // empty value still gives 0.
    return readText(kLargeDownloadTipTime).toLongLong();
}

void Config::setLargeDownloadTipTime(long long time)
{
    writeText(kLargeDownloadTipTime, QString::number(time));
}

bool Config::getNoInitDownloadLRC()
{
    return readFlag1(kNoInitDownloadLRC);
}

void Config::setNoInitDownloadLRC(bool done)
{
    writeFlag1(kNoInitDownloadLRC, done);
}

bool Config::getYouTip()
{
    return readFlag1(kYtTip);
}

void Config::setYtTip(bool shown)
{
    writeFlag1(kYtTip, shown);
}

bool Config::getTipChangeSavePath()
{
    return readFlag1(kPathTip);
}

void Config::setTipChangeSavePath(bool shown)
{
    writeFlag1(kPathTip, shown);
}

void Config::setFirstShowUpgradeSuccessDialog(bool show, int version)
{
    writeFlag1(kUpgradeSuccessDialog, show);
    writeInt(kVersionBeforeUpgrade, version);
}

bool Config::getFirstShowUpgradeSuccessDialog()
{
    const int current = AppInfo::Instance()->appVersionForWeb().toInt();
    if (readInt(kVersionBeforeUpgrade) <= current)
        return false;
    return readInt(kUpgradeSuccessDialog) == 1;
}

// ---------------------------------------------------------------------------
// Cached server data and analytics

QString Config::getHomeSitesData()
{
    return readText(kHomeSitesData);
}

void Config::setHomeSitesData(QString data)
{
    writeText(kHomeSitesData, data);
}

QString Config::getAdData()
{
    return readText(kAdData);
}

void Config::setAdData(QString data)
{
    writeText(kAdData, data);
}

void Config::showAdWidget()
{
    // Touches no row; it only passes the request on to whoever is connected.
    emit sShowAdWidget();
}

int Config::getInstallTime()
{
    return readInt(kInstallTime);
}

void Config::storeInstallTime()
{
    // The stored time marks an install as already counted. The first call finds 0, writes the time
    // and sends both events; later calls keep the first time and send "total_user" alone.
    if (getInstallTime() == 0) {
        writeInt(kInstallTime, int(QDateTime::currentSecsSinceEpoch()));
        GAnalytics::instance()->sendEvent(QStringLiteral("new_user"));
    }
    GAnalytics::instance()->sendEvent(QStringLiteral("total_user"));
}

QString Config::getGAClientId()
{
    // Empty until setGAClientId() has stored one; no id is made here.
    return readText(kGAClientId);
}

void Config::setGAClientId(QString clientId)
{
    writeText(kGAClientId, clientId);
}

// ---------------------------------------------------------------------------
// Account

QString Config::getUserInfo()
{
    return readText(kUserInfo);
}

void Config::setUserInfo(QString info)
{
    writeText(kUserInfo, info);
}

QString Config::getAccountEmail()
{
    return readText(kAccountEmail);
}

void Config::setAccountEmail(QString email)
{
    // No signal follows this or the other member setters; sAccountInfoChange is sent for the site
    // accounts of writePair() only.
    writeText(kAccountEmail, email);
}

QString Config::getAccountToken()
{
    return readText(kAccountToken);
}

void Config::setAccountToken(QString token)
{
    writeText(kAccountToken, token);
}

QString Config::getAccountPwd()
{
    return readText(kAccountPwd);
}

void Config::setAccountPwd(QString pwd)
{
    writeText(kAccountPwd, pwd);
}

int Config::getMemberType()
{
    return readInt(kMemberType);
}

void Config::setMemberType(int type)
{
    writeInt(kMemberType, type);
}

QString Config::getMemberName()
{
    return readText(kMemberName);
}

void Config::setMemberName(QString name)
{
    writeText(kMemberName, name);
}

bool Config::getRememberUserLogin()
{
    return readFlag1(kRememberLogin);
}

void Config::setRememberUserLogin(bool remember)
{
    // Writes the flag alone. The remembered account and password are rows of their own and stay as
    // they are when it is turned off.
    writeFlag1(kRememberLogin, remember);
}

QString Config::getRememberUserAccount()
{
    return readText(kRememberAccount);
}

void Config::setRememberUserAccount(QString account)
{
    writeText(kRememberAccount, account);
}

QString Config::getRememberUserPwd()
{
    return readText(kRememberPwd);
}

void Config::setRememberUserPwd(QString pwd)
{
    writeText(kRememberPwd, pwd);
}

QString Config::getRegisterEmail()
{
    return readText(kRegisterEmail);
}

void Config::setRegisterEmail(QString email)
{
    writeText(kRegisterEmail, email);
}

QString Config::getRegisterPwdNotice()
{
    return readText(kRegisterPwdNotice);
}

void Config::setRegisterPwdNotice(QString notice)
{
    writeText(kRegisterPwdNotice, notice);
}

QStringList Config::getYoutubeAccount()
{
    return readPair(kYoutubeAccount, kYoutubePassword);
}

void Config::setYoutubeAccount(QString account, QString password)
{
    writePair(kYoutubeAccount, kYoutubePassword, account, password);
}

QStringList Config::getInstagramAccount()
{
    return readPair(kInstagramAccount, kInstagramPassword);
}

void Config::setInstagramAccount(QString account, QString password)
{
    writePair(kInstagramAccount, kInstagramPassword, account, password);
}

QStringList Config::getFacebookAccount()
{
    return readPair(kFacebookAccount, kFacebookPassword);
}

void Config::setFacebookAccount(QString account, QString password)
{
    // Two empty texts clear the stored pair, and the signal is sent for that as well.
    writePair(kFacebookAccount, kFacebookPassword, account, password);
}

// ---------------------------------------------------------------------------
// Ending the application

Config::KillAppSteps Config::defaultKillAppSteps()
{
    // Fills two of the four steps. deleteWebPages and terminateLibrary are left for
    // setKillAppSteps() to supply, and killApp() passes over them until then.
    KillAppSteps steps;
    steps.deleteAdData = [] { Ad::KillInstance(); };
    steps.quitEventLoop = [] { QCoreApplication::quit(); };
    return steps;
}

void Config::setKillAppSteps(const KillAppSteps &steps)
{
    // Replaces the whole set and merges nothing: a step left empty in the new one is skipped, even
    // where the default had one.
    m_killAppSteps = steps;
}

void Config::killApp()
{
    // Works on a copy, so a step that calls setKillAppSteps() does not change the run in progress.
    const KillAppSteps steps = m_killAppSteps;
    // The order of this table is the order of the run; the names serve only the log. quit() just
    // asks the event loop to end and returns, so terminateLibrary still runs within this call,
    // before the loop is left.
    const std::pair<const char *, std::function<void()>> ordered[] = {
        {"deleteAdData", steps.deleteAdData},
        {"deleteWebPages", steps.deleteWebPages},
        {"quitEventLoop", steps.quitEventLoop},
        {"terminateLibrary", steps.terminateLibrary},
    };
    for (const auto &[name, step] : ordered) {
        // Calling an empty std::function throws std::bad_function_call, which would cut off the
        // steps after it.
        if (step)
            step();
        else
            qDebug() << "[Config] killApp: no step installed for" << name;
    }
}
