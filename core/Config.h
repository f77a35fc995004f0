#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// The application's settings store: every setting, remembered choice, tip
// counter, account record and small cached server answer is one text row
// (param, value) of the database's `config` table. Each setter writes its
// row at once; the rows are kept in memory by the database, read from the
// file once, so a getter costs no statement (the tag writer, the file table
// and the download rows call them per record). Every write, the web pages'
// through setConfigKeyValue included, goes through the database and updates
// what it keeps, so the next read sees it.
//
// Each typed accessor converts between the stored text and its type by the
// key's own rule; getters compute defaults and never store them. A missing
// row and an empty value read the same.
//
// Threads: any thread may call any accessor (the tag-writer pool reads the
// lyrics settings); every statement runs on the calling thread's own
// connection, and signals are emitted on the calling thread. Created in the
// GUI thread at start-up, through the web bridge, and never destroyed.
class Config : public QObject
{
    Q_OBJECT
public:
    static Config *Instance();

    // --- generic access (also the web pages' door, through the channel) ---
    // Keys and values are bound into the statements, never spliced into
    // them, so any text is stored exactly.
public slots:
    // Answers with configValueChanged(key, value); "" when there is no row.
    void readConfigKey(const QString &key);
    void setConfigKeyValue(const QString &key, const QString &value);
    QString getConfigValue(const QString &key);

public:
    // --- download and lyrics settings ------------------------------------
    // One key for the lyric file format ("Lrc", "Txt", "Srt") and the
    // download client's media format ("mp3", "mp4"); "Lrc" when empty.
    QString getSettingDownloadFormat();
    void setSettingDownloadFormat(QString format);
    // A stored number other than 0, else 320 for format "mp3", 8640 for
    // "mp4" and 0 otherwise. The setter emits sSettingDownloadQualityStored,
    // then sSettingDownloadQualityChanged.
    int getSettingDownloadQuality();
    void setSettingDownloadQuality(int quality);
    // The stored code, else the system language's row of the language table.
    // The setter emits sSettingSubtitleLanguageStored.
    QString getSettingSubtitleLanguage();
    void setSettingSubtitleLanguage(QString language);
    // "srt" when exactly that is stored, else "vtt".
    QString getSettingSubtitleFormat();
    void setSettingSubtitleFormat(QString format);
    // Stored inverted under "settings_is_hide_download_subtitles".
    bool isSettingsDownloadSubtitles();
    void setSettingsDownloadSubtitles(bool download);
    bool isSearchDownloadSubtitles();
    void setSearchDownloadSubtitles(bool download);
    QString getSearchSubtitleLanguage();
    void setSearchSubtitleLanguage(QString language);
    // 1 to 6; anything else stored reads 1. The setter stores as given.
    int getSettingMaxDownloadTasks();
    void setSettingMaxDownloadTasks(int count);
    bool getFilterDuplicateFile();
    void setFilterDuplicateFile(bool filter);
    bool getSaveLyricsAsLocal();
    void setSaveLyricsAsLocal(bool save);
    bool getSaveLyricsAsTag();
    void setSaveLyricsAsTag(bool save);
    bool getSkipDownloaded();
    void setSkipDownloaded(bool skip);
    bool getResumeDownload();
    void setResumeDownload(bool resume);
    int getVideoQuality();
    void setVideoQuality(int quality);

    // --- general and notification settings --------------------------------
    bool getSettingAdult();
    void setSettingAdult(bool show);
    // Whether the "show_adult" row exists at all.
    bool hasAdultConfig();
    bool getSettingHideThumbnailsOfAdult();
    void setSettingHideThumbnailsOfAdult(bool hide);
    bool getSettingShowNotificationWhenDownloaded();
    void setSettingShowNotificationWhenDownloaded(bool show);
    bool getSettingUseSystemTrayWhenClose();
    void setSettingUseSystemTrayWhenClose(bool useTray);
    bool getSettingHideCloseTipDialog();
    void setSettingHideCloseTipDialog(bool hide);
    bool getAutoSystemStartup();
    void setAutoSystemStartup(bool autoStart);
    QString getSettingLanguage();
    void setSettingLanguage(QString language);
    QString getSettingLocation();
    void setSettingLocation(QString location);
    bool getDiskFullNeverShow();
    void setDiskFullNeverShow(bool neverShow);

    // --- paste-link dialog --------------------------------------------------
    // The stored format, else "MP4" for brands that prefer video, "MP3"
    // otherwise.
    QString getPasteUrlFormat();
    void setPasteUrlFormat(QString format);
    QString getPasteUrlQuality();
    void setPasteUrlQuality(QString quality);
    QString getPasteUrlLang();
    void setPasteUrlLang(QString language);
    bool getPasteUrlNoSubtitles();
    void setPasteUrlNoSubtitles(bool noSubtitles);
    bool getPasteUrlNoAutoClipboard();
    void setPasteUrlNoAutoClipboard(bool noAutoClipboard);

    // --- guides, tips and counters -------------------------------------------
    // True for the first three calls on a database, which count themselves.
    bool showParseBtnDownloadTip();
    bool getShowSitesDownloadTip();
    void setShowSitesDownloadTip(bool show);
    int getFirstShowHowtoDownloadTooltip();
    void setFirstShowHowtoDownloadTooltip(int count);
    int getFirstShowHomeHowtoDownloadTooltip();
    void setFirstShowHomeHowtoDownloadTooltip(int count);
    int getFirstShowBatchDownloadTooltip();
    void setFirstShowBatchDownloadTooltip(int count);
    int getFirstShowParseDownloadTooltip();
    void setFirstShowParseDownloadTooltip(int count);
    bool isFirstShowSearchHowtoDownloadTooltip();
    void setFirstShowSearchHowtoDownloadTooltip(bool show);
    bool getFirstShowCompareDialog();
    void setFirstShowCompareDialog(bool show);
    int getStopDownloadM3u8DontRemindMeAgain();
    void setStopDownloadM3u8DontRemindMeAgain(int dontRemind);
    // Seconds since 1970-01-01 UTC.
    long long getLargeDownloadTipTime();
    void setLargeDownloadTipTime(long long time);
    bool getNoInitDownloadLRC();
    void setNoInitDownloadLRC(bool done);
    bool getYouTip();
    void setYtTip(bool shown);
    bool getTipChangeSavePath();
    void setTipChangeSavePath(bool shown);
    // Stores the flag, then the build number it was set at.
    void setFirstShowUpgradeSuccessDialog(bool show, int version);
    // False while the stored build number is not above the running one;
    // else whether the flag is set.
    bool getFirstShowUpgradeSuccessDialog();

    // --- cached server data and analytics --------------------------------
    QString getHomeSitesData();
    void setHomeSitesData(QString data);
    QString getAdData();
    void setAdData(QString data);
    // Emits sShowAdWidget().
    void showAdWidget();
    // Seconds since 1970-01-01 UTC of the first start; 0 when unknown.
    int getInstallTime();
    // First run (no install time yet): stores the current time and sends
    // "new_user". Every run: sends "total_user".
    void storeInstallTime();
    QString getGAClientId();
    void setGAClientId(QString clientId);

    // --- account ---------------------------------------------------------------
    QString getUserInfo();
    void setUserInfo(QString info);
    QString getAccountEmail();
    void setAccountEmail(QString email);
    QString getAccountToken();
    void setAccountToken(QString token);
    QString getAccountPwd();
    void setAccountPwd(QString pwd);
    int getMemberType();
    void setMemberType(int type);
    QString getMemberName();
    void setMemberName(QString name);
    bool getRememberUserLogin();
    void setRememberUserLogin(bool remember);
    QString getRememberUserAccount();
    void setRememberUserAccount(QString account);
    QString getRememberUserPwd();
    void setRememberUserPwd(QString pwd);
    QString getRegisterEmail();
    void setRegisterEmail(QString email);
    QString getRegisterPwdNotice();
    void setRegisterPwdNotice(QString notice);
    // Account, then password.
    QStringList getYoutubeAccount();
    void setYoutubeAccount(QString account, QString password);
    QStringList getInstagramAccount();
    void setInstagramAccount(QString account, QString password);
    QStringList getFacebookAccount();
    void setFacebookAccount(QString account, QString password);

    // --- ending the application ------------------------------------------------
    // The tear-down of killApp, one function per step, run in this order.
    // The web pages and the download library live above this folder:
    // start-up fills their steps in once it has made them.
    struct KillAppSteps
    {
        // Deletes the advertisement data (Ad::KillInstance()).
        std::function<void()> deleteAdData;
        // Schedules the deletion of every web page the bridge keeps.
        std::function<void()> deleteWebPages;
        // Tells the event loop to end once control returns to it.
        std::function<void()> quitEventLoop;
        // The download library ends all of its tasks.
        std::function<void()> terminateLibrary;
    };
    // The steps of this folder's own: the advertisement data and the event
    // loop; the other two are empty.
    static KillAppSteps defaultKillAppSteps();
    // Set by start-up (and by tests) before killApp runs. A step left empty
    // is skipped with a log line.
    void setKillAppSteps(const KillAppSteps &steps);

    // The last step of every way the application ends itself. Returns at
    // once; the event loop ends when control returns to it.
    void killApp();

signals:
    void configValueChanged(QString key, QString value);
    void sAccountInfoChange();
    void sHideHomeAdultChange();
    void sSettingMaxDownloadTasksChange(int nCount);
    void sShowAdWidget();
    void sSettingDownloadFormatChanged();
    void sSettingDownloadQualityChanged();
    void sSkipDownloadChange();
    // The stored values of the two settings the search page keeps a copy
    // of; start-up connects them to the page. Emitted in the setter's thread.
    void sSettingDownloadQualityStored(int quality);
    void sSettingSubtitleLanguageStored(QString language);

private:
    Config();

    QString value(const QString &key);
    // Stores the row, trying once more when the first write fails (a lock
    // held longer than the busy time-out); false, logged, when both fail.
    bool store(const QString &key, const QString &value);

    bool readFlag1(const char *key);
    bool readFlagNot0(const char *key);
    bool readFlagYes(const char *key);
    bool readFlagEmpty(const char *key);
    int readInt(const char *key);
    QString readText(const char *key);
    void writeFlag1(const char *key, bool on);
    void writeFlagYes(const char *key, bool on);
    void writeFlagEmpty(const char *key, bool on);
    void writeInt(const char *key, int number);
    void writeText(const char *key, const QString &text);
    QStringList readPair(const char *accountKey, const char *passwordKey);
    void writePair(const char *accountKey, const char *passwordKey, const QString &account,
                   const QString &password);

    Database *m_db;
    KillAppSteps m_killAppSteps;
};
