/*
 * Lets the user pick format, quality and save folder for a batch, and turns a click on "Download"
 * into one signal. The constructor first creates the widgets, then styles, fills and connects
 * them; that order matters, because the second step uses the pointers of the first and relies on
 * signals that are not connected yet. A change of format refills the quality list, and the quality
 * text is later looked up in a table to get the type and code to send. The skip option and the
 * save location live in Config and StoragePath, whose signals keep the bar up to date when they
 * change elsewhere.
 */
#include "search/page/BatchTitleWd.h"

#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "mainwindow/Pages.h"
#include "widgets/Button.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/StdIconDropdown.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Fixed heights of the two looks. Thin needs at least 32 for margins, 28 for the folder row, 15
// for the spacer and 34 for the button, 109 of its 113.
const int kFullHeight = 141;
const int kThinHeight = 113;
const int kDoubleClickGuardMs = 1000;
const int kFolderElideWidth = 400;

const char kRowLabelStyle[] = "font-size: 14px; font-weight: 460; color: rgba(121, 121, 121, 1);";

// %1 is the object name, %2 and %3 the right and top margin of the arrow. The name ties the rules
// to one box, so it has to be set before the sheet is filled in.
const char kDropdownStyle[] =
    "QComboBox#%1 { background: #FFFFFF; color: #101417; border-radius: 4px; padding-left: 12px;"
    " border: 1px solid #DEE3EF; font-size: 14px; font-weight: 460; }"
    "QComboBox#%1::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 16px;"
    " height: 16px; border: none; margin-right: %2px; margin-top: %3px; }"
    "QComboBox#%1::down-arrow { image: url(:/image/paste_url/dropdown.png); width: 16px; height: 16px; }"
    "QComboBox#%1 QAbstractItemView { background: #FFFFFF; border: 1px solid #DEE3EF; border-radius: 4px;"
    " margin-top: 5px; outline: 0; }"
    "QComboBox#%1 QAbstractItemView::item { height: 28px; padding: 0 15px 0 9px; color: #101417;"
    " border-bottom: 1px solid rgba(0,0,0,0.05); }"
    "QComboBox#%1 QAbstractItemView::item:selected { background: #F1F4F8; color: #101417; }";

// One line of the lookup: the text shown in the quality list, then the type and code sent for it.
// A new entry in the quality list needs a line here, or "Download" does nothing while it is
// selected.
struct QualityCode
{
    const char *text;
    int type;
    const char *code;
};

// Type 1 is audio, 3 video; "Best" asks for the highest video there is.
const QualityCode kQualityCodes[] = {
    {"128K", 1, "128k"},  {"192K", 1, "192k"}, {"320K", 1, "320k"}, {"1080P", 3, "1080p"},
    {"720P", 3, "720p"}, {"Best", 3, "8640p"}, {"360P", 3, "360p"},
};

// The function-local static is created on first use and shared by each bar in the process, so a
// clock set for one applies to the others too. The time of the last click, by contrast, belongs to
// the single bar.
std::function<qint64()> &clockSeam()
{
    static std::function<qint64()> clock;
    return clock;
}

// An empty std::function must not be called, hence the test before it is used.
qint64 nowMs()
{
    const std::function<qint64()> &clock = clockSeam();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

QLabel *rowLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// The object name given here is what initUI() later inserts into kDropdownStyle.
StdIconDropdown *dropdown(QWidget *parent, const char *name)
{
    auto *box = new StdIconDropdown(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(180, 28);
    return box;
}

} // namespace

BatchTitleWd::BatchTitleWd(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    initUI();
}

void BatchTitleWd::setClock(std::function<qint64()> clock)
{
    clockSeam() = std::move(clock);
}

// Compares the whole text with case: "720P" gives type 3 and "720p", while "720p" is not found.
// The list texts are never translated, so the lookup works in each language. On false, both
// outputs are left as they were, and on a match both pointers must be valid.
bool BatchTitleWd::qualityFor(const QString &text, int *type, QString *quality)
{
    for (const QualityCode &entry : kQualityCodes) {
        if (text == QLatin1String(entry.text)) {
            *type = entry.type;
            *quality = QLatin1String(entry.code);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The form

Button *BatchTitleWd::closeButton(QWidget *parent, const char *name, QLabel **icon, QLabel **label)
{
    // The names of the two labels are derived from the button's: "batch_title_close_btn_2" gives
    // "batch_title_close_icon_2" and "batch_title_close_label_2". Both labels let the mouse
    // through, so a click on the picture or the word reaches the button beneath. The caller gets
    // the labels back through the two out parameters, and the button owns them.
    auto *button = new Button(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(98, 28);
    button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(button);
    layout->addStretch(1);
    *icon = new QLabel(button);
    (*icon)->setObjectName(QString::fromLatin1(name).replace(QLatin1String("_btn"), QLatin1String("_icon")));
    (*icon)->setFixedSize(16, 16);
    (*icon)->setScaledContents(true);
    (*icon)->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(*icon);
    *label = new QLabel(button);
    (*label)->setObjectName(QString::fromLatin1(name).replace(QLatin1String("_btn"), QLatin1String("_label")));
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(*label);
    layout->addStretch(1);
    return button;
}

// Creates the widgets and their layouts, top to bottom, without connecting anything. Widgets
// belong to their Qt parents and the spacers to their layouts, so the members are plain references
// that need no delete.
void BatchTitleWd::buildForm()
{
    setObjectName(QStringLiteral("BatchTitleWd"));
    resize(727, kFullHeight);
    setFixedHeight(kFullHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("widget"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QWidget#widget{background: #EAEFF3;}"));
    outer->addWidget(frame);
    auto *rows = new QVBoxLayout(frame);
    rows->setObjectName(QStringLiteral("verticalLayout_2"));
    rows->setSpacing(0);
    rows->setContentsMargins(24, 16, 24, 16);

    // 1. Format and quality.
    m_formatRow = new QWidget(frame);
    m_formatRow->setObjectName(QStringLiteral("widget_2"));
    auto *formatLayout = new QHBoxLayout(m_formatRow);
    formatLayout->setSpacing(0);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    m_formatLabel = rowLabel(m_formatRow, "label_2", kRowLabelStyle);
    formatLayout->addWidget(m_formatLabel);
    formatLayout->addSpacing(16);
    m_fmtCombox = dropdown(m_formatRow, "fmtCombox");
    formatLayout->addWidget(m_fmtCombox);
    formatLayout->addSpacing(40);
    m_qualityLabel = rowLabel(m_formatRow, "label_3", kRowLabelStyle);
    formatLayout->addWidget(m_qualityLabel);
    formatLayout->addSpacing(16);
    m_qualityCombox = dropdown(m_formatRow, "qualityCombox");
    formatLayout->addWidget(m_qualityCombox);
    formatLayout->addItem(new QSpacerItem(25, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeBtn = closeButton(m_formatRow, "batch_title_close_btn", &m_closeIcon, &m_closeLabel);
    formatLayout->addWidget(m_closeBtn);
    formatLayout->addSpacing(13);
    rows->addWidget(m_formatRow);

    // 2. The gap the thin bar collapses.
    m_rowGap = new QSpacerItem(20, 14, QSizePolicy::Expanding, QSizePolicy::Expanding);
    rows->addItem(m_rowGap);

    // 3. The save folder.
    auto *pathRow = new QWidget(frame);
    pathRow->setObjectName(QStringLiteral("batch_title_path_wd"));
    pathRow->setMinimumHeight(28);
    auto *pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setSpacing(0);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    m_locationLabel = rowLabel(pathRow, "label", "font-size: 12px; font-weight: 460; color: rgba(121, 121, 121, 1);");
    pathLayout->addWidget(m_locationLabel);
    pathLayout->addSpacing(9);
    m_pathLabel = rowLabel(pathRow, "batch_title_path_label", "color: #9C9C9C; font-size: 12px; font-weight: 400;");
    pathLayout->addWidget(m_pathLabel);
    pathLayout->addSpacing(40);
    m_pathBtn = new QPushButton(pathRow);
    m_pathBtn->setObjectName(QStringLiteral("batch_title_path_btn"));
    m_pathBtn->setCursor(Qt::PointingHandCursor);
    pathLayout->addWidget(m_pathBtn);
    pathLayout->addStretch(1);
    m_closeBtn2 = closeButton(pathRow, "batch_title_close_btn_2", &m_closeIcon2, &m_closeLabel2);
    pathLayout->addWidget(m_closeBtn2);
    pathLayout->addSpacing(13);
    rows->addWidget(pathRow);

    // 4.
    rows->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // 5. The action row.
    auto *actionRow = new QWidget(frame);
    actionRow->setObjectName(QStringLiteral("widget_3"));
    auto *actionLayout = new QHBoxLayout(actionRow);
    actionLayout->setSpacing(0);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    m_downloadBtn = new Button(actionRow);
    m_downloadBtn->setObjectName(QStringLiteral("batch_title_download_btn"));
    m_downloadBtn->setMinimumSize(164, 34);
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    actionLayout->addWidget(m_downloadBtn);
    actionLayout->addSpacing(40);
    m_skipDownCheckbox = new QCheckBox(actionRow);
    m_skipDownCheckbox->setObjectName(QStringLiteral("skipDownCheckbox"));
    actionLayout->addWidget(m_skipDownCheckbox);
    actionLayout->addItem(new QSpacerItem(347, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rows->addWidget(actionRow);

    // Comes last because it writes to labels and buttons from each of the rows above.
    retranslateUi();
}

// Sets the fixed texts again in the current language. The folder path and the entries of both
// lists are not translated and stay untouched, so a language change keeps the user's selection.
void BatchTitleWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("BatchTitleWd", "Form"));
    m_formatLabel->setText(QCoreApplication::translate("BatchTitleWd", "Formart"));
    m_qualityLabel->setText(QCoreApplication::translate("BatchTitleWd", "Quality"));
    m_closeLabel->setText(QCoreApplication::translate("BatchTitleWd", "Close"));
    m_locationLabel->setText(QCoreApplication::translate("BatchTitleWd", "File Location:"));
    m_pathBtn->setText(QCoreApplication::translate("BatchTitleWd", "Change"));
    m_closeLabel2->setText(QCoreApplication::translate("BatchTitleWd", "Close"));
    m_downloadBtn->setText(QCoreApplication::translate("BatchTitleWd", "Download"));
    m_skipDownCheckbox->setText(QCoreApplication::translate("BatchTitleWd", "Skip downloaded"));
}

// The lists and the check box get their first values before the connections are made, so nothing
// is written back to Config and no slot runs during filling. The starting format is chosen after
// them on purpose: index 1 then runs onFmtComboxIndexChanged(), which swaps the audio qualities
// for the video ones. Index 0 is already current, so it raises no signal and the qualities filled
// in by hand remain.
void BatchTitleWd::initUI()
{
    // 1.
    m_lastDownloadClick = 0;
    showCurrentFolder(StoragePath::Instance()->path(false));

    // 2.
    const QString closeStyle = QStringLiteral(
        "QPushButton{background: transparent; border: 1px solid rgba(28, 141, 252, 1); border-radius: 6px;}"
        "QPushButton:hover{background: rgba(28, 141, 252, 0.3);}");
    const QString closeLabelStyle = QStringLiteral("font-size: 14px; font-weight: 460; color: rgba(28, 141, 252, 1);");
    // Of the button's 98 pixels, the margins take 32, the icon 16 and the spacing 10, which leaves
    // 40 for the word.
    for (Button *close : {m_closeBtn, m_closeBtn2}) {
        close->layout()->setSpacing(10);
        close->layout()->setContentsMargins(16, 0, 16, 0);
        close->setStyleSheet(closeStyle);
    }
    m_closeLabel->setStyleSheet(closeLabelStyle);
    m_closeLabel2->setStyleSheet(closeLabelStyle);
    m_pathBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border: none; background: transparent; font-size: 12px; color: rgba(28, 141, 252, 1);}"
        "QPushButton:hover{color: rgba(28, 141, 252, 0.7);}"));
    m_downloadBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border: none; border-radius: 6px; font-size: 16px; font-weight: 460; color: #FFFFFF;"
        " background: rgba(28, 141, 252, 1);}"
        "QPushButton:hover{background: rgba(28, 141, 252, 0.7);}"
        "QPushButton:disabled{background: rgba(28, 141, 252, 0.3);}"));

    // The settings' check box look.
    m_skipDownCheckbox->setStyleSheet(
        QStringLiteral("QCheckBox#skipDownCheckbox { font-size: 14px; color: #101417; spacing: 8px; }"
                       "QCheckBox#skipDownCheckbox::indicator { width: 16px; height: 16px; }"
                       "QCheckBox#skipDownCheckbox::indicator:unchecked { image: url(:/image/setting/checkbox.png); }"
                       "QCheckBox#skipDownCheckbox::indicator:checked {"
                       " image: url(:/image/setting/%1/checkbox_checked.png); }")
            .arg(brandKey()));

    // 3.
    for (StdIconDropdown *box : {m_fmtCombox, m_qualityCombox})
        box->setStyleSheet(QString::fromLatin1(kDropdownStyle).arg(box->objectName()).arg(6).arg(6));

    // 4.
    m_fmtCombox->addItems({QStringLiteral("MP3"), QStringLiteral("MP4")});
    // These have to match "MP3", the first format, because the slot that normally fills this list
    // is not connected yet.
    m_qualityCombox->addItems({QStringLiteral("320K"), QStringLiteral("192K"), QStringLiteral("128K")});

    // 5.
    m_skipDownCheckbox->setChecked(Config::Instance()->getSkipDownloaded());

    // 6.
    const QPixmap back(QStringLiteral(":/image/back_blue@2x_%1.png").arg(brandKey()));
    m_closeIcon->setPixmap(back);
    m_closeIcon2->setPixmap(back);

    // 7.
    m_closeBtn2->hide();
    setFixedHeight(kFullHeight);
    m_formatRow->show();

    // 8.
    connect(m_closeBtn, &Button::clicked, this, &BatchTitleWd::onBatchTitleCloseBtnClicked);
    connect(m_closeBtn2, &Button::clicked, this, &BatchTitleWd::onBatchTitleCloseBtnClicked);
    connect(m_pathBtn, &QPushButton::clicked, this, &BatchTitleWd::onBatchTitlePathBtnClicked);
    connect(m_downloadBtn, &Button::clicked, this, &BatchTitleWd::onBatchTitleDownloadBtnClicked);
    connect(m_fmtCombox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BatchTitleWd::onFmtComboxIndexChanged);
    // The user's tick goes straight to Config. The way back, from Config to the box, is
    // onSkipDownloadedChange(), which mutes this connection while it works.
    connect(m_skipDownCheckbox, &QCheckBox::stateChanged, this,
            [](int state) { Config::Instance()->setSkipDownloaded(state == Qt::Checked); });
    connect(Config::Instance(), &Config::sSkipDownloadChange, this, &BatchTitleWd::onSkipDownloadedChange);
    connect(StoragePath::Instance(), &StoragePath::sGlobalLocationChange, this, &BatchTitleWd::onGlobalLocationChange);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &BatchTitleWd::onUseLocation);

    // 9. That brand downloads videos first.
    m_fmtCombox->setCurrentIndex(AppInfo::Instance()->appName() == QLatin1String("Nuvotta") ? 1 : 0);
}

// The member keeps the full path, while the label shows it shortened in the middle, so the label's
// text must not be read back as a folder.
void BatchTitleWd::showCurrentFolder(const QString &folder)
{
    m_currentFolder = folder;
    m_pathLabel->setText(format_middle_elide_text(folder, m_pathLabel->font(), kFolderElideWidth));
}

// ---------------------------------------------------------------------------
// Operations of the page

void BatchTitleWd::setBatchStyle(BATCH_STYLE style)
{
    // Covers the height and the format row, while showThinState() covers the gap, "Skip
    // downloaded" and the second "Close". A complete switch to thin, or back from it, therefore
    // takes both calls.
    if (style == FULL_STYLE) {
        m_closeBtn2->hide();
        setFixedHeight(kFullHeight);
        m_formatRow->show();
    } else {
        setFixedHeight(kThinHeight);
        m_formatRow->hide();
    }
}

void BatchTitleWd::showThinState(bool thin)
{
    if (thin) {
        // With the format row hidden, a gap left at its old size would still push the folder row
        // down.
        m_rowGap->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_formatRow->hide();
        m_skipDownCheckbox->hide();
        m_closeBtn2->show();
    } else {
        m_rowGap->changeSize(20, 14, QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_formatRow->show();
        m_skipDownCheckbox->show();
        m_closeBtn2->hide();
    }
    // A spacer that is resized after it was added does not tell its layout, so the cached geometry
    // has to be dropped by hand. The parent of the format row is the frame whose layout holds the
    // gap.
    if (QWidget *frame = m_formatRow->parentWidget())
        frame->layout()->invalidate();
}

// While disabled, the button emits no clicked signal, so onBatchTitleDownloadBtnClicked() is not
// reached.
void BatchTitleWd::setAllDownBtnEnable(bool enable)
{
    m_downloadBtn->setEnabled(enable);
}

// The list text in lower case, which is the same spelling sUpdateRepeatDownState carries.
QString BatchTitleWd::getCheckedFormat() const
{
    return m_fmtCombox->currentText().toLower();
}

// The indexes follow the order in which initUI() adds the formats, MP3 then MP4. If the index
// really changes, onFmtComboxIndexChanged() refills the qualities and tells the listeners; if it
// stays the same, the chosen quality is kept.
void BatchTitleWd::setDownloadFormat()
{
    const bool mp3 = Config::Instance()->getSettingDownloadFormat() == QLatin1String("mp3");
    m_fmtCombox->setCurrentIndex(mp3 ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Slots

void BatchTitleWd::onFmtComboxIndexChanged(int index)
{
    Q_UNUSED(index)
    m_qualityCombox->clear();
    // The text decides, so the order of the formats does not matter here. The signal goes out
    // after the refill, when getCheckedFormat() and the quality list already agree with it.
    if (m_fmtCombox->currentText() == QLatin1String("MP3")) {
        m_qualityCombox->addItems({QStringLiteral("320K"), QStringLiteral("192K"), QStringLiteral("128K")});
        emit sUpdateRepeatDownState(QStringLiteral("mp3"));
    } else {
        m_qualityCombox->addItems(
            {QStringLiteral("Best"), QStringLiteral("1080P"), QStringLiteral("720P"), QStringLiteral("360P")});
        emit sUpdateRepeatDownState(QStringLiteral("mp4"));
    }
    // The first entry is the default of its format: 320K, which is sent as type 1 with "320k", or
    // Best, sent as type 3 with "8640p".
    m_qualityCombox->setCurrentIndex(0);
}

void BatchTitleWd::onBatchTitleDownloadBtnClicked()
{
    // 1. One download per second at most, whatever the click leads to.
    const qint64 now = nowMs();
    // After a click at 5000, one at 5400 is dropped and one at 6000 passes, since a difference of
    // exactly 1000 is not below the limit. A dropped click does not move the stored time, so
    // repeated clicking does not prolong the wait.
    if (now - m_lastDownloadClick < kDoubleClickGuardMs)
        return;
    m_lastDownloadClick = now;

    // 2.
    int type = 0;
    // A text outside the table, such as that of an empty list, ends the click silently; type 0 is
    // therefore never sent.
    QString quality;
    if (!qualityFor(m_qualityCombox->currentText(), &type, &quality))
        return;

    // 3.-4.
    const QString folder = m_useCustomFolder ? m_customFolder : QString();
    // The fallback to the save location serves the disk check alone. The signal carries the folder
    // as it is, thus empty when the user has no separate choice.
    const QString checked = folder.trimmed().isEmpty() ? StoragePath::Instance()->path(false) : folder;

    // 5. OK in the low-space warning goes to the settings instead.
    if (ask_change_folder_when_disk_full(checked, this)) {
        Pages::Instance()->openSettingDialog();
        return;
    }

    // 6.-7.
    GAnalytics::instance()->sendEvent(QStringLiteral("dl_batch_download"));
    emit sDownload(type, quality, folder);
}

void BatchTitleWd::onBatchTitlePathBtnClicked()
{
    StoragePath *storage = StoragePath::Instance();
    // The dialog starts in the current save location, and an empty result, as after a cancel,
    // changes nothing.
    QString folder = FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), storage->path(false));
    if (folder.isEmpty())
        return;
    // The slash has to be there before the comparison below, which is an exact one: "/data/Videos"
    // and "/data/Videos/" would count as different folders.
    folder += QLatin1Char('/');
    // Every toolbar hears of the new location through sGlobalLocationChange.
    storage->useLocationAndGetId(folder);
    GAnalytics::instance()->sendEvent(QStringLiteral("set_chage_location_Search"));
    // Comes after the location was announced, so the label ends on the folder just picked even if
    // the announcement named another one.
    showCurrentFolder(folder);
    m_useCustomFolder = true;
    m_customFolder = folder;
    // The folder became the save location: downloads follow it without
    // being told. Only a location that fell back elsewhere keeps the choice.
    if (folder == storage->path(false)) {
        m_useCustomFolder = false;
        m_customFolder.clear();
    }
}

// Serves both "Close" buttons. "Download" is enabled again in case setAllDownBtnEnable() had
// switched it off, so the bar is usable the next time it is shown. Hiding it is left to whoever
// receives sClose.
void BatchTitleWd::onBatchTitleCloseBtnClicked()
{
    m_downloadBtn->setEnabled(true);
    emit sClose();
}

// Without the block, setChecked() would fire stateChanged and write the value back to Config,
// which has just reported it. The earlier block state is restored instead of a plain false, so an
// outer block survives.
void BatchTitleWd::onSkipDownloadedChange()
{
    const bool blocked = m_skipDownCheckbox->blockSignals(true);
    m_skipDownCheckbox->setChecked(Config::Instance()->getSkipDownloaded());
    m_skipDownCheckbox->blockSignals(blocked);
}

void BatchTitleWd::onGlobalLocationChange(QString path)
{
    showCurrentFolder(path);
}

void BatchTitleWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // The width is measured after the new text is set. The extra 60 holds the margins of 32,
        // the icon of 16 and the spacing of 10, with 2 to spare: a word 50 wide gives a button of
        // 110.
        m_closeBtn->setFixedWidth(format_text_width(m_closeLabel->text(), m_closeLabel->font()) + 60);
    }
    QWidget::changeEvent(event);
}
