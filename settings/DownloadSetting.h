#pragma once

#include <QFrame>
#include <QJsonArray>
#include <QString>

namespace Ui {
class downloadSettingFrame;
}

// The Download page of the settings dialog. Its inner stack holds two
// variants: `page_songvane`, the lyrics output settings the user sees (the
// output folder, the lyric file format and the two "save lyrics" switches),
// and `page_common`, the download client's one-click download settings
// (format and quality preset, subtitles, parallel tasks, skip and resume
// switches), which is built, loaded and wired but never shown.
//
// For most settings the page keeps the value last read from or written to
// the configuration store (saved) and the value it holds now (chosen);
// save() writes each setting whose two values differ. Most controls write
// at once; the dialog's close writes what is left.
//
// The page loads twice: once while it is built, without any handler
// connected (nothing is written), and again 300 ms later with the handlers
// connected. The lyric format and the hidden preset share one stored key.
// GUI thread.
class DownloadSetting : public QFrame
{
    Q_OBJECT
public:
    explicit DownloadSetting(QWidget *parent = nullptr);
    ~DownloadSetting() override;

    // Object names of the page's delayed actions (children of the page, so
    // they go with it); tests find them by these names.
    static const char kReloadTimerName[];
    static const char kRepaintTimerName[];
    // The widest the output folder is shown, in the edit's font.
    static constexpr int kFolderElideWidth = 380;

    // Loads every setting from the store into the controls and into both
    // the saved and the chosen values.
    void readDefaultSettings();
    // Whether the download format, quality, subtitles, subtitle language,
    // max tasks or skip-duplicates setting is still to be written.
    virtual bool isNeedSave();
    // Writes every setting whose chosen value differs from the saved one,
    // in a fixed order, and makes the two equal.
    virtual void save();
    // Style sheets, and the choice of the shown variant.
    void setAllStyle();

public slots:
    void onLycFormatIndexChange(int nIndex);
    void onSaveLrcLocalToggled(bool bFlag);
    void onSaveLrcTagToggled(bool bFlag);
    void onChangeLocationBtnClicked();
    void onFormatIndexChange(int nIndex);
    void onDownloadQualityIndexChange(int nIndex);
    void onSubtitleLanguageIndexChange(int nIndex);
    void onMaxDownloadTasksIndexChange(int nIndex);
    void onFilterDuplicateFileCheckToggled(bool bFlag);
    void onSkipDownloaded(bool bFlag);
    void onSkipDownloadedChange();
    void onResumeDownload(bool bFlag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void connectQualityHandler();
    void disconnectQualityHandler();
    // The preset list with the translated name of the best quality.
    QJsonArray presetList() const;
    void setQualityPopupHeight();
    // Shows the chosen folder in `downloadEdit`, elided in the middle.
    void showFolder();
    // The width the folder text may take: the edit's text area, and never
    // more than kFolderElideWidth.
    int folderElideWidth() const;

    Ui::downloadSettingFrame *ui;

    QString m_downloadFormatSaved;
    QString m_downloadFormat;
    int m_downloadQualitySaved = 0;
    int m_downloadQuality = 0;
    bool m_bDownloadSubtitlesSaved = true;
    bool m_bDownloadSubtitles = true;
    QString m_subtitleLanguageSaved;
    QString m_subtitleLanguage;
    int m_maxDownloadTasksSaved = 1;
    int m_maxDownloadTasks = 1;
    bool m_bFilterDuplicateSaved = true;
    bool m_bFilterDuplicate = true;
    bool m_bSaveLrcLocalSaved = true;
    bool m_bSaveLrcLocal = true;
    bool m_bSaveLrcTagSaved = true;
    bool m_bSaveLrcTag = true;
    QString m_storedFolder;
    QString m_chosenFolder;

    QJsonArray m_presets;
    QJsonArray m_qualityList;
    int m_currentQualityIndex = -1;
    int m_currentQualityValue = 0;
    bool m_bLoaded = false;
};
