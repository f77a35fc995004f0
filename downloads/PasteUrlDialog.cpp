/*
 * Builds a paste dialog whose choices are remembered in Config and turns the pasted text into
 * library records, parse requests and playlist loads. The constructor fills the lists from the
 * stored values while m_bReady is still false; once a short timer sets it, the change slots write
 * user choices back. Each edit of the link box is checked at once and enables or disables
 * Download. Download settles the folder, checks the disk and lets parseUrls divide the text into
 * single links and playlists, which may ask the user and close the dialog early. Playlists then go
 * to the playlist loader, and single links are recorded and sent for parsing one by one.
 */
#include "downloads/PasteUrlDialog.h"

#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "data/LanguageCode.h"
#include "downloads/PasteLinkParts.h"
#include "downloads/PlaylistBox.h"
#include "engine/DataManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "widgets/BubbleTipsWidget.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdCheckIconButton.h"
#include "widgets/StdIconDropdown.h"
#include "widgets/StdLabel.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// True from the constructor until the destructor, so it follows the lifetime of the dialog object
// and not its visibility: a closed dialog that has not been deleted still counts as open.
bool PasteUrlDialog::_bOpen = false;

namespace {

// How long after construction the choice slots start writing to Config.
const int kReadyDelayMs = 100;
const int kStyleRefreshMs = 10;

const char kBrandBlue[] = "rgba(28, 141, 252, 1)";
// The same blue at 30 percent opacity, used by the ":disabled" rule of the Download button.
const char kBrandBlueDisabled[] = "rgba(28, 141, 252, 0.3)";

const char kNoticeStyle[] = "font-size: 12px; font-weight: 400; color: #FF5555;line-height: 18px;";

// Every %1 is replaced by the object name of a combo box in a single arg() call, giving for
// instance "QComboBox#parseFormatCombo::drop-down". The rules therefore take effect only while
// that name matches.
const char kDropdownStyle[] =
    "QComboBox#%1 { background: #F1F4F8; color: #101417; border: 0; border-radius: 4px; padding-left: 12px;"
    " font-size: 14px; font-weight: 460; line-height: 20px; }"
    "QComboBox#%1::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 16px;"
    " height: 16px; border: none; margin-right: 6px; margin-top: 6px; }"
    "QComboBox#%1::down-arrow { image: url(:/image/paste_url/dropdown.png); width: 16px; height: 16px; }"
    "QComboBox#%1 QAbstractItemView { background: #FFFFFF; border: 1px solid #DEE3EF; border-radius: 4px;"
    " margin-top: 5px; font-size: 14px; outline: 0; }"
    "QComboBox#%1 QAbstractItemView::item { height: 28px; padding: 0 15px 0 9px; color: #101417;"
    " border-top-left-radius: 4px; border-top-right-radius: 4px;"
    " border-bottom: 1px solid rgba(0, 0, 0, 0.05); }"
    "QComboBox#%1 QAbstractItemView::item:selected { background: #F1F4F8; color: #101417; }";

// Writes the values as JSON text on purpose: the quality slots read them with toString(), which
// returns an empty string for a JSON number, so a numeric 320 would end up as quality 0.
QJsonArray qualityList(std::initializer_list<std::pair<QString, const char *>> qualities)
{
    QJsonArray list;
    for (const auto &quality : qualities)
        list.append(QJsonObject{{QStringLiteral("name"), quality.first},
                                {QStringLiteral("value"), QString::fromLatin1(quality.second)}});
    return list;
}

using PasteLinkParts::container;
using PasteLinkParts::label;
using PasteLinkParts::layoutOf;
using PasteLinkParts::requestFolder;

} // namespace

// The order matters: the widgets come first, then the stored language, then the connections, and
// the format list last. The language can thus be preselected unnoticed, while choosing a format
// already runs its slot and fills the quality list.
PasteUrlDialog::PasteUrlDialog(QWidget *parent)
    : BaseDialog(parent, true)
{
    // 1. The window: with the dialog's type bits, Popup's bits make it a
    // tool window.
    setWindowFlags(windowFlags() | Qt::WindowFlags(9));
    showCaption(false);
    enableCaptionCanMove(true);
    // 596 is the full frame height set in buildForm(), so the caption area spans the dialog from
    // top to bottom.
    setCaptionHeight(596);
    buildForm();
    useFrameSize();
    setCaptionText(tr("Parse URL"));
    setBorderRadius(8);
    centerWindow(false);
    baseMainFrame->setStyleSheet(QStringLiteral("QFrame#baseMainFrame{ background: #FFFFFF;}"));

    // 2. That brand has no subtitles.
    if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta"))
        m_subtitleBlock->hide();

    // 3.
    m_closeBtn->move(22, 20);
    // The sheet names the colour twice and the later one applies; both are the same blue, since
    // #1C8DFC is 28, 141, 252 in decimal.
    m_locationBtn->setStyleSheet(
        QStringLiteral("border-radius: 4px;font-size: 14px;color: #1C8DFC;padding: 0 10px;color:%1")
            .arg(QLatin1String(kBrandBlue)));
    _bOpen = true;

    // 4. The subtitle language: the stored one, else the system's.
    Config *config = Config::Instance();
    // Kept apart from the language in use, so that the end of this step can tell whether anything
    // was stored.
    const QString storedLanguage = config->getPasteUrlLang();
    QString language = storedLanguage;
    if (language.isEmpty())
        language = systemLocaleLanguage(QLocale());
    // Row 0 is the choice when the language code is not in the table.
    int languageIndex = 0;
    // One entry is added per table row without skipping, so a combo index is also a row of
    // LanguageCode. onSubtitlesLangIndexChange depends on that.
    for (int row = 0; row < kLanguageCodeRows; ++row) {
        m_langCombo->addItem(LanguageCode[row][LanguageCodeName]);
        if (LanguageCode[row][LanguageCodeCode] == language)
            languageIndex = row;
    }
    // The slot is not connected yet, so preselecting a row stores nothing.
    m_langCombo->setCurrentIndex(languageIndex);
    // On first use the chosen row is saved right away. onDownloadClicked reads the language from
    // Config and not from the list, so it would otherwise find nothing if the user left the list
    // alone.
    if (storedLanguage.isEmpty())
        config->setPasteUrlLang(LanguageCode[languageIndex][LanguageCodeCode]);

    // 5.-6.
    m_autoCheck->setChecked(!config->getPasteUrlNoAutoClipboard());
    m_locationDir = StoragePath::Instance()->locationDir();
    setLocationDir(m_locationDir);

    // 7.
    connect(m_downloadBtn, &QPushButton::clicked, this, &PasteUrlDialog::onDownloadClicked);
    // Must be connected before setFormat() further down, because this slot is what fills the
    // quality list.
    connect(m_formatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PasteUrlDialog::onFormatIndexChange);
    connectQualityHandler();
    connect(m_langCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PasteUrlDialog::onSubtitlesLangIndexChange);
    connect(m_locationBtn, &QPushButton::clicked, this, &PasteUrlDialog::onLocationBtnClicked);
    connect(m_urlEdit, &QTextEdit::textChanged, this, &PasteUrlDialog::onUrlTextEditChanged);
    connect(m_autoCheck, &QPushButton::toggled, this, &PasteUrlDialog::onParseAutoCheckToggled);
    connect(m_closeBtn, &QPushButton::clicked, this, &PasteUrlDialog::onClose);
    // Lets a press on the caption toggle the check box, through eventFilter().
    m_autoCheckLabel->installEventFilter(this);

    // 8. The sheet once more when the dialog is shown.
    startOwnedSingleShot(this, QStringLiteral("styleTimer"), kStyleRefreshMs,
                         [this]() { setStyleSheet(styleSheet()); });

    // 9.-11. The lists are filled before changes are stored.
    setFormat(formatList(tr("Best")));
    // Called by hand because an untouched box emits no textChanged: it starts the dialog with
    // Download disabled and the notice empty.
    onUrlTextEditChanged();
    // Until this fires, the slots take over values without saving them. setFormat() adds MP3
    // first, which makes it current for a moment; with the flag already set, that would write MP3
    // over a stored MP4 before the right row is selected.
    startOwnedSingleShot(this, QStringLiteral("readyTimer"), kReadyDelayMs, [this]() { m_bReady = true; });

    // 12.
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("paste_url_popup"),
                                      QStringLiteral("file_type"), config->getPasteUrlFormat().toUpper());

    // 13.
    m_downloadBtn->setStyleSheet(
        QStringLiteral("QPushButton#parseDownloadBtn {background: %1; border-radius: 6px; padding: 12 24px; "
                       "font-size: 20px; font-weight: 460; line-height: 22px; color: #FFFFFF; } "
                       "QPushButton#parseDownloadBtn:disabled {background: %2; }")
            .arg(QLatin1String(kBrandBlue), QLatin1String(kBrandBlueDisabled)));
    // Must follow buildForm(), where the three lists receive the object names that the sheet is
    // made from.
    for (StdIconDropdown *dropdown : {m_formatCombo, m_qualityCombo, m_langCombo})
        dropdown->setStyleSheet(QString::fromLatin1(kDropdownStyle).arg(dropdown->objectName()));

    // 14. The quality tip under the help button.
    m_tips = new BubbleTipsWidget(this, false);
    // The bubble is a child of the dialog and is tied to the help button beside "Download as".
    m_tips->setObjectName(QStringLiteral("qualityTips"));
    m_tips->setObjectTip(m_helpBtn);
    m_tips->setDirect(BubbleTipsWidget::ENDIRECT(2), 0.46);
    m_tips->setContent(
        tr("If the selected quality is unavailable, files will be saved in the most similar quality present."),
        QColor(Qt::white));
    m_tips->setFixWidth(288);
}

PasteUrlDialog::~PasteUrlDialog()
{
    _bOpen = false;
}

// Lays out the form from top to bottom in a column without spacing of its own; the gaps come from
// the addSpacing calls and the fixed row heights. Child widgets belong to their parents, and the
// members merely point to them.
void PasteUrlDialog::buildForm()
{
    QFrame *frame = baseMainFrame;
    frame->setMinimumSize(660, 596);
    frame->resize(660, 596);
    auto *column = layoutOf<QVBoxLayout>(frame, "verticalLayout_3", 0, QMargins(30, 24, 30, 0));

    const QString textColour = QStringLiteral("#101417");
    const QString greyColour = QStringLiteral("#797979");

    // 1. The heading.
    QWidget *heading = container(frame, "widget_6");
    heading->setFixedHeight(20);
    auto *headingLayout = layoutOf<QVBoxLayout>(heading, "verticalLayout_2", 0);
    m_tipsLabel = label(heading, "parseTipsLabel", tr("Paste the URL to Download"),
                        QStringLiteral("font-size: 16px; font-weight: 460; line-height: 22px; color: %1; "
                                       "background: transparent;")
                            .arg(textColour));
    m_tipsLabel->setFixedHeight(22);
    m_tipsLabel->setAlignment(Qt::AlignCenter);
    m_tipsLabel->setWordWrap(true);
    headingLayout->addWidget(m_tipsLabel);
    column->addWidget(heading);
    column->addSpacing(16);

    // 3. The link box.
    m_urlEdit = new QTextEdit(frame);
    m_urlEdit->setObjectName(QStringLiteral("parseUrlTextEdit"));
    // Pasted web content is reduced to plain text, so no formatting hides what will be parsed.
    m_urlEdit->setAcceptRichText(false);
    m_urlEdit->setMinimumSize(600, 130);
    m_urlEdit->setMaximumHeight(130);
    m_urlEdit->setPlaceholderText(tr("Paste URLs one per line. And press Enter to add more URLs."));
    m_urlEdit->setStyleSheet(QStringLiteral("border: 1px solid #DEE3EF; border-radius: 8px; padding-left: 12px; "
                                            "padding-top: 10px; background: #EAEFF3; font-size: 14px; "
                                            "font-weight: 400; line-height: 22px; color: #101417;"));
    // The sheet above has no colour for the placeholder, so the palette supplies it, together with
    // text and field colours that match the sheet.
    QPalette palette = m_urlEdit->palette();
    const QColor text(QStringLiteral("#101417"));
    const QColor field(QStringLiteral("#EAEFF3"));
    QColor placeholder(QStringLiteral("#9C9C9C"));
    // 128 of 255 makes the placeholder about half transparent, so it stays lighter than typed
    // text.
    placeholder.setAlpha(128);
    // The three groups get equal colours, so the box looks the same when its window loses focus or
    // it is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(group, role, field);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    m_urlEdit->setPalette(palette);
    column->addWidget(m_urlEdit);

    // 4. The notice under the box.
    QWidget *noticeRow = container(frame, "widget_7");
    noticeRow->setFixedHeight(32);
    auto *noticeLayout = layoutOf<QHBoxLayout>(noticeRow, "horizontalLayout_4", 0, QMargins(12, 0, 0, 0));
    m_noticeLabel = new StdLabel(noticeRow);
    m_noticeLabel->setObjectName(QStringLiteral("parseNoticeLink_1"));
    m_noticeLabel->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 400; line-height: 18px; color: %1;").arg(textColour));
    noticeLayout->addWidget(m_noticeLabel);
    noticeLayout->addStretch(1);
    column->addWidget(noticeRow);

    // 5. "Download as" and its help button.
    QWidget *titleRow = container(frame, "widget_3");
    titleRow->setFixedHeight(24);
    auto *titleLayout = layoutOf<QHBoxLayout>(titleRow, "horizontalLayout_2", 6);
    titleLayout->addWidget(label(titleRow, "down_titlelabel", tr("Download as"),
                                 QStringLiteral("font-size: 16px; font-weight: 460; line-height: 24px; color: %1;")
                                     .arg(greyColour)));
    m_helpBtn = new QPushButton(titleRow);
    m_helpBtn->setObjectName(QStringLiteral("help_btn"));
    m_helpBtn->setFixedSize(20, 20);
    m_helpBtn->setStyleSheet(QStringLiteral("QPushButton#help_btn { border: 0; background: transparent; "
                                            "border-image: url(:/image/paste_url/help.png); }"
                                            "QPushButton#help_btn:hover { "
                                            "border-image: url(:/image/paste_url/help_hover.png); }"));
    titleLayout->addWidget(m_helpBtn);
    titleLayout->addStretch(1);
    column->addWidget(titleRow);
    column->addSpacing(12);

    // 7. The three drop-downs.
    const QString smallTitle =
        QStringLiteral("font-size: 14px; font-weight: 460; line-height: 22px; color: %1;").arg(greyColour);
    const QString bigTitle = QStringLiteral("font-size: 16px; font-weight: 460; color: %1;").arg(greyColour);
    m_optionsWidget = container(frame, "optionsWidget");
    auto *optionsLayout = layoutOf<QVBoxLayout>(m_optionsWidget, "verticalLayout_6", 32);
    QWidget *choiceRow = container(m_optionsWidget, "widget");
    auto *choiceLayout = layoutOf<QHBoxLayout>(choiceRow, "horizontalLayout", 6);
    // Builds one titled drop-down and appends it to the row, so Format stands left of Quality by
    // the order of the calls. The combo name is more than a label: kDropdownStyle selects by it.
    const auto choice = [&](const char *name, const char *layoutName, const char *labelName, const QString &title,
                            const char *comboName) {
        QWidget *block = container(choiceRow, name);
        auto *blockLayout = layoutOf<QVBoxLayout>(block, layoutName, 4);
        QLabel *blockTitle = label(block, labelName, title, smallTitle);
        blockTitle->setFixedHeight(22);
        blockLayout->addWidget(blockTitle);
        auto *combo = new StdIconDropdown(block);
        combo->setObjectName(QString::fromLatin1(comboName));
        combo->setFixedSize(180, 28);
        combo->setMaxVisibleItems(32);
        blockLayout->addWidget(combo);
        choiceLayout->addWidget(block);
        return combo;
    };
    m_formatCombo = choice("widget_format", "verticalLayout", "label_2", tr("Format"), "parseFormatCombo");
    m_qualityCombo = choice("widget_quality", "verticalLayout1", "label_3", tr("Quality"), "parseQualityCombo");
    choiceLayout->addStretch(1);
    optionsLayout->addWidget(choiceRow);

    // Holds caption and list together, so the constructor can hide the subtitle choice with one
    // call.
    m_subtitleBlock = container(m_optionsWidget, "widget_9");
    m_subtitleBlock->setMinimumHeight(60);
    auto *subtitleLayout = layoutOf<QVBoxLayout>(m_subtitleBlock, "verticalLayout_5", 8);
    m_subtitlesLabel = label(m_subtitleBlock, "parseSubtitlesCheckLabel", tr("Subtitles/Lyrics"), bigTitle);
    m_subtitlesLabel->setFixedHeight(24);
    subtitleLayout->addWidget(m_subtitlesLabel);
    m_langCombo = new StdIconDropdown(m_subtitleBlock);
    m_langCombo->setObjectName(QStringLiteral("parseSubtitlesLangCombo"));
    m_langCombo->setFixedHeight(28);
    m_langCombo->setMaximumWidth(180);
    m_langCombo->setMaxVisibleItems(8);
    subtitleLayout->addWidget(m_langCombo);
    optionsLayout->addWidget(m_subtitleBlock);
    column->addWidget(m_optionsWidget);
    column->addSpacing(32);

    // 9. The save folder.
    QWidget *locationBlock = container(frame, "widget_4");
    auto *locationLayout = layoutOf<QVBoxLayout>(locationBlock, "verticalLayout_7", 12);
    m_locationTitle = label(locationBlock, "label_4", tr("File Location"), bigTitle);
    m_locationTitle->setFixedHeight(22);
    locationLayout->addWidget(m_locationTitle);
    QWidget *locationRow = container(locationBlock, "widget_8");
    locationRow->setFixedHeight(22);
    auto *locationRowLayout = layoutOf<QHBoxLayout>(locationRow, "horizontalLayout_8", 29);
    m_locationEdit = label(locationRow, "parseLocationEdit", QString(),
                           QStringLiteral("font-size: 14px; font-weight: 400; color: #9C9C9C;"));
    // The fixed width keeps the Change button in the same place however long the path is.
    m_locationEdit->setFixedWidth(430);
    locationRowLayout->addWidget(m_locationEdit);
    m_locationBtn = new QPushButton(tr("Change"), locationRow);
    m_locationBtn->setObjectName(QStringLiteral("parseLocationBtn"));
    m_locationBtn->setCursor(Qt::PointingHandCursor);
    locationRowLayout->addWidget(m_locationBtn);
    locationRowLayout->addStretch(1);
    locationLayout->addWidget(locationRow);
    column->addWidget(locationBlock);
    column->addStretch(1);

    // 11. The automatic pop-up and Download.
    QWidget *bottomRow = container(frame, "widget_5");
    auto *bottomLayout = layoutOf<QHBoxLayout>(bottomRow, "horizontalLayout_3", 6);
    QWidget *autoBlock = container(bottomRow, "widget_12");
    auto *autoLayout = layoutOf<QHBoxLayout>(autoBlock, "horizontalLayout_9", 10);
    m_autoCheck = new StdCheckIconButton(autoBlock);
    m_autoCheck->setObjectName(QStringLiteral("parseAutoCheck"));
    m_autoCheck->setCheckable(true);
    m_autoCheck->setFixedSize(16, 16);
    autoLayout->addWidget(m_autoCheck);
    m_autoCheckLabel = label(autoBlock, "parseAutoCheckLabel", tr("Auto-detect URL on clipboard  "),
                             QStringLiteral("font-size: 14px; font-weight: 400; color: %1;").arg(greyColour));
    m_autoCheckLabel->setWordWrap(false);
    autoLayout->addWidget(m_autoCheckLabel);
    bottomLayout->addWidget(autoBlock);
    bottomLayout->addStretch(1);
    m_downloadBtn = new QPushButton(tr("Download"), bottomRow);
    m_downloadBtn->setObjectName(QStringLiteral("parseDownloadBtn"));
    m_downloadBtn->setMinimumSize(268, 46);
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    bottomLayout->addWidget(m_downloadBtn);
    column->addWidget(bottomRow);
    column->addSpacing(24);

    // Outside the layout.
    m_closeBtn = new QPushButton(frame);
    // The button stands outside the column, and resizeEvent() places it near the right edge.
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(24, 24);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("image: url(:/image/paste_url/close.png);\nborder: 0;"));
}

// Supplies the two formats in the structure that setFormat() expects. The names "MP3" and "MP4"
// are not translated because they are also compared with the format stored in Config. MP3 comes
// first and is thus the choice when no stored name matches.
QJsonArray PasteUrlDialog::formatList(const QString &bestName)
{
    const QJsonObject mp3{{QStringLiteral("name"), QStringLiteral("MP3")},
                          {QStringLiteral("type"), QStringLiteral("audio")},
                          {QStringLiteral("quality"), qualityList({{QStringLiteral("320k"), "320"},
                                                                   {QStringLiteral("192k"), "192"},
                                                                   {QStringLiteral("128k"), "128"}})}};
    // The best entry carries 8640, twice the 4320 of 8K, so it is larger than any resolution in
    // the list. Its name is passed in because it is the one translated text here.
    const QJsonObject mp4{{QStringLiteral("name"), QStringLiteral("MP4")},
                          {QStringLiteral("type"), QStringLiteral("video")},
                          {QStringLiteral("quality"), qualityList({{bestName, "8640"},
                                                                   {QStringLiteral("8K"), "4320"},
                                                                   {QStringLiteral("4K"), "2160"},
                                                                   {QStringLiteral("2K"), "1440"},
                                                                   {QStringLiteral("1080p (HD)"), "1080"},
                                                                   {QStringLiteral("720p (HD)"), "720"},
                                                                   {QStringLiteral("480p"), "480"},
                                                                   {QStringLiteral("360p"), "360"},
                                                                   {QStringLiteral("240p"), "240"}})}};
    return QJsonArray{mp3, mp4};
}

// ---- the opener's calls -------------------------------------------------------

void PasteUrlDialog::setUrls(const QString &text)
{
    // Replacing the text triggers onUrlTextEditChanged, so links set by the opener are checked
    // just like typed ones.
    m_urlEdit->setPlainText(text);
}

QString PasteUrlDialog::urls() const
{
    return m_urlEdit->toPlainText();
}

void PasteUrlDialog::setAnimationStartPos(const QPoint &pos)
{
    // Remembered until Download, which passes the point on with the playlists.
    m_animationStartPos = pos;
}

// ---- the choices --------------------------------------------------------------

void PasteUrlDialog::connectQualityHandler()
{
    // The stored handle lets onFormatIndexChange detach this slot while refilling the list; one
    // call here must follow each disconnect.
    m_qualityConnection = connect(m_qualityCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                  &PasteUrlDialog::onQualityIndexChange);
}

// m_formats is assigned before the combo is filled, since the first addItem() already makes row 0
// current and runs onFormatIndexChange, which reads from it.
void PasteUrlDialog::setFormat(QJsonArray formats)
{
    m_formats = formats;
    m_formatCombo->clear();
    const QString stored = Config::Instance()->getPasteUrlFormat();
    // Stays 0 when the stored name is not in the list. With "MP4" stored, row 0 is current during
    // filling and the final call moves to row 1, which runs the slot again for that format.
    int index = 0;
    for (int i = 0; i < m_formats.size(); ++i) {
        const QString name = m_formats.at(i).toObject().value(QStringLiteral("name")).toString();
        m_formatCombo->addItem(name);
        if (name == stored)
            index = i;
    }
    m_formatCombo->setCurrentIndex(index);
}

// Takes over the format, saves its name when the user chose it, and refills the quality list. A
// stored quality is matched by value, so it is found again in whichever list contains it.
void PasteUrlDialog::onFormatIndexChange(int nIndex)
{
    // Clearing a filled format list reports -1; the quality list is then emptied as well, without
    // its slot noticing.
    if (nIndex < 0 || nIndex >= m_formats.size()) {
        disconnect(m_qualityConnection);
        m_qualityCombo->clear();
        connectQualityHandler();
        return;
    }
    const QJsonObject format = m_formats.at(nIndex).toObject();
    Config *config = Config::Instance();
    const QString name = format.value(QStringLiteral("name")).toString();
    // The comparison avoids rewriting an unchanged format.
    if (m_bReady && name != config->getPasteUrlFormat())
        config->setPasteUrlFormat(name);

    m_qualities = format.value(QStringLiteral("quality")).toArray();
    const QString type = format.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("video"))
        m_fileType = 1;
    else if (type == QLatin1String("audio"))
        m_fileType = 2;

    // clear() and the first addItem() change the current row; with the slot attached, those moves
    // would be taken for choices and saved.
    disconnect(m_qualityConnection);
    m_qualityCombo->clear();
    // A stored value that is no number counts as none.
    const int stored = config->getPasteUrlQuality().toInt();
    // Two rules share the loop: an entry equal to the stored value wins wherever it stands, and
    // the first entry up to 8640 serves as fallback. The fallback may be set first and replaced
    // later by the match.
    m_defaultQualityIndex = -1;
    bool matched = false;
    for (int k = 0; k < m_qualities.size(); ++k) {
        const QJsonObject quality = m_qualities.at(k).toObject();
        const int value = quality.value(QStringLiteral("value")).toString().toInt();
        // With 1080 stored, the MP4 list first falls back to row 0 (8640) and then settles on row
        // 4. The MP3 list has no 1080, so row 0 (320) remains.
        if (value == stored) {
            m_defaultQualityIndex = m_qualityIndex = k;
            m_quality = value;
            matched = true;
        } else if (!matched && value <= 8640 && m_defaultQualityIndex == -1) {
            m_defaultQualityIndex = m_qualityIndex = k;
            m_quality = value;
        }
        m_qualityCombo->addItem(quality.value(QStringLiteral("name")).toString());
    }
    connectQualityHandler();
    // Row 0 is current already after filling, so a fallback to it emits nothing and the stored
    // quality survives. Going from MP4 at 1080 to MP3 shows 320k but leaves 1080 in Config, and
    // going back to MP4 finds 1080 again.
    m_qualityCombo->setCurrentIndex(m_defaultQualityIndex);
}

// Accepts a quality row, or returns the list to the last accepted row when the index lies outside
// m_qualities.
void PasteUrlDialog::onQualityIndexChange(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_qualities.size()) {
        m_qualityCombo->setCurrentIndex(m_qualityIndex);
        return;
    }
    m_qualityIndex = nIndex;
    const QString value = m_qualities.at(nIndex).toObject().value(QStringLiteral("value")).toString();
    m_quality = value.toInt();
    // Saved as the text from the list, while m_quality holds the number for the requests.
    if (m_bReady)
        Config::Instance()->setPasteUrlQuality(value);
}

// The row is used directly as an index into LanguageCode, hence the check on both ends: an
// unselected list reports -1.
void PasteUrlDialog::onSubtitlesLangIndexChange(int nIndex)
{
    if (m_bReady && nIndex >= 0 && nIndex < kLanguageCodeRows)
        Config::Instance()->setPasteUrlLang(LanguageCode[nIndex][LanguageCodeCode]);
}

// Runs on each change of the link box and decides whether Download can be pressed.
void PasteUrlDialog::onUrlTextEditChanged()
{
    const QString text = m_urlEdit->toPlainText();
    bool anyLink = false;
    if (!text.isEmpty()) {
        QString firstList;
        // One usable link is enough, whether it comes back in the returned list or through
        // firstList. Unusable text beside it raises no notice.
        anyLink = !format_urls_text(text, &firstList).isEmpty() || !firstList.isEmpty();
    }
    m_downloadBtn->setEnabled(anyLink);
    if (anyLink || text.isEmpty()) {
        // An empty box is no mistake, so it shows no notice, although Download is disabled then
        // too.
        m_noticeLabel->setText(QString());
    } else {
        m_noticeLabel->setText(tr("No valid URL"));
        m_noticeLabel->setStyleSheet(QString::fromLatin1(kNoticeStyle));
    }
}

void PasteUrlDialog::setLocationDir(QString dir)
{
    m_locationEdit->setText(format_middle_elide_text(dir, m_locationEdit->font(), 240));
    m_locationEdit->repaint();
}

void PasteUrlDialog::onLocationBtnClicked()
{
    QString folder = FolderChooser::getExistingDirectory(this, tr("Select Save Location"), m_locationDir);
    // A cancelled chooser returns an empty path and changes nothing.
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Passed on with its trailing "/", in the form that m_locationDir keeps.
    StoragePath::Instance()->useLocationAndGetId(folder);
    m_locationDir = folder;
    setLocationDir(m_locationDir);
}

void PasteUrlDialog::onParseAutoCheckToggled(bool flag)
{
    // Config stores the opposite of the check box, so a ticked box is saved as false. The
    // constructor inverts it back when it reads the setting.
    Config::Instance()->setPasteUrlNoAutoClipboard(!flag);
}

void PasteUrlDialog::onParseSubtitlesCheckToggled(bool flag)
{
    Config::Instance()->setPasteUrlNoSubtitles(!flag);
}

void PasteUrlDialog::onClose()
{
    reject();
}

// A press on the caption acts like one on the box, and the toggle is saved through
// onParseAutoCheckToggled. The event itself still goes to the base class.
bool PasteUrlDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_autoCheckLabel && event->type() == QEvent::MouseButtonPress)
        m_autoCheck->toggle();
    return BaseDialog::eventFilter(watched, event);
}

// Keeps the close button 75 pixels from the right edge to its left side: at a width of 660 it
// stands at x = 585. m_closeBtn is used unchecked, so it must exist before the first resize event.
void PasteUrlDialog::resizeEvent(QResizeEvent *event)
{
    m_closeBtn->move(width() - 75, 15);
    BaseDialog::resizeEvent(event);
}

// ---- options of other openers ---------------------------------------------------

void PasteUrlDialog::setName(QString name)
{
    m_name = name;
    init();
}

// Runs when setName() is called and not during construction, so buildForm()'s size applies until
// then. The name must be exactly "instagram" to hide the options.
void PasteUrlDialog::init()
{
    const bool instagram = m_name == QLatin1String("instagram");
    m_optionsWidget->setVisible(!instagram);
    setGeometry(x(), y(), width(), instagram ? 347 : 540);
}

void PasteUrlDialog::setTitle(QString title)
{
    setCaptionText(title);
    m_tipsLabel->setText(title);
}

// The text is ignored; the address is kept for onNoticeLinkClicked.
void PasteUrlDialog::setNotice(QString, QString url)
{
    m_noticeUrl = url;
}

void PasteUrlDialog::setExamples(QString text)
{
    m_urlEdit->setPlaceholderText(text);
}

// Acts on the "File Location" title; the path and its button stay.
void PasteUrlDialog::setHideAdvancedSetting(bool hide)
{
    m_locationTitle->setVisible(!hide);
}

void PasteUrlDialog::setHideSubtitle(bool hide)
{
    m_subtitlesLabel->setVisible(!hide);
}

// Makes onNoticeLinkClicked open the adult page instead of the stored address.
void PasteUrlDialog::setIsPorn(bool porn)
{
    m_bPorn = porn;
}

void PasteUrlDialog::setTips(QString) {}
void PasteUrlDialog::setHasSubtitle(bool) {}
void PasteUrlDialog::setHasThumbnails(bool) {}
void PasteUrlDialog::setIsNeedCheckUrl(bool) {}
void PasteUrlDialog::setCheckUrls(QJsonArray) {}
void PasteUrlDialog::useLatestSetting() {}

// ---- Download -----------------------------------------------------------------

void PasteUrlDialog::parseUrls(QString text, QStringList &singles, QStringList &playlists)
{
    // Collects the links that could mean one video or a whole list. They fit neither result yet,
    // so the user is asked about them once, for all together.
    QStringList clips;
    singles = format_urls_text(text, playlists, clips);
    if (clips.isEmpty())
        return;

    // Over the window this dialog was opened over: this one goes now.
    PlaylistBox question(parentWidget() ? parentWidget()->window() : nullptr);
    // Done before counting, so that one clip pasted twice still counts as one and its address is
    // given to the question. Several different clips give an empty address.
    clips.removeDuplicates();
    question.setUrl(clips.size() == 1 ? clips.first() : QString());
    // This dialog's part is over; the question decides for all the clips.
    accept();
    // The dialog has been accepted by now, but the caller goes on using its members after the
    // answer, so the object must outlive the question.
    if (ModalAnswer::exec(&question) == QDialog::Accepted) {
        for (const QString &clip : qAsConst(clips))
            playlists << clip + whole_list_marker();
    } else {
        // A refusal or a closed box keeps the clips as single links, so none of them is lost.
        singles << clips;
    }
}

void PasteUrlDialog::onDownloadClicked()
{
    // The checks that can still leave the dialog open come first. From parseUrls on the dialog may
    // already be accepted, so folder and disk are settled before that call.
    qDebug() << "Download ";

    // The save folder.
    QString folder = StoragePath::defaultStoragePath();
    // An empty or default location uses the default path as it is; a different folder is created
    // if needed and brought into request form.
    if (!m_locationDir.isEmpty() && m_locationDir != folder) {
        // A folder that cannot be made is still handed over: the download
        // engine reports the failed write on the task.
        if (!mkpath_dir(m_locationDir))
            qWarning().noquote() << "[PasteUrlDialog] cannot create the save folder" << m_locationDir;
        folder = requestFolder(m_locationDir);
    }

    // simplified() turns line breaks and repeated blanks into single spaces, so the links reach
    // parseUrls on one line, separated by spaces. A box with nothing but blanks counts as empty.
    const QString text = m_urlEdit->toPlainText().simplified();
    if (text.isEmpty())
        return;

    // When this returns true, the opener is told to show the settings page and the dialog ends as
    // rejected, with nothing recorded.
    if (ask_change_folder_when_disk_full(folder, this)) {
        emit sShowSettingPage();
        reject();
        return;
    }

    QStringList singles;
    QStringList playlists;
    parseUrls(text, singles, playlists);
    // When the question was asked, one of the lists has entries whatever the answer, so this
    // return is reached only with the dialog still open.
    if (singles.isEmpty() && playlists.isEmpty())
        return;

    // Done before repeats are removed below, so that a short link and the watch address it
    // converts to fold into one download.
    for (QString &link : singles)
        link = youtube_short_link_to_watch_url(link);

    QString extension;
    FILE_TYPE kind = FILE_TYPE(0);
    int parseType = 0;
    // m_fileType is 1 for video and 2 for audio, as set by onFormatIndexChange; the parse type
    // comes from the library's own constants and must not be taken from that number.
    if (m_fileType == 2) {
        extension = QStringLiteral("mp3");
        kind = FILE_DOWNLOADING_MUSIC;
        parseType = Quarrioutil::Music;
    } else if (m_fileType == 1) {
        extension = QStringLiteral("mp4");
        kind = FILE_DOWNLOADING_VIDEO;
        parseType = Quarrioutil::Video;
    }
    qDebug("[Download] %d %d", m_quality, 0);

    Config *config = Config::Instance();
    // Config holds the current choice: the constructor saves a first value and the language slot
    // saves later ones.
    QString language = config->getPasteUrlLang();
    QString subtitleFormat;
    if (language != QLatin1String("none")) {
        // Audio asks for lrc lyrics and video for vtt subtitles. The word "none" leaves both
        // language and format empty instead.
        if (m_fileType == 2)
            subtitleFormat = QStringLiteral("lrc");
        else if (m_fileType == 1)
            subtitleFormat = QStringLiteral("vtt");
        qDebug() << "Download format";
        qDebug().noquote() << "Download lang:" << language << " format: " << subtitleFormat;
    } else {
        language.clear();
    }

    const QString formatName = config->getPasteUrlFormat();
    // The second argument is true for the first playlist alone, however many were pasted.
    for (int i = 0; i < playlists.size(); ++i)
        PlaylistLoadMananger::instance()->insertPlaylist(playlists.at(i), i == 0, m_animationStartPos,
                                                          LibraryItemPtr(), m_quality, formatName);

    // Repeats can come from the pasted text, from the conversion above or from clips added by
    // parseUrls.
    singles.removeDuplicates();
    // With nothing but playlists the work is done here, and no ball is shown.
    if (singles.isEmpty()) {
        accept();
        return;
    }

    DataManage *model = DataManage::Instance(nullptr);
    Quarrioutil *wrapper = Quarrioutil::Instance();
    for (const QString &link : qAsConst(singles)) {
        if (link.isEmpty())
            continue;
        // The record comes before the request, which needs its fileId. The fifth argument, where
        // ParseWindow passes its hide-thumbnails choice, is fixed at 0.
        const LibraryItemPtr item =
            model->insertLibraryWithSnapshot(QString(), QString(), m_quality, 0, 0, link, 0, QString(), QString(),
                                             link, extension, folder, kind, 1, QString(), false, QString());
        emit model->sInsertLibraryItem(item);
        // The request is tied to its record by the id in text form, so a link without a record is
        // not sent.
        if (item && wrapper)
            wrapper->ParseUrl(parseType, link, m_quality, subtitleFormat, language, folder, false,
                              QString::number(item->fileId));
    }

    // Shown once for the whole batch; the ball belongs to the main window and so survives the
    // closing of this dialog.
    PasteLinkParts::flyDownloadBall();
    accept();
    qDebug() << "Parse Window end";
}

// Opens the page in question and then closes the dialog, which QDialog reports as a rejection;
// pasted links are not downloaded.
void PasteUrlDialog::onNoticeLinkClicked()
{
    DataManage *model = DataManage::Instance(nullptr);
    if (m_bPorn)
        model->browseAdultPage();
    else
        model->browseUrl(m_noticeUrl);
    close();
}
