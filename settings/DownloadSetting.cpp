/*
 * Loads the download settings into a form and writes changes back as they are made. Most choices
 * are a pair, the current value and its Saved twin: a handler changes the first and save() writes
 * the pairs that differ. readDefaultSettings() runs in the constructor before the handlers are
 * connected and again from a timer, with m_bLoaded false while the format and quality lists are
 * filled. The format decides the quality list, which onFormatIndexChange() rebuilds from
 * m_presets. The skip, resume and folder choices have no part in save() and go straight to Config
 * or StoragePath.
 */
#include "settings/DownloadSetting.h"
#include "ui_DownloadSetting.h"

#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/LanguageCode.h"
#include "engine/Quarrioutil.h"
#include "widgets/FolderChooser.h"
#include "widgets/OwnedSingleShot.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <QStyleOptionFrame>

const char DownloadSetting::kReloadTimerName[] = "downloadSettingReloadTimer";
const char DownloadSetting::kRepaintTimerName[] = "downloadEditRepaintTimer";

namespace {

const int kReloadDelayMs = 300;
const int kRepaintDelayMs = 300;
// Has to equal the number of entries in the tasks drop-down, where entry i stands for i + 1 tasks.
const int kMaxDownloadTasks = 6;

// The format and quality presets of the one-click download; %1 is the name
// of the best quality, as a JSON string.
const char kPresetsJson[] = R"json([
  {"name": "MP4", "type": "video", "quality": [
    {"name": %1, "value": "8640"},
    {"name": "8K", "value": "4320"},
    {"name": "4K", "value": "2160"},
    {"name": "2K", "value": "1440"},
    {"name": "1080p (HD)", "value": "1080"},
    {"name": "720p (HD)", "value": "720"},
    {"name": "480p", "value": "480"},
    {"name": "360p", "value": "360"},
    {"name": "240p", "value": "240"}]},
  {"name": "MP3", "type": "audio", "quality": [
    {"name": "320k", "value": "320"},
    {"name": "192k", "value": "192"},
    {"name": "128k", "value": "128"}]}
])json";

// The text as a JSON string literal, quotes included, so that no
// translation can break the preset text.
QString jsonString(const QString &text)
{
    // The text is wrapped in an array because a QJsonDocument holds an array or an object, not a
    // bare string. For the text Best the compact form is ["Best"], 8 bytes; dropping the first and
    // the last leaves "Best" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The format value a preset stands for in the store.
QString presetFormat(const QJsonObject &preset)
{
    // Any type other than "video" counts as mp3.
    return preset.value(QStringLiteral("type")).toString() == QLatin1String("video") ? QStringLiteral("mp4")
                                                                                       : QStringLiteral("mp3");
}

// The presets keep their values as strings, so "1080" becomes 1080. An index outside the list
// gives 0, because at() then returns an undefined value.
int qualityValue(const QJsonArray &qualities, int index)
{
    return qualities.at(index).toObject().value(QStringLiteral("value")).toString().toInt();
}

// The name fills all the %1 markers, which ties the rules to one drop-down; the margin fills both
// %2 markers, so 6 puts the arrow 6 pixels from the right and from the top. An item takes 28
// pixels plus a 1-pixel line below it, and setQualityPopupHeight() counts on that sum.
QString dropdownSheet(const QString &name, int arrowMargin)
{
    return QStringLiteral(
               "QComboBox#%1 { background: #F1F4F8; color: #101417; border-radius: 4px; padding-left: 12px;"
               " border: 1px solid #DEE3EF; font-size: 14px; font-weight: 460; }"
               "QComboBox#%1::drop-down { subcontrol-origin: padding; subcontrol-position: top right;"
               " width: 16px; height: 16px; border: none; right: %2px; top: %2px; }"
               "QComboBox#%1::down-arrow { image: url(:/image/paste_url/dropdown.png); width: 16px;"
               " height: 16px; }"
               "QComboBox#%1 QAbstractItemView { background: white; border: 1px solid #DEE3EF;"
               " border-radius: 4px; outline: none; }"
               "QComboBox#%1 QAbstractItemView::item { height: 28px; color: #101417;"
               " border-bottom: 1px solid rgba(16, 20, 23, 0.04); }"
               "QComboBox#%1 QAbstractItemView::item:selected { background: #F1F4F8; color: #101417; }")
        .arg(name)
        .arg(arrowMargin);
}

// The checked picture comes from the brand's folder, while the unchecked one is shared by all
// brands.
QString checkBoxSheet(const QString &name)
{
    return QStringLiteral("QCheckBox#%1 { font-size: 14px; color: #101417; spacing: 8px; }"
                          "QCheckBox#%1::indicator { width: 16px; height: 16px; }"
                          "QCheckBox#%1::indicator:unchecked { image: url(:/image/setting/checkbox.png); }"
                          "QCheckBox#%1::indicator:checked {"
                          " image: url(:/image/setting/%2/checkbox_checked.png); }")
        .arg(name, brandKey());
}

} // namespace

DownloadSetting::DownloadSetting(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::downloadSettingFrame)
{
    // Starting values for the pairs. The format stays "mp3" if the store holds something that no
    // preset stands for, and the quality stays 0 through the first load, since
    // onFormatIndexChange() is what reads it.
    m_downloadFormatSaved = m_downloadFormat = QStringLiteral("mp3");
    m_downloadQualitySaved = m_downloadQuality = 0;
    m_currentQualityValue = 0;
    m_bDownloadSubtitlesSaved = m_bDownloadSubtitles = true;
    m_subtitleLanguageSaved = m_subtitleLanguage = QStringLiteral("en");
    m_bLoaded = false;

    ui->setupUi(this);
    ui->start_box->hide();
    ui->download_lab->hide();

    // Entries are added in table order, so an entry's index is its row in LanguageCode. Both the
    // load and onSubtitleLanguageIndexChange() rely on this; sorting the drop-down would store
    // wrong codes.
    for (int row = 0; row < kLanguageCodeRows; ++row)
        ui->settingSubtitlesLang->addItem(LanguageCode[row][LanguageCodeName]);
    ui->settingMaxDownloadTasks->addItems({
        QCoreApplication::translate("downloadSettingFrame", "1 Task"),
        QCoreApplication::translate("downloadSettingFrame", "2 Tasks"),
        QCoreApplication::translate("downloadSettingFrame", "3 Tasks"),
        QCoreApplication::translate("downloadSettingFrame", "4 Tasks"),
        QCoreApplication::translate("downloadSettingFrame", "5 Tasks"),
        QCoreApplication::translate("downloadSettingFrame", "6 Tasks"),
    });
    for (QComboBox *box : {static_cast<QComboBox *>(ui->settingFormat), static_cast<QComboBox *>(ui->settingQuality),
                           static_cast<QComboBox *>(ui->settingSubtitlesLang),
                           static_cast<QComboBox *>(ui->settingMaxDownloadTasks)})
        box->setMaxVisibleItems(32);

    // The folder text is elided again whenever the edit's size or font
    // changes.
    ui->downloadEdit->installEventFilter(this);

    // First load: no handler is connected yet, so nothing is written.
    readDefaultSettings();
    // Second load, with the handlers; it does nothing once the page is gone.
    startOwnedSingleShot(this, QLatin1String(kReloadTimerName), kReloadDelayMs, [this] { readDefaultSettings(); });

    const QString appName = AppInfo::Instance()->appName();
    if (appName == QLatin1String("Nuvotta") || appName == QLatin1String("Zorvik")) {
        ui->tip_label->setText(QCoreApplication::translate(
            "downloadSettingFrame", "High intensity might increase overall download performance but it may also "
                                    "lead to temporary IP address ban by YouTube."));
    }

    // Has to come after the drop-downs are filled: the first entry added to an empty one becomes
    // current and emits an index change, which a connected handler would save as a choice.
    connectHandlers();

    ui->download_lab->setPixmap(QPixmap(QStringLiteral(":/image/setting/%1/smart.png").arg(brandKey())));
    setAllStyle();
    ui->RepeatDownbox->hide();
}

DownloadSetting::~DownloadSetting()
{
    delete ui;
}

void DownloadSetting::connectHandlers()
{
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->lycFormat, indexChanged, this, &DownloadSetting::onLycFormatIndexChange);
    connect(ui->saveLrcLocalBox, &QCheckBox::toggled, this, &DownloadSetting::onSaveLrcLocalToggled);
    connect(ui->saveLrcTagBox, &QCheckBox::toggled, this, &DownloadSetting::onSaveLrcTagToggled);
    connect(ui->changeBtn, &QPushButton::clicked, this, &DownloadSetting::onChangeLocationBtnClicked);
    connect(ui->settingFormat, indexChanged, this, &DownloadSetting::onFormatIndexChange);
    // Connected through its own method because onFormatIndexChange() takes this one connection
    // away and restores it.
    connectQualityHandler();
    connect(ui->settingSubtitlesLang, indexChanged, this, &DownloadSetting::onSubtitleLanguageIndexChange);
    connect(ui->settingMaxDownloadTasks, indexChanged, this, &DownloadSetting::onMaxDownloadTasksIndexChange);
    connect(ui->RepeatDownbox, &QCheckBox::toggled, this, &DownloadSetting::onFilterDuplicateFileCheckToggled);
    connect(ui->skip_box, &QCheckBox::toggled, this, &DownloadSetting::onSkipDownloaded);
    connect(Config::Instance(), &Config::sSkipDownloadChange, this, &DownloadSetting::onSkipDownloadedChange);
    connect(ui->start_box, &QCheckBox::toggled, this, &DownloadSetting::onResumeDownload);
}

// Must be paired with disconnectQualityHandler(): a second connect without a disconnect would run
// the handler twice for one change, and a missing one would leave quality choices unsaved.
void DownloadSetting::connectQualityHandler()
{
    connect(ui->settingQuality, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DownloadSetting::onDownloadQualityIndexChange);
}

void DownloadSetting::disconnectQualityHandler()
{
    disconnect(ui->settingQuality, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &DownloadSetting::onDownloadQualityIndexChange);
}

QJsonArray DownloadSetting::presetList() const
{
    const QString bestQuality = QCoreApplication::translate("downloadSettingFrame", "Best Quality");
    QJsonArray presets;
    // The best quality's name is translated on each call, so a new list follows the current
    // language. In the preset text, a percent sign followed by a digit would be taken for a marker
    // by arg().
    parse_json_array(QString::fromUtf8(kPresetsJson).arg(jsonString(bestQuality)), &presets);
    return presets;
}

void DownloadSetting::readDefaultSettings()
{
    Config *config = Config::Instance();
    m_bLoaded = false;

    // Both halves of a pair are set before its widget. On the second load setChecked() may run a
    // handler, which then assigns the value already there and finds nothing of its own to save.
    m_bFilterDuplicateSaved = m_bFilterDuplicate = config->getFilterDuplicateFile();
    m_bSaveLrcLocalSaved = m_bSaveLrcLocal = config->getSaveLyricsAsLocal();
    m_bSaveLrcTagSaved = m_bSaveLrcTag = config->getSaveLyricsAsTag();
    ui->RepeatDownbox->setChecked(m_bFilterDuplicate);
    ui->saveLrcLocalBox->setChecked(m_bSaveLrcLocal);
    ui->saveLrcTagBox->setChecked(m_bSaveLrcTag);

    m_maxDownloadTasksSaved = m_maxDownloadTasks = config->getSettingMaxDownloadTasks();
    // A stored 3 selects entry 2. A number outside 1 to 6 leaves the drop-down as it is and is
    // kept in the pair, so it is not overwritten here.
    if (m_maxDownloadTasks >= 1 && m_maxDownloadTasks <= kMaxDownloadTasks)
        ui->settingMaxDownloadTasks->setCurrentIndex(m_maxDownloadTasks - 1);

    m_bDownloadSubtitlesSaved = m_bDownloadSubtitles = config->isSettingsDownloadSubtitles();
    ui->languageWd->setVisible(m_bDownloadSubtitles);

    m_subtitleLanguageSaved = m_subtitleLanguage = config->getSettingSubtitleLanguage();
    // If the stored code is not in the table, the drop-down keeps its entry and the pair keeps the
    // code, so nothing is written until the user picks a language.
    for (int row = 0; row < kLanguageCodeRows; ++row) {
        if (LanguageCode[row][LanguageCodeCode] == m_subtitleLanguage) {
            ui->settingSubtitlesLang->setCurrentIndex(row);
            break;
        }
    }

    // Clearing and refilling the format drop-down runs the format handler
    // (on the second load), which picks the quality.
    m_presets = presetList();
    ui->settingFormat->clear();
    const QString storedFormat = config->getSettingDownloadFormat();
    int selected = 0;
    for (int i = 0; i < m_presets.size(); ++i) {
        const QJsonObject preset = m_presets.at(i).toObject();
        const QString format = presetFormat(preset);
        // A stored format that matches no preset selects entry 0 and leaves the format pair
        // untouched.
        if (format == storedFormat) {
            m_downloadFormatSaved = m_downloadFormat = format;
            selected = i;
        }
        ui->settingFormat->addItem(preset.value(QStringLiteral("name")).toString());
    }
    // Entry 0 became current when it was added, so for a stored mp4 this changes nothing. For a
    // stored mp3 it moves to entry 1, and on the second load the format handler runs again and
    // replaces the video qualities with the audio ones.
    ui->settingFormat->setCurrentIndex(selected);

    ui->skip_box->setChecked(config->getSkipDownloaded());
    setQualityPopupHeight();
    m_bLoaded = true;

    // Equal at the start, so that onChangeLocationBtnClicked() can tell a new folder from the
    // present one.
    m_storedFolder = m_chosenFolder = StoragePath::Instance()->locationDirV2();
    showFolder();

    // "mp4" and "mp3" (the download client's formats) match no item: the
    // drop-down keeps the one it shows.
    const int lyricFormat = ui->lycFormat->findText(config->getSettingDownloadFormat(), Qt::MatchFixedString
                                                                                       | Qt::MatchCaseSensitive);
    if (lyricFormat >= 0)
        ui->lycFormat->setCurrentIndex(lyricFormat);
}

// Only reports; save() makes its own comparisons and does not depend on this answer.
bool DownloadSetting::isNeedSave()
{
    return m_downloadFormatSaved != m_downloadFormat || m_downloadQualitySaved != m_downloadQuality
        || m_bDownloadSubtitlesSaved != m_bDownloadSubtitles || m_subtitleLanguageSaved != m_subtitleLanguage
        || m_maxDownloadTasksSaved != m_maxDownloadTasks || m_bFilterDuplicateSaved != m_bFilterDuplicate;
}

// Each step makes its pair equal before it writes, so a handler that the
// write reaches and that saves again finds nothing left to write.
void DownloadSetting::save()
{
    Config *config = Config::Instance();
    if (m_downloadFormatSaved != m_downloadFormat) {
        m_downloadFormatSaved = m_downloadFormat;
        config->setSettingDownloadFormat(m_downloadFormat);
    }
    if (m_downloadQualitySaved != m_downloadQuality) {
        m_downloadQualitySaved = m_downloadQuality;
        config->setSettingDownloadQuality(m_downloadQuality);
        // Also sent when onFormatIndexChange() settles on another quality, not just when the user
        // picks one from the list.
        GAnalytics::instance()->sendEvent(QStringLiteral("set_dl_preset"));
    }
    if (m_bDownloadSubtitlesSaved != m_bDownloadSubtitles) {
        m_bDownloadSubtitlesSaved = m_bDownloadSubtitles;
        config->setSettingsDownloadSubtitles(m_bDownloadSubtitles);
    }
    if (m_subtitleLanguageSaved != m_subtitleLanguage) {
        m_subtitleLanguageSaved = m_subtitleLanguage;
        config->setSettingSubtitleLanguage(m_subtitleLanguage);
    }
    if (m_maxDownloadTasksSaved != m_maxDownloadTasks) {
        m_maxDownloadTasksSaved = m_maxDownloadTasks;
        config->setSettingMaxDownloadTasks(m_maxDownloadTasks);
        // The download library runs that many tasks at once from now on.
        if (Quarrioutil *library = Quarrioutil::Instance())
            library->SetDownloadTask(m_maxDownloadTasks);
    }
    if (m_bFilterDuplicateSaved != m_bFilterDuplicate) {
        m_bFilterDuplicateSaved = m_bFilterDuplicate;
        config->setFilterDuplicateFile(m_bFilterDuplicate);
    }
    if (m_bSaveLrcLocalSaved != m_bSaveLrcLocal) {
        m_bSaveLrcLocalSaved = m_bSaveLrcLocal;
        config->setSaveLyricsAsLocal(m_bSaveLrcLocal);
    }
    if (m_bSaveLrcTagSaved != m_bSaveLrcTag) {
        m_bSaveLrcTagSaved = m_bSaveLrcTag;
        config->setSaveLyricsAsTag(m_bSaveLrcTag);
    }
}

void DownloadSetting::setAllStyle()
{
    // The selector names the class, so the white background and the missing border stay with the
    // page and do not spread to its child widgets.
    setStyleSheet(QStringLiteral("DownloadSetting { background: white; border: none; }"));

    const QString titleSheet = QStringLiteral("font-size: 14px; font-weight: 509; color: #101417;");
    ui->label->setStyleSheet(titleSheet);
    ui->label_2->setStyleSheet(titleSheet);
    ui->downloadEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: #9C9C9C; background: white; border: 1px solid #DFE5EA;"
                       " border-radius: 4px; padding-left: 8px; padding-right: 8px; font-size: 12px; }"));
    ui->changeBtn->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #1C8DFC; border: none; border-radius: 4px;"
                       " font-size: 12px; font-weight: 460; }"
                       "QPushButton:hover { background: rgba(28, 141, 252, 0.7); }"));

    for (StdIconDropdown *box : {ui->settingFormat, ui->settingQuality, ui->settingSubtitlesLang, ui->lycFormat})
        box->setStyleSheet(dropdownSheet(box->objectName(), 6));
    // The three formats fit their list: no empty row below them.
    ui->lycFormat->setPopupExtraHeight(0);
    ui->settingMaxDownloadTasks->setStyleSheet(dropdownSheet(ui->settingMaxDownloadTasks->objectName(), 4));

    for (QCheckBox *box : {ui->saveLrcLocalBox, ui->saveLrcTagBox, ui->RepeatDownbox, ui->skip_box, ui->start_box})
        box->setStyleSheet(checkBoxSheet(box->objectName()));

    ui->down_title_lab->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 460; color: #797979;"));
    for (QLabel *label : {ui->formatLabel, ui->qualityLabel, ui->task_lab, ui->subtitle_lab})
        label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 460; color: #797979;"));
    for (QLabel *label : {ui->tip_label, ui->lang_lab, ui->quality_lab})
        label->setStyleSheet(QStringLiteral("font-size: 12px; color: #9C9C9C;"));

    ui->stackedWidget->setCurrentWidget(ui->page_songvane);
}

// Stores the entry's visible text as the download format, the same setting that
// onFormatIndexChange() writes as mp4 or mp3. readDefaultSettings() finds the entry again by exact
// text, so rewording an entry would orphan values already stored.
void DownloadSetting::onLycFormatIndexChange(int nIndex)
{
    m_downloadFormat = ui->lycFormat->currentText();
    if (nIndex < 0 || nIndex > 2)
        return;
    // Written here with the pair made equal first, so the save() below skips the format and deals
    // with the other pairs.
    if (m_downloadFormatSaved != m_downloadFormat) {
        m_downloadFormatSaved = m_downloadFormat;
        Config::Instance()->setSettingDownloadFormat(m_downloadFormat);
    }
    save();
}

void DownloadSetting::onSaveLrcLocalToggled(bool bFlag)
{
    m_bSaveLrcLocal = bFlag;
    save();
}

void DownloadSetting::onSaveLrcTagToggled(bool bFlag)
{
    m_bSaveLrcTag = bFlag;
    save();
}

void DownloadSetting::onChangeLocationBtnClicked()
{
    const QString folder = FolderChooser::getExistingDirectory(
        this, QCoreApplication::translate("downloadSettingFrame", "Select Save Location"), m_chosenFolder);
    // An empty result means that no folder was chosen; the present one stays.
    if (folder.isEmpty())
        return;
    m_chosenFolder = folder;
    showFolder();
    startOwnedSingleShot(this, QLatin1String(kRepaintTimerName), kRepaintDelayMs,
                         [this] { ui->downloadEdit->update(); });
    // Choosing the present folder again does not touch StoragePath.
    if (m_chosenFolder != m_storedFolder) {
        // Takes effect at once, not when the dialog closes.
        StoragePath::Instance()->useLocationAndGetId(m_chosenFolder);
        m_storedFolder = m_chosenFolder;
    }
}

// Rebuilds the quality drop-down for the chosen format and selects the stored quality, or the best
// one if this format lacks it. It also runs with -1 when the format drop-down is cleared; the
// quality drop-down is then left empty.
void DownloadSetting::onFormatIndexChange(int nIndex)
{
    Config *config = Config::Instance();
    const bool exists = nIndex >= 0 && nIndex < m_presets.size();
    if (exists) {
        const QJsonObject preset = m_presets.at(nIndex).toObject();
        m_qualityList = preset.value(QStringLiteral("quality")).toArray();
        const QString type = preset.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("video")) {
            // While loading, entry 0 becomes current as soon as it is added, even if the store
            // says mp3. Without the m_bLoaded check, that would overwrite the stored mp3 with mp4.
            if (m_bLoaded && config->getSettingDownloadFormat() != QLatin1String("mp4")) {
                m_downloadFormat = QStringLiteral("mp4");
                save();
            }
        } else if (type == QLatin1String("audio")) {
            if (m_bLoaded && config->getSettingDownloadFormat() != QLatin1String("mp3")) {
                m_downloadFormat = QStringLiteral("mp3");
                save();
            }
        }
    }

    // The lists run from high to low, so the first entry is the best: 8640 for MP4, 320 for MP3.
    const int bestQuality = m_qualityList.isEmpty() ? 0 : qualityValue(m_qualityList, 0);
    int storedQuality = config->getSettingDownloadQuality();
    // A stored 0 means no quality has been settled yet. The best of the current list takes its
    // place, and this is saved even while loading.
    if (storedQuality == 0) {
        m_downloadQuality = bestQuality;
        save();
        storedQuality = bestQuality;
    }

    // Refilling makes entry 0 current. With the handler connected, that would save the best
    // quality as if the user had picked it, before the loop below has found the stored one.
    disconnectQualityHandler();
    ui->settingQuality->clear();
    if (!exists) {
        connectQualityHandler();
        setQualityPopupHeight();
        return;
    }

    int selection = -1;
    bool matched = false;
    for (int k = 0; k < m_qualityList.size(); ++k) {
        const int value = qualityValue(m_qualityList, k);
        // The first entry is taken as a fallback, since it equals bestQuality; an exact match
        // further down replaces it and ends the search. With 1080 stored, MP4 falls back to entry
        // 0 and then settles on entry 4, while MP3 has no 1080 and stays at entry 0, which is 320.
        if (!matched && (value == storedQuality || (value <= bestQuality && selection == -1))) {
            matched = value == storedQuality;
            selection = k;
            m_currentQualityIndex = k;
            m_currentQualityValue = value;
        }
        ui->settingQuality->addItem(m_qualityList.at(k).toObject().value(QStringLiteral("name")).toString());
    }
    // After loading, a change of format also stores the quality it led to: going from MP4 at 1080
    // to MP3 saves 320.
    if (m_bLoaded && selection != -1) {
        m_downloadQuality = m_currentQualityValue;
        save();
    }
    connectQualityHandler();
    // Entry 0 is already current after the refill, so a signal comes just for another entry. The
    // handler, connected again by now, then takes over the value, and while loading it does so
    // without saving.
    ui->settingQuality->setCurrentIndex(selection);
    setQualityPopupHeight();
}

void DownloadSetting::onDownloadQualityIndexChange(int nIndex)
{
    if (nIndex < 0)
        return;
    if (nIndex < m_qualityList.size()) {
        const int value = qualityValue(m_qualityList, nIndex);
        m_downloadQuality = value;
        m_currentQualityValue = value;
        m_currentQualityIndex = nIndex;
        if (m_bLoaded)
            save();
        return;
    }
    // An entry that has no value in m_qualityList is refused by going back to the last one taken.
    // This runs the handler again with that index.
    ui->settingQuality->setCurrentIndex(m_currentQualityIndex);
}

void DownloadSetting::onSubtitleLanguageIndexChange(int nIndex)
{
    if (nIndex < 0 || nIndex >= kLanguageCodeRows)
        return;
    // Relies on the drop-down having the table's order.
    m_subtitleLanguage = LanguageCode[nIndex][LanguageCodeCode];
    save();
}

void DownloadSetting::onMaxDownloadTasksIndexChange(int nIndex)
{
    if (nIndex < 0 || nIndex >= kMaxDownloadTasks)
        return;
    // Entry 2, "3 Tasks", gives 3. save() passes the number on to the download library as well as
    // to the store.
    m_maxDownloadTasks = nIndex + 1;
    save();
}

void DownloadSetting::onFilterDuplicateFileCheckToggled(bool bFlag)
{
    m_bFilterDuplicate = bFlag;
    save();
}

void DownloadSetting::onSkipDownloaded(bool bFlag)
{
    Config::Instance()->setSkipDownloaded(bFlag);
}

void DownloadSetting::onSkipDownloadedChange()
{
    // setChecked() would otherwise emit toggled and send the value just read back to Config
    // through onSkipDownloaded(). The blocker ends with the method, so later clicks are stored as
    // usual.
    const QSignalBlocker blocker(ui->skip_box);
    ui->skip_box->setChecked(Config::Instance()->getSkipDownloaded());
}

void DownloadSetting::onResumeDownload(bool bFlag)
{
    Config::Instance()->setResumeDownload(bFlag);
}

// Both events change how much of the path fits. The event is passed on, so the edit still handles
// it itself.
bool DownloadSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->downloadEdit && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        showFolder();
    return QFrame::eventFilter(watched, event);
}

void DownloadSetting::setQualityPopupHeight()
{
    // An item is 28 pixels high plus a 1-pixel line: nine video qualities need 9 * 29 + 16 = 277
    // pixels, three audio ones 103. Has to be called again after each refill, because the count
    // changes.
    ui->settingQuality->view()->window()->setMinimumHeight(ui->settingQuality->count() * 29 + 16);
}

// The edit receives a shortened text, so the full path has to be taken from m_chosenFolder and not
// read back from the edit. The cursor goes to the start to keep the beginning of the path in view.
void DownloadSetting::showFolder()
{
    QLineEdit *edit = ui->downloadEdit;
    edit->setText(format_middle_elide_text(m_chosenFolder, edit->font(), folderElideWidth()));
    edit->setCursorPosition(0);
}

int DownloadSetting::folderElideWidth() const
{
    // The text area as the edit itself works it out: its contents minus the
    // style's border and padding and its text margins, less the 2 pixels it
    // keeps on each side, the cursor and room for the glyphs' bearings.
    QLineEdit *edit = ui->downloadEdit;
    // Filled by hand because QLineEdit's own initStyleOption() is protected. The style works out
    // the contents rectangle from these values.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    const QRect area =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    // A text area 300 pixels wide leaves 300 - 4 - 1 - 2 = 293 for the path.
    const int available = area.width() - 2 * 2 - 1 - 2;
    // An edit too narrow for the deductions gives 0 instead of a negative width, and a wide one is
    // capped at kFolderElideWidth.
    return qBound(0, available, kFolderElideWidth);
}
