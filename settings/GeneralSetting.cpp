/*
 * Loads the stored settings into the page's controls and turns each user action into an immediate
 * write. The folder and log-in choices go from their control into a chosen member, and save()
 * writes a pair only when chosen and saved differ; the adult switch bypasses the pairs and writes
 * directly. The cache line is rebuilt by set_underlineState() from m_cacheBytes and
 * m_cacheTextFormat, mostly from the event filter as the mouse enters, leaves or clicks. The same
 * filter elides the folder again when its label is resized. The constructor's order matters:
 * values are loaded before connecting, and the cache is measured before styling.
 */
#include "settings/GeneralSetting.h"
#include "ui_GeneralSetting.h"

#include "browser/WebCache.h"
#include "browser/WebFunctions.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/OwnedSingleShot.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QMouseEvent>

const char GeneralSetting::kRepaintTimerName[] = "settingDownloadLocationRepaintTimer";

namespace {

const int kRepaintDelayMs = 300;
const char kAccent[] = "rgba(28, 141, 252, 1)";

// The brands that offer the adult-sites switch.
bool showsAdultSwitch(const QString &appName)
{
    // The comparison is exact and case-sensitive, so a name that differs only in case hides the
    // switch.
    return appName == QLatin1String("Zorvik") || appName == QLatin1String("Quistal")
        || appName == QLatin1String("Glimsey");
}

} // namespace

GeneralSetting::GeneralSetting(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::generalSettingFrame)
{
    ui->setupUi(this);
    ui->sdult_box->setVisible(showsAdultSwitch(AppInfo::Instance()->appName()));

    // The folder is elided again whenever the label's size changes.
    ui->settingDownloadLocation->installEventFilter(this);

    // Loaded before the handlers are connected, so loading runs no slot.
    readDefaultSettings();

    connect(ui->settingChangeLocation, &QPushButton::clicked, this, &GeneralSetting::onChangeLocationBtnClicked);
    connect(ui->autoStartup, &QCheckBox::toggled, this, &GeneralSetting::onAutoSystemStartup);
    connect(ui->sdult_box, &QCheckBox::toggled, this, &GeneralSetting::onShowAdult);

    // Measured before setAllStyle(), whose last step builds the cache line from m_cacheBytes; the
    // other way round the line would start at 0.00 MB.
    m_cacheBytes = WebCache::getCacheSize();
    setAllStyle();
}

GeneralSetting::~GeneralSetting()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with the base
    // class.
    delete ui;
}

// Gives both halves of each pair the same value, so isNeedSave() is false right after a load. If
// this is called once the handlers are connected, a setChecked() that changes a box runs its slot
// as if the user had clicked.
void GeneralSetting::readDefaultSettings()
{
    Config *config = Config::Instance();
    m_newLocation = StoragePath::Instance()->locationDirV2();
    m_location = m_newLocation;
    showFolder();

    m_bAutoStartupSaved = m_bAutoStartup = config->getAutoSystemStartup();
    ui->autoStartup->setChecked(m_bAutoStartup);

    if (config->hasAdultConfig()) {
        m_bShowAdult = config->getSettingAdult();
    } else {
        // With no stored choice the sites are shown, and that default is written at once.
        m_bShowAdult = true;
        config->setSettingAdult(true);
    }
    // A ticked box means hide while the setting means show, hence the negation here and in
    // onShowAdult().
    ui->sdult_box->setChecked(!m_bShowAdult);
}

void GeneralSetting::setAllStyle()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("GeneralSetting { background: #fff; border: none; }"));

    const QString checkBoxSheet =
        QStringLiteral("QCheckBox { font-size: 14px; color: #101417; font-weight: 400; line-height: 16px;}"
                       "QCheckBox::indicator{ width:16px; height:16px; } "
                       "QCheckBox::indicator:unchecked{ image: url(:/image/setting/checkbox.png); } "
                       "QCheckBox::indicator:checked{ image: url(:/image/setting/%1/checkbox_checked.png); } ")
            .arg(brandKey());
    ui->autoStartup->setStyleSheet(checkBoxSheet);
    ui->sdult_box->setStyleSheet(checkBoxSheet);

    const QString titleSheet =
        QStringLiteral("QLabel#%1{font-size: 14px;font-weight:460; line-height: 16px; color: #797979; }");
    ui->gen_title_label->setStyleSheet(titleSheet.arg(ui->gen_title_label->objectName()));
    ui->gen_clear_label->setStyleSheet(titleSheet.arg(ui->gen_clear_label->objectName()));

    ui->settingDownloadLocation->setStyleSheet(
        QStringLiteral("QLabel#settingDownloadLocation { background: white; border: 1px solid #DFE5EA;"
                       " border-radius: 4px; padding-left: 8px; font-size: 12px; color: #9C9C9C; }"));
    ui->settingChangeLocation->setStyleSheet(
        QStringLiteral("QPushButton#settingChangeLocation {background: %1; border-radius: 4px; font-size: 12px; "
                       "font-weight:460; line-height: 18px; color: #FFFFFF; }")
            .arg(QLatin1String(kAccent)));
    ui->cacheTip->setStyleSheet(
        QStringLiteral("QLabel#cacheTip{font-size: 14px; font-weight: 400; line-height: 18px; color: #797979;}"));

    // Qt moves a filter that is already installed instead of adding a second one, so styling the
    // page again does not double the events.
    ui->claear_label->installEventFilter(this);
    ui->claear_label->setTextFormat(Qt::RichText);
    m_cacheTextFormat = QStringLiteral(
        "\n            <span style=\"font-weight: 400; font-size: 14px; line-height: 18px; color: #797979;\">\n"
        "                %1 MB %2, %3\n            </span>\n        ");
    set_underlineState(true);
}

QString GeneralSetting::cacheSizeText(qint64 bytes)
{
    // 1048576 is 1024 * 1024, so 1572864 bytes give "1.50".
    return QString::number(double(bytes) / 1048576.0, 'f', 2);
}

void GeneralSetting::set_underlineState(bool underline)
{
    const QString link = underline
        ? QStringLiteral("<u><span style = \"color: %1;font-size:14px;\"> %2</span></u>")
        : QStringLiteral("<span style=\"color: %1; font-size:14px;\">%2</span>");
    // The three-argument arg() fills its places in one pass, so a percent sign inside a translated
    // text or the link markup is not taken for a placeholder.
    ui->claear_label->setText(m_cacheTextFormat.arg(cacheSizeText(m_cacheBytes), QObject::tr("of cache"),
                                                    link.arg(QLatin1String(kAccent), QObject::tr("clear now>"))));
}

// Events are only observed: every branch ends in the base class call, so the labels still get
// their own handling.
bool GeneralSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->claear_label) {
        switch (event->type()) {
        case QEvent::Enter:
            set_underlineState(false);
            break;
        case QEvent::Leave:
            set_underlineState(true);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                set_underlineState(false);
                // The engine clears its HTTP cache asynchronously, so the
                // figure is the size found just before clearing.
                const qint64 cleared = WebCache::getCacheSize();
                onClearWebCache();
                QWidget *strip = ui->tip_wd;
                const QRect area(strip->mapToGlobal(QPoint(0, 0)), strip->size());
                AutoCloseMessageBox::show(tr("%1 MB of cache cleaned.").arg(cacheSizeText(cleared)), area, strip,
                                          0, kClearedToastMs, true, true);
            }
            break;
        default:
            break;
        }
    } else if (watched == ui->settingDownloadLocation && event->type() == QEvent::Resize) {
        showFolder();
    }
    return QFrame::eventFilter(watched, event);
}

// Clearing goes on in the background, so the size measured here may still include old entries. The
// link is then redrawn to match the pointer: plain while it is over the label, underlined
// otherwise.
void GeneralSetting::onClearWebCache()
{
    WebCache::clearWebCache(false);
    GAnalytics::instance()->sendEvent(QStringLiteral("set_clear_cache"));
    m_cacheBytes = WebCache::getCacheSize();
    set_underlineState(ui->claear_label->underMouse() ? false : true);
}

void GeneralSetting::onChangeLocationBtnClicked()
{
    const QString folder = FolderChooser::getExistingDirectory(this, tr("Select Save Location"), m_newLocation);
    // An empty result leaves the location, the label and the store as they were.
    if (folder.isEmpty())
        return;
    m_newLocation = folder;
    showFolder();
    startOwnedSingleShot(this, QLatin1String(kRepaintTimerName), kRepaintDelayMs,
                         [this] { ui->settingDownloadLocation->update(); });
    // Picking the current folder again leaves the pair equal, so nothing is written.
    save();
}

void GeneralSetting::onAutoSystemStartup(bool)
{
    m_bAutoStartup = ui->autoStartup->isChecked();
    if (!auto_os_start_up(m_bAutoStartup)) {
        // No entry was written: the setting stays off.
        m_bAutoStartup = false;
        // Without the blocker, unticking the box would emit toggled and run this slot a second
        // time. If the saved value was off as well, save() then finds the pair equal and writes
        // nothing.
        const QSignalBlocker blocker(ui->autoStartup);
        ui->autoStartup->setChecked(false);
    }
    save();
}

// The setting and the browser functions are both updated here, so isNeedSave() and save() do not
// deal with this switch. The event is sent only when hiding is turned on.
void GeneralSetting::onShowAdult(bool bFlag)
{
    if (bFlag) {
        GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("set_hide_adult"), QString(),
                                          QString());
    }
    m_bShowAdult = !bFlag;
    Config::Instance()->setSettingAdult(!bFlag);
    WebFunctions::setHideAdult(bFlag);
}

// Must compare the same pairs as save(); a setting added to one belongs in the other too.
bool GeneralSetting::isNeedSave()
{
    return m_location != m_newLocation || m_bAutoStartupSaved != m_bAutoStartup;
}

void GeneralSetting::save()
{
    // The pair is made equal along with the write, so a later save(), such as the dialog's at
    // closing, neither writes again nor sends the event twice.
    if (m_location != m_newLocation) {
        StoragePath::Instance()->useLocationAndGetId(m_newLocation);
        m_location = m_newLocation;
        GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("set_chage_location"),
                                          QStringLiteral("id"), QStringLiteral("Setting"));
    }
    if (m_bAutoStartup != m_bAutoStartupSaved) {
        Config::Instance()->setAutoSystemStartup(m_bAutoStartup);
        m_bAutoStartupSaved = m_bAutoStartup;
    }
}

void GeneralSetting::showFolder()
{
    QLabel *label = ui->settingDownloadLocation;
    // The label holds a shortened text that is no longer a usable path; the full folder lives in
    // m_newLocation.
    label->setText(format_middle_elide_text(m_newLocation, label->font(), folderElideWidth()));
}

int GeneralSetting::folderElideWidth() const
{
    // Never wider than the label's text area, so the elision stays visible.
    const QLabel *label = ui->settingDownloadLocation;
    // A contents width of 300 gives 290, while 500 gives 490 and is capped at 380. A width of 10
    // or less leaves no usable area, so the full 380 is used instead of a zero or negative limit.
    const int area = label->contentsRect().width() - 10;
    return area > 0 ? qMin(area, kFolderElideWidth) : kFolderElideWidth;
}

void GeneralSetting::fitChangeButton()
{
    QPushButton *button = ui->settingChangeLocation;
    button->setFixedWidth(changeButtonWidth(format_text_width(button->text(), button->font())));
}

int GeneralSetting::changeButtonWidth(int textWidth)
{
    // A text of 79 gives 96 and one of 80 gives 110, so the width jumps by 14 at the limit.
    return textWidth < 80 ? 96 : textWidth + 30;
}

void GeneralSetting::resizeEvent(QResizeEvent *event)
{
    // The width follows from the button's text and font, not from the page's size; the resize is
    // just the moment it is measured.
    fitChangeButton();
    QFrame::resizeEvent(event);
}

void GeneralSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The fixed texts only: the folder and the cache line keep theirs.
        const QString folder = ui->settingDownloadLocation->text();
        const QString cacheLine = ui->claear_label->text();
        // This call puts the form's own texts back into the labels, so the two set at run time
        // must be read before it and restored after it.
        ui->retranslateUi(this);
        ui->settingDownloadLocation->setText(folder);
        ui->claear_label->setText(cacheLine);
    }
    QFrame::changeEvent(event);
}
