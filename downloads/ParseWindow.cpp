/*
 * Builds a paste-link form in code and turns the pasted text into library records and parse
 * requests. The constructor creates the widgets, connects them and applies the long layout; the
 * opener then configures the form through the setters, of which setFormat drives the rest: it
 * fills the format list, whose change slot fills the quality list and sets m_mediaKind and
 * m_quality. Download reads those two members, the link box and m_locationDir, so the choices must
 * be in place before it is pressed. It either hands the first link back through sSearchUrl or
 * queues the links itself, and closes the dialog in both cases.
 */
#include "downloads/ParseWindow.h"

#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "downloads/PasteLinkParts.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdCheckIconButton.h"
#include "widgets/StdIconDropdown.h"
#include "widgets/StdLabel.h"
#include "widgets/StdMessageBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

using PasteLinkParts::container;
using PasteLinkParts::label;
using PasteLinkParts::layoutOf;

namespace {

// Delay before the style sheet is set a second time. A timer callback needs the event loop, so it
// runs after the constructor has returned.
const int kStyleRefreshMs = 10;
// Window heights that init() switches between; the short one goes with hidden options and save
// folder.
const int kLongHeight = 540;
const int kShortHeight = 347;
// The largest quality value a picture is preselected with.
const int kLargestPhotoQuality = 65535;

// These numbers differ from ParseType: video is 1 here and 2 there, audio is 2 here and 1 there,
// photo is 3 against 4. onDownloadClicked therefore maps one to the other in a switch; a cast
// would request the wrong media.
enum MediaKind { NoKind = 0, VideoKind = 1, AudioKind = 2, PhotoKind = 3 };
// The download library's parse types.
enum ParseType { NoParse = 0, MusicParse = 1, VideoParse = 2, PhotoParse = 4 };

// A quality's "value": a number, usually written as text.
int numberOf(const QJsonValue &value)
{
    // Going through QVariant accepts both spellings: "320" and 320 give 320. QJsonValue::toInt()
    // would give 0 for the text form. A missing value or text that is no number gives 0.
    return value.toVariant().toInt();
}

// Bare declarations without a selector, meant for setStyleSheet on a single widget.
const char kSmallGrey[] = "font-size: 16px; color: #9C9C9C;";
const char kBlackText[] = "font-size: 14px; color: #000000;";
const char kCheckStyle[] = "QPushButton { border: none; background: transparent; }";

} // namespace

// buildForm() has to come first among the steps that touch the form, because the rest of the
// constructor and the setters use the widget pointers without a null check.
ParseWindow::ParseWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    // 1.
    setWindowFlags(windowFlags() | Qt::WindowFlags(9));
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    // 2.
    buildForm();
    // Runs after buildForm(), which gives baseMainFrame its 528 by 544 size.
    useFrameSize();
    setCaptionText(QCoreApplication::translate("parseWindow", "Parse URL"));
    setBorderRadius(16);
    // The object name in the selector keeps the picture on this one frame. QLabel and QTextEdit
    // derive from QFrame, so a plain QFrame rule would reach them as well.
    baseMainFrame->setStyleSheet(
        QStringLiteral("QFrame#baseMainFrame{background-image: url(:/image/parse_window_bg.png);}"));
    // No layout manages the close button, so it needs a position of its own.
    m_closeBtn->move(22, 20);

    // 3.
    m_noticeLink->hide();
    // The arrow label stays visible while the link is hidden, so its ">" from buildForm() is
    // replaced by a space until setNotice() supplies a text.
    m_noticeArrow->setText(QStringLiteral(" "));
    m_thumbnailsRow->hide();

    // 4.
    m_locationDir = StoragePath::Instance()->locationDir();
    // The label receives a shortened path. The full one stays in m_locationDir, which the folder
    // chooser and Download use.
    setLocationDir(m_locationDir);

    // 5.
    connect(m_downloadBtn, &QPushButton::clicked, this, &ParseWindow::onDownloadClicked);
    connect(m_noticeLink, &StdLabel::sClicked, this, &ParseWindow::onNoticeLinkClicked);
    connect(m_formatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ParseWindow::onFormatIndexChange);
    // Goes through the helper so that the connection handle is stored; onFormatIndexChange needs
    // it to silence the quality list.
    connectQualityHandler();
    connect(m_locationBtn, &QPushButton::clicked, this, &ParseWindow::onLocationBtnClicked);
    connect(m_urlEdit, &QTextEdit::textChanged, this, &ParseWindow::onUrlTextEditChanged);
    connect(m_closeBtn, &QPushButton::clicked, this, &ParseWindow::onClose);

    // 6.
    m_thumbnailsLabel->installEventFilter(this);
    // A QLabel has no clicked signal, so eventFilter() turns a press on the caption into a toggle
    // of its box.
    m_subtitlesLabel->installEventFilter(this);

    // 7.
    init();
    // Sets the sheet to its own text: no rule changes, but Qt is asked to apply the styling once
    // more after the event loop has started.
    startOwnedSingleShot(this, QStringLiteral("styleTimer"), kStyleRefreshMs,
                         [this]() { setStyleSheet(styleSheet()); });
}

// Creates the form from top to bottom; the order of addWidget calls is the order on screen.
// Widgets are owned by their Qt parents, so the raw member pointers need no delete. Object names
// matter, because style rules such as "#parseDownloadBtn" select by them.
void ParseWindow::buildForm()
{
    QFrame *frame = baseMainFrame;
    frame->resize(528, 544);
    auto *column = layoutOf<QVBoxLayout>(frame, "verticalLayout_3", 6, QMargins(40, 36, 40, 29));

    // The title.
    QWidget *heading = container(frame, "widget_6");
    heading->setMinimumHeight(44);
    auto *headingLayout = layoutOf<QVBoxLayout>(heading, "verticalLayout_2", 0);
    m_tipsLabel = label(heading, "parseTipsLabel", QCoreApplication::translate("parseWindow", "Downloader"),
                        QStringLiteral("font-size: 24px; font-family: \"Open Sans Semibold\"; font-weight: 600; "
                                       "color: #000000;"));
    m_tipsLabel->setAlignment(Qt::AlignCenter);
    m_tipsLabel->setWordWrap(true);
    headingLayout->addWidget(m_tipsLabel);
    column->addWidget(heading);

    // The link box.
    m_urlEdit = new QTextEdit(frame);
    m_urlEdit->setObjectName(QStringLiteral("parseUrlTextEdit"));
    // Formatted text from a web page is pasted as plain text, so what the user sees is what
    // toPlainText() later returns for the link search.
    m_urlEdit->setAcceptRichText(false);
    m_urlEdit->setFixedHeight(110);
    m_urlEdit->setMaximumWidth(446);
    m_urlEdit->setPlaceholderText(QCoreApplication::translate("parseWindow", "Paste video URL here."));
    m_urlEdit->setStyleSheet(QStringLiteral("QTextEdit#parseUrlTextEdit { border: 1px solid #C5C5C5; "
                                            "border-radius: 6px; background: white; color: #8B8B8B; "
                                            "font-size: 14px; }"));
    column->addWidget(m_urlEdit);

    // The notice line.
    QWidget *noticeRow = container(frame, "widget_7");
    auto *noticeLayout = layoutOf<QHBoxLayout>(noticeRow, "horizontalLayout_4", 6, QMargins(9, 0, 12, 8));
    m_noticeLink = new StdLabel(noticeRow);
    m_noticeLink->setObjectName(QStringLiteral("parseNoticeLink"));
    m_noticeLink->setStyleSheet(QStringLiteral("font-size: 14px; font-family: \"Open Sans\"; "
                                               "text-decoration: underline; color: #000000;"));
    noticeLayout->addWidget(m_noticeLink);
    m_noticeArrow = new StdLabel(noticeRow);
    m_noticeArrow->setObjectName(QStringLiteral("parseNoticeLink_2"));
    m_noticeArrow->setText(QStringLiteral(">"));
    m_noticeArrow->setStyleSheet(QStringLiteral("font-size: 14px; color: #000000;"));
    noticeLayout->addWidget(m_noticeArrow);
    noticeLayout->addStretch(1);
    column->addWidget(noticeRow);

    // Format, quality and the advanced settings.
    m_optionsWidget = container(frame, "optionsWidget");
    auto *optionsLayout = layoutOf<QHBoxLayout>(m_optionsWidget, "horizontalLayout", 30);
    QWidget *choices = container(m_optionsWidget, "widget");
    choices->setMaximumSize(160, 130);
    auto *choicesLayout = layoutOf<QVBoxLayout>(choices, "verticalLayout", 6);
    // Appends a heading and its drop-down to the choices column, so the order of the two calls
    // below puts Format above Quality.
    const auto dropdown = [&](const char *labelName, const QString &title, const char *name) {
        QLabel *heading = label(choices, labelName, title, QLatin1String(kSmallGrey));
        heading->setMaximumHeight(20);
        choicesLayout->addWidget(heading);
        auto *combo = new StdIconDropdown(choices);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setFixedHeight(28);
        combo->setMaxVisibleItems(32);
        choicesLayout->addWidget(combo);
        return combo;
    };
    m_formatCombo = dropdown("label_2", QCoreApplication::translate("parseWindow", "Format"), "parseFormatCombo");
    m_qualityCombo = dropdown("label_3", QCoreApplication::translate("parseWindow", "Quality"), "parseQualityCombo");
    optionsLayout->addWidget(choices);

    QWidget *advanced = container(m_optionsWidget, "widget_2");
    advanced->setMaximumWidth(260);
    auto *advancedLayout = layoutOf<QVBoxLayout>(advanced, "verticalLayout_4", 6);
    m_advancedLabel = label(advanced, "label_4", QCoreApplication::translate("parseWindow", "Advanced Setting"),
                            QLatin1String(kSmallGrey));
    m_advancedLabel->setMaximumHeight(20);
    advancedLayout->addWidget(m_advancedLabel);
    // Builds one check box with its caption. The box is returned through the last pointer and the
    // pair holds row and caption, because the callers go on to size the row and keep the caption
    // for eventFilter().
    const auto checkRow = [&](const char *rowName, const char *layoutName, const char *checkName,
                              const char *labelName, const QString &text, StdCheckIconButton **check) {
        QWidget *row = container(advanced, rowName);
        auto *rowLayout = layoutOf<QHBoxLayout>(row, layoutName, 6);
        *check = new StdCheckIconButton(row);
        (*check)->setObjectName(QString::fromLatin1(checkName));
        (*check)->setCheckable(true);
        (*check)->setFixedSize(18, 18);
        (*check)->setCursor(Qt::PointingHandCursor);
        (*check)->setStyleSheet(QLatin1String(kCheckStyle));
        // Top alignment keeps the 18-pixel box beside the first line when the caption wraps onto
        // several lines.
        rowLayout->addWidget(*check, 0, Qt::AlignTop);
        QLabel *text_ = label(row, labelName, text, QLatin1String(kBlackText));
        rowLayout->addWidget(text_);
        advancedLayout->addWidget(row);
        return std::make_pair(row, text_);
    };
    const auto subtitles = checkRow("widget_9", "horizontalLayout_2", "parseSubtitlesCheck",
                                    "parseSubtitlesCheckLabel",
                                    QCoreApplication::translate("parseWindow", "Download subtitles if available"),
                                    &m_subtitlesCheck);
    subtitles.first->setFixedHeight(28);
    m_subtitlesLabel = subtitles.second;
    const auto thumbnails = checkRow("widget_10", "horizontalLayout_3", "parseHideThumbnails",
                                     "parseHideThumbnailsLabel",
                                     QCoreApplication::translate(
                                         "parseWindow", "Hide thumbnails of adult videos when search && downloading"),
                                     &m_thumbnailsCheck);
    m_thumbnailsRow = thumbnails.first;
    m_thumbnailsRow->setMaximumSize(256, 50);
    m_thumbnailsLabel = thumbnails.second;
    m_thumbnailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_thumbnailsLabel->setWordWrap(true);
    advancedLayout->addStretch(1);
    optionsLayout->addWidget(advanced);
    column->addWidget(m_optionsWidget);

    // The save folder.
    m_saveFolderWidget = container(frame, "saveFolderWidget");
    auto *folderLayout = layoutOf<QHBoxLayout>(m_saveFolderWidget, "horizontalLayout_5", 6);
    folderLayout->addWidget(label(m_saveFolderWidget, "label_6",
                                  QCoreApplication::translate("parseWindow", "File Location: "),
                                  QStringLiteral("font-size: 14px; color: #C5C5C5;")));
    m_locationEdit = label(m_saveFolderWidget, "parseLocationEdit", QString(),
                           QStringLiteral("font-size: 14px; color: #C5C5C5;"));
    // The stretch gives the path the spare width and so pushes the Change button to the right
    // edge.
    folderLayout->addWidget(m_locationEdit, 1);
    m_locationBtn = new QPushButton(QCoreApplication::translate("parseWindow", "Change"), m_saveFolderWidget);
    m_locationBtn->setObjectName(QStringLiteral("parseLocationBtn"));
    m_locationBtn->setCursor(Qt::PointingHandCursor);
    m_locationBtn->setStyleSheet(QStringLiteral("border: none; color: #39C146; font-size: 14px;"));
    folderLayout->addWidget(m_locationBtn);
    column->addWidget(m_saveFolderWidget);
    column->addStretch(1);

    // Download.
    QWidget *buttonRow = container(frame, "widget_5");
    auto *buttonLayout = layoutOf<QHBoxLayout>(buttonRow, "horizontalLayout_6", 6, QMargins(0, 23, 0, 0));
    m_downloadBtn = new QPushButton(QCoreApplication::translate("parseWindow", "Download"), buttonRow);
    m_downloadBtn->setObjectName(QStringLiteral("parseDownloadBtn"));
    m_downloadBtn->setMinimumHeight(46);
    m_downloadBtn->setMaximumWidth(230);
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    m_downloadBtn->setStyleSheet(QStringLiteral("QPushButton#parseDownloadBtn { background: #39C146; "
                                                "border-radius: 8px; font-size: 20px; font-family: \"Open Sans "
                                                "Semibold\"; font-weight: 600; color: white; }"));
    buttonLayout->addWidget(m_downloadBtn);
    column->addWidget(buttonRow);

    // Outside the layout.
    m_closeBtn = new QPushButton(frame);
    // Created last, so it is stacked above the sibling widgets it may overlap.
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(18, 18);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("image: url(:/image/x.png);\nborder: 0;"));
}

// ---- setters ----------------------------------------------------------------------

void ParseWindow::setName(QString name)
{
    m_name = name;
    init();
}

// Applies the layout that m_name selects, keeping position and width. The comparison is
// case-sensitive: "instagram" gives height 347 without options and folder, while "Instagram" or
// the empty name of a new dialog gives 540 with both shown.
void ParseWindow::init()
{
    const bool instagram = m_name == QLatin1String("instagram");
    m_optionsWidget->setVisible(!instagram);
    m_saveFolderWidget->setVisible(!instagram);
    setGeometry(x(), y(), width(), instagram ? kShortHeight : kLongHeight);
}

void ParseWindow::setTitle(QString title)
{
    setCaptionText(title);
    m_tipsLabel->setText(title);
}

void ParseWindow::setTips(QString) {}

// Shows the link line and remembers the address for onNoticeLinkClicked. With an empty text the
// arrow is blanked, so no lone ">" is left standing.
void ParseWindow::setNotice(QString text, QString url)
{
    m_noticeUrl = url;
    m_noticeLink->setText(text);
    m_noticeLink->show();
    m_noticeArrow->setText(text.isEmpty() ? QStringLiteral(" ") : QStringLiteral(">"));
}

void ParseWindow::setExamples(QString text)
{
    m_urlEdit->setPlaceholderText(text);
}

// Acts on the heading alone; the check rows beneath it have setters of their own.
void ParseWindow::setHideAdvancedSetting(bool hide)
{
    m_advancedLabel->setVisible(!hide);
}

// Changes visibility and leaves the checked state as it was.
void ParseWindow::setHideSubtitle(bool hide)
{
    m_subtitlesCheck->setVisible(!hide);
    m_subtitlesLabel->setVisible(!hide);
}

void ParseWindow::setHasSubtitle(bool has)
{
    m_subtitlesCheck->setChecked(has);
}

void ParseWindow::setHasThumbnails(bool show)
{
    m_thumbnailsCheck->setVisible(show);
    m_thumbnailsLabel->setVisible(show);
}

// Stores the list before touching the combo box, because filling it already calls
// onFormatIndexChange, which looks the format up in m_formats. Clearing a filled combo reports
// index -1, and that empties the quality list.
void ParseWindow::setFormat(QJsonArray formats)
{
    m_formats = formats;
    m_formatCombo->clear();
    for (const QJsonValue &format : qAsConst(m_formats))
        m_formatCombo->addItem(format.toObject().value(QStringLiteral("name")).toString());
    // Adding the first item to an empty combo makes it current and emits index 0, so this call
    // normally finds 0 in place and emits nothing. With an empty list the index stays -1.
    m_formatCombo->setCurrentIndex(0);
}

// The switch for the filter in linksOf(). Turned on without strings from setCheckUrls(), it lets
// no link through, and Download answers that a valid URL is needed.
void ParseWindow::setIsNeedCheckUrl(bool need)
{
    m_checkUrls = need;
}

void ParseWindow::setCheckUrls(QJsonArray urls)
{
    m_checkStrings = urls;
}

// Decides where the notice link leads: the adult page instead of the address given to setNotice().
void ParseWindow::setIsPorn(bool porn)
{
    m_bPorn = porn;
}

// repaint() draws the new path at once instead of waiting for the next pass of the event loop.
void ParseWindow::setLocationDir(QString dir)
{
    m_locationEdit->setText(format_middle_elide_text(dir, m_locationEdit->font(), 240));
    m_locationEdit->repaint();
}

void ParseWindow::useLatestSetting() {}

void ParseWindow::setUrls(const QString &text)
{
    m_urlEdit->setPlainText(text);
}

// ---- the choices --------------------------------------------------------------------

void ParseWindow::connectQualityHandler()
{
    // Keeps the handle so that onFormatIndexChange can cut exactly this connection while it
    // refills the list. A disconnect must be followed by one call here: without it user choices
    // are ignored, and a second connection would run the slot twice.
    m_qualityConnection = connect(m_qualityCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                  &ParseWindow::onQualityIndexChange);
}

// Rebuilds the quality list for the chosen format and preselects a quality. The quality slot is
// disconnected meanwhile, since clear() and the first addItem() change the current index and would
// report choices the user did not make.
void ParseWindow::onFormatIndexChange(int nIndex)
{
    disconnect(m_qualityConnection);
    m_qualityCombo->clear();
    // Index -1 arrives when the format list is cleared. The quality list then stays empty, but its
    // slot must be connected again before leaving.
    if (nIndex < 0 || nIndex >= m_formats.size()) {
        connectQualityHandler();
        return;
    }
    const QJsonObject format = m_formats.at(nIndex).toObject();
    m_qualities = format.value(QStringLiteral("quality")).toArray();
    const QString type = format.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("video"))
        m_mediaKind = VideoKind;
    else if (type == QLatin1String("audio"))
        m_mediaKind = AudioKind;
    else if (type == QLatin1String("photo"))
        m_mediaKind = PhotoKind;

    // -1 means that no entry has qualified yet; the loop below settles on the first one that does.
    m_defaultQualityIndex = -1;
    for (int k = 0; k < m_qualities.size(); ++k) {
        const QJsonObject quality = m_qualities.at(k).toObject();
        m_qualityCombo->addItem(quality.value(QStringLiteral("name")).toString());
        // Once a default is found, the remaining entries are still added to the list but not
        // examined.
        if (m_defaultQualityIndex >= 0)
            continue;
        const int value = numberOf(quality.value(QStringLiteral("value")));
        // For video and audio the first entry qualifies whatever its value. For a photo list with
        // values 70000, 65535 and 1080 the first is over the limit, so index 1 and quality 65535
        // are chosen. Before a known type has been selected, a value of 0 or less is needed.
        const bool fits = m_mediaKind == VideoKind || m_mediaKind == AudioKind
                          || (m_mediaKind == PhotoKind && value <= kLargestPhotoQuality)
                          || (m_mediaKind == NoKind && value <= 0);
        if (fits) {
            // Index and value are set here directly, because the selection further down emits no
            // signal when the combo already stands on that row.
            m_defaultQualityIndex = k;
            m_quality = value;
        }
    }
    m_qualityIndex = m_defaultQualityIndex;
    connectQualityHandler();
    // With default 0 the combo is already there, as the first item became current on insertion. A
    // different row goes through onQualityIndexChange, which sets the same values again.
    m_qualityCombo->setCurrentIndex(m_defaultQualityIndex);
}

// Keeps m_qualityIndex and m_quality in step with the list. An index outside m_qualities is undone
// by going back to the last accepted row.
void ParseWindow::onQualityIndexChange(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_qualities.size()) {
        // When no entry qualified, both indexes are -1 and nothing is left to restore.
        if (m_qualityCombo->currentIndex() != m_qualityIndex)
            m_qualityCombo->setCurrentIndex(m_qualityIndex);
        return;
    }
    m_qualityIndex = nIndex;
    m_quality = numberOf(m_qualities.at(nIndex).toObject().value(QStringLiteral("value")));
}

void ParseWindow::onLocationBtnClicked()
{
    QString folder = FolderChooser::getExistingDirectory(
        this, QCoreApplication::translate("parseWindow", "Select Save Location"), m_locationDir);
    // An empty result means the chooser was cancelled; folder and label stay unchanged.
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The folder is registered with its trailing "/", the same spelling that m_locationDir keeps.
    StoragePath::Instance()->useLocationAndGetId(folder);
    m_locationDir = folder;
    setLocationDir(m_locationDir);
}

void ParseWindow::onUrlTextEditChanged()
{
    // The text is read when Download is pressed.
}

void ParseWindow::onNoticeLinkClicked()
{
    DataManage *model = DataManage::Instance(nullptr);
    if (m_bPorn)
        model->browseAdultPage();
    else
        model->browseUrl(m_noticeUrl);
    // QDialog treats close() as a rejection, so an opener that runs the dialog modally does not
    // see it as accepted.
    close();
}

void ParseWindow::onClose()
{
    reject();
}

// Toggles the box belonging to the pressed caption. The event is still passed to the base class,
// whose answer decides whether the caption receives it.
bool ParseWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_thumbnailsLabel)
            m_thumbnailsCheck->toggle();
        else if (watched == m_subtitlesLabel)
            m_subtitlesCheck->toggle();
    }
    return BaseDialog::eventFilter(watched, event);
}

// ---- Download -----------------------------------------------------------------------

QStringList ParseWindow::linksOf(const QString &text) const
{
    // Order and repeats are kept here; onDownloadClicked relies on the first entry and removes
    // repeats itself.
    QStringList links;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString link = line.trimmed();
        // Blank lines and text that is no URL are dropped silently, so one bad line does not stop
        // the good ones.
        if (link.isEmpty() || !is_url(link))
            continue;
        if (!m_checkUrls) {
            links << link;
            continue;
        }
        // A link is added once per matching string: with "tube" and "watch", a line containing
        // both appears twice in the result. An empty string is skipped because contains("") is
        // true for every text.
        for (const QJsonValue &check : m_checkStrings) {
            const QString part = check.toString();
            if (!part.isEmpty() && link.contains(part))
                links << link;
        }
    }
    return links;
}

// Shows a message with an OK button over this dialog. The box lives on the stack, so
// ModalAnswer::exec must be finished with it when it returns.
void ParseWindow::tell(const QString &message)
{
    StdMessageBox box(this);
    box.setMsgText(message);
    box.setDeleteBtnText(QCoreApplication::translate("parseWindow", "OK"));
    box.centerWindow(false);
    ModalAnswer::exec(&box);
}

// Works in steps that can each end the call. An empty box does nothing, and text without a usable
// link or with nothing new shows a message; in these cases the dialog stays open for correction. A
// playlist or Instagram link in front, or at least one new download, ends with accept().
void ParseWindow::onDownloadClicked()
{
    qDebug() << "Download ";

    // 1. The save folder.
    QString folder = m_locationDir;
    // Compared in the spelling of m_locationDir, before requestFolder() rewrites it. The default
    // folder is not created here.
    if (folder != StoragePath::defaultStoragePath()) {
        // A folder that cannot be made is still handed over: the download
        // engine reports the failed write on the task.
        if (!mkpath_dir(folder))
            qWarning().noquote() << "[ParseWindow] cannot create the save folder" << folder;
    }
    folder = PasteLinkParts::requestFolder(folder);

    // 2.-4.
    const QString text = m_urlEdit->toPlainText();
    if (text.isEmpty())
        return;
    const QStringList links = linksOf(text);
    if (links.isEmpty()) {
        tell(QCoreApplication::translate("parseWindow", "Please use a valid URL"));
        return;
    }

    // 5. A playlist or Instagram link first goes back to the opener.
    const QString &first = links.first();
    if (is_playlist_url(first) || is_instagram_url(first)) {
        // Emitted before accept(), so a directly connected opener handles the link while the
        // dialog is still open. The links after the first are not processed.
        emit sSearchUrl(first);
        accept();
        return;
    }

    // 6.
    QSet<QString> singles;
    // Playlist and Instagram links further down the text are left out. The set answers whether a
    // link is still to be taken; the order comes from iterating over the list later, since QSet
    // has none.
    for (const QString &link : links)
        if (!is_playlist_url(link) && !is_instagram_url(link))
            singles.insert(link);

    // 7.
    QString format;
    FILE_TYPE kind = FILE_TYPE(0);
    int parseType = NoParse;
    // Turns the chosen kind into the three forms needed below: an extension text for the record
    // and the duplicate check, a FILE_TYPE for the record and a ParseType for the request.
    switch (m_mediaKind) {
    case VideoKind:
        format = QStringLiteral("mp4");
        kind = FILE_DOWNLOADING_VIDEO;
        parseType = VideoParse;
        break;
    case AudioKind:
        format = QStringLiteral("mp3");
        kind = FILE_DOWNLOADING_MUSIC;
        parseType = MusicParse;
        break;
    case PhotoKind:
        format = QStringLiteral("photo");
        kind = FILE_DOWNLOADING_PHOTO;
        parseType = PhotoParse;
        break;
    // Without a recognised format type the text stays empty and both numbers stay 0.
    default:
        break;
    }

    // 8.
    Config *config = Config::Instance();
    QString language = config->getSettingSubtitleLanguage();
    QString subtitleFormat;
    // The stored word "none" means no subtitles, which the request expresses by leaving both
    // language and format empty.
    if (language == QLatin1String("none"))
        language.clear();
    else
        subtitleFormat = config->getSettingSubtitleFormat();

    // 9.
    const bool hideThumbnails = m_thumbnailsCheck->isChecked();
    qDebug("[Download] %d %d %d", m_quality, int(m_subtitlesCheck->isChecked()), int(hideThumbnails));

    // 10. Each link once, unless the same download runs already.
    DataManage *model = DataManage::Instance(nullptr);
    QStringList taken;
    for (const QString &link : links) {
        // remove() succeeds the first time a link is met and fails for repeats and for links that
        // never entered the set. Links A, B, A therefore give A and B, in that order.
        if (!singles.remove(link))
            continue;
        // Format and quality are part of the question, so a link being fetched as mp4 does not
        // block a request for it as mp3.
        if (!model->isDownloading(link, QString(), format, m_quality))
            taken << link;
    }

    // 11.
    if (taken.isEmpty()) {
        tell(QCoreApplication::translate("parseWindow", "Please do not download repeatedly"));
        return;
    }

    // 12.
    Quarrioutil *wrapper = Quarrioutil::Instance();
    for (const QString &link : qAsConst(taken)) {
        // The record is created first because the parse request carries its fileId. The link fills
        // two of the arguments, and the hide-thumbnails choice goes in as 1 or 0.
        const LibraryItemPtr item = model->insertLibraryWithSnapshot(
            QString(), QString(), m_quality, 0, hideThumbnails ? 1 : 0, link, 0, QString(), QString(), link, format,
            folder, kind, 1, QString(), false, QString());
        // Without a record there is no id to send, so no request is made for that link; the loop
        // goes on with the next one.
        if (item && wrapper)
            wrapper->ParseUrl(parseType, link, m_quality, subtitleFormat, language, folder, false,
                              QString::number(item->fileId));
    }

    // 13.
    PasteLinkParts::flyDownloadBall();
    // The ball started just before is a child of the main window, so it flies on after this dialog
    // has closed.
    accept();
    qDebug() << "Parse Window end";
}
