/*
 * Builds and runs one row of a list of downloaded files: picture, title, badges, file data and the
 * buttons that appear under the mouse. A view makes a row, or turns an existing one over to
 * another record with rebind(), and then fills it through the setters. Pictures are read from
 * files; those of links are first downloaded, and the answers come back through the library's
 * signals, which reach every row and are sorted out by callback id. What the user chooses leaves
 * the row mostly as signals carrying the file id, after a check of the file where the action needs
 * it.
 */
#include "downloads/DownloadedOperateWd.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/IPCClient.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/HarluneMenu.h"
#include "downloads/RowPopups.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainWindow.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/OutsideText.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {
// Rows are built often, and a style sheet on the row would make every one
// of its children go through the style-sheet machinery. So only the few
// widgets that need a sheet (rounded badges, hover images) carry one of
// their own; plain texts take a font and a colour.
void setText(QLabel *label, int pixelSize, int weight, const QColor &colour)
{
    // The label's own font and palette are copied and changed, so whatever is not named here stays
    // as it was.
    QFont font = label->font();
    font.setFamily(QStringLiteral("Open Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Weights of the form on Qt's scale.
constexpr int kRegular = QFont::Normal;
constexpr int kSemiBold = QFont::DemiBold;

// The rules of the row's widgets that need a style sheet (rounded badges,
// hover images). A sheet of a widget's own is parsed, and its images read,
// for every widget that carries it; set once on the list that holds the
// rows, it is parsed once and its images are read once for every row. The
// selectors are object names alone: a rule under a type name would be
// tried on every label or button of the rows.
// A side button takes these while its property says so; a button given a
// sheet of its own instead (refreshOperateBtn) takes that one alone.
const char *const kSharedImageProperty = "sharedImage";

// The three values go in with one arg() call, so a percent sign in one of them is not taken for a
// place marker. For "addBtn" the second rule reads #addBtn[sharedImage="true"]:hover with
// harlune_add_h.png as its image.
QString hoverButtonRules(const char *name, const QString &normal, const QString &hover)
{
    return QStringLiteral("#%1[sharedImage=\"true\"] { border: 0; image: url(:/image/download_list_widget/%2); }"
                          "#%1[sharedImage=\"true\"]:hover { image: url(:/image/download_list_widget/%3); }")
        .arg(QLatin1String(name), normal, hover);
}

// The format icon shows the picture its property names.
QString formatIconRules()
{
    // One rule per value of the property. The names have to match both the picture files and the
    // values that setFormat() chooses.
    QString rules;
    for (const char *icon : {"video", "audio", "image"})
        rules += QStringLiteral("#label_4[formatIcon=\"%1\"] { border-image: "
                                "url(:/image/download_list_widget/%1.png); }")
                     .arg(QLatin1String(icon));
    return rules;
}

// The hover pictures of the folder and More buttons depend on the brand, which is read when the
// sheet is built. A host that has its sheet already keeps the one it got.
QString rowStyleSheet()
{
    return hoverButtonRules("downloadedLocationBtn", QStringLiteral("open_folder_n.png"),
                            QStringLiteral("open_folder_h_%1.png").arg(brandKey()))
        + hoverButtonRules("downloadedMoreBtn", QStringLiteral("more_n.png"),
                           QStringLiteral("more_h_%1.png").arg(brandKey()))
        + hoverButtonRules("addBtn", QStringLiteral("harlune_add_n.png"), QStringLiteral("harlune_add_h.png"))
        + QStringLiteral("#downloadedPlayBtn { border: 0 }"
                         "#downloadedDuration { color: white; font-size: 12px; "
                         "font-family: Open Sans; background: rgba(0,0,0,0.5); border-bottom-right-radius: 4px; "
                         "padding: 0 2px; }"
                         "#downloadedQuality { color: white; font-size: 12px; "
                         "background: rgba(246,72,72,1); border-radius: 4px; padding: 0 8px; }"
                         "#downloadedSubtitle { color: white; font-size: 12px; "
                         "background: rgba(51,51,51,1); border-radius: 4px; }")
        + formatIconRules();
}

// Marks a host whose sheet already holds the row rules.
const char *const kRowStyleProperty = "downloadedRowStyle";
// The format icon's picture, by the name of its file (without ".png").
const char *const kFormatIconProperty = "formatIcon";

// The rows' rules on `host` (the viewport of the list that shows the row,
// which nothing else styles, or a row outside any list), once.
void applyRowStyle(QWidget *host)
{
    // Every row of a list comes through here, but only the first one pays for the parsing; the
    // others find the mark.
    if (host->property(kRowStyleProperty).toBool())
        return;
    host->setProperty(kRowStyleProperty, true);
    // The rules are appended, so a sheet the host had before stays in force.
    host->setStyleSheet(host->styleSheet() + rowStyleSheet());
}

// The row's fixed pictures, read once for every row instead of once per
// row (each read looks the file up again): a resource picture by its path.
QPixmap rowPicture(const QString &path)
{
    // QPixmapCache is shared by the whole program; the prefix keeps these entries apart from
    // others stored under a plain path. The cache may drop an entry when it is full, and the
    // picture is then simply read again.
    const QString key = QStringLiteral("downloaded-row:") + path;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture.load(path);
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

// An icon built from a file reads the file for its size; the rows share one
// of each (kept for the process, as the resources are).
const QIcon &playIcon()
{
    // Made at the first call, when the application object exists, and not deleted, so no icon is
    // destroyed after the application object has gone.
    static const QIcon *const icon = new QIcon(QStringLiteral(":/image/downloaded_play.png"));
    return *icon;
}

const QIcon &photoIcon()
{
    static const QIcon *const icon = new QIcon(QStringLiteral(":/image/downloaded_photo@2x.png"));
    return *icon;
}

QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel *dataIcon(QWidget *parent, const QString &name, const QString &image = QString())
{
    // Without an image the label starts empty: the format icon gets its picture from the style
    // rules instead.
    QLabel *label = namedLabel(parent, name);
    label->setFixedSize(16, 16);
    label->setScaledContents(true);
    if (!image.isEmpty())
        label->setPixmap(rowPicture(QStringLiteral(":/image/download_list_widget/") + image));
    return label;
}

// A 24 x 24 button in a container of its own, as the form has them.
QPushButton *sideButton(QWidget *parent, const QString &containerName, const QString &name, QWidget **container)
{
    auto *box = new QWidget(parent);
    box->setObjectName(containerName);
    // The button is hidden while the mouse is elsewhere. The container keeps its 24 pixels all the
    // same, so the row does not shift when the button comes and goes.
    box->setMinimumWidth(24);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *button = new QPushButton(box);
    button->setObjectName(name);
    button->setFixedSize(24, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // Switches the shared rules on for this button; without the property none of the hover images
    // would apply.
    button->setProperty(kSharedImageProperty, true);
    layout->addWidget(button);
    *container = box;
    return button;
}

// The promotion pages' "td" value per brand; empty for brands without them.
QString promotionValue()
{
    // The name must match exactly. An empty result makes onMenu() leave out both promotion
    // entries.
    const QString name = AppInfo::Instance()->appName();
    if (name == QLatin1String("Tonvero"))
        return QStringLiteral("music_more");
    if (name == QLatin1String("Birrasol"))
        return QStringLiteral("birrasol_more");
    if (name == QLatin1String("Ralvest"))
        return QStringLiteral("ralvest_more");
    if (name == QLatin1String("Welbrisk"))
        return QStringLiteral("welbrisk_more");
    if (name == QLatin1String("Lupeko"))
        return QStringLiteral("lupeko_more");
    return QString();
}

void sendEvent(const char *name)
{
    GAnalytics::instance()->sendEvent(QString::fromLatin1(name));
}
} // namespace

// The parent is also kept as m_owner. A list that takes the row as an item widget moves it under
// its viewport, so parentWidget() can change while m_owner still names the view the row was made
// for. The item may be null, for a row outside any list.
DownloadedOperateWd::DownloadedOperateWd(int fileId, QListWidgetItem *item, QWidget *parent)
    : QWidget(parent)
    , m_owner(parent)
    , m_listItem(item)
    , m_fileId(fileId)
{
    // Comes first: everything below works on the widgets it makes.
    buildForm();
    m_subtitleLabel->hide();
    m_qualityLabel->hide();
    m_statusLabel->hide();
    m_playBtn->hide();
    m_locationBtn->hide();
    m_moreBtn->hide();
    m_addBtn->hide();
    m_snapshotLabel->setFixedSize(RowPopups::kSnapshotWidth, RowPopups::kSnapshotHeight);
    // The item has to be in its list by now for the rows to share one sheet. Otherwise
    // listWidget() is null and the row carries the whole sheet itself.
    QListWidget *list = item ? item->listWidget() : nullptr;
    applyRowStyle(list ? list->viewport() : static_cast<QWidget *>(this));
    retranslateTooltips();
    m_durationLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The column with the duration was made after the play button and so lies above it; this
    // brings the button to the front.
    m_playBtn->raise();

    connect(m_addBtn, &QPushButton::clicked, this, &DownloadedOperateWd::onHarluneMenuClicked);
    connect(m_locationBtn, &QPushButton::clicked, this, &DownloadedOperateWd::onFileLocation);
    connect(m_moreBtn, &QPushButton::clicked, this, &DownloadedOperateWd::onMoreBtnClicked);
    // The click is counted here and not in play(), which the menu and a double click use too. It
    // is counted even if the file turns out to be missing.
    connect(m_playBtn, &QPushButton::clicked, this, [this]() {
        play();
        sendEvent("file_play_click");
    });
    // Only the interval is set here; the timer is handed to the picture requests.
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &DownloadedOperateWd::onTimerShowTimeout);
    // The signals tell of every download in the program, not just this row's pictures, so the
    // slots compare the callback id first. Without a library the row still works, but gets no word
    // of its requests.
    if (Quarrioutil *library = Quarrioutil::Instance()) {
        connect(library, &Quarrioutil::sDownloadDone, this, &DownloadedOperateWd::onDownloadDone);
        // onDownloadBegin() ignores the size, so cutting it down to int changes nothing there.
        connect(library, &Quarrioutil::sDownloadBegin, this,
                [this](int callbackId, int httpCode, qlonglong totalSize, bool) {
                    onDownloadBegin(callbackId, httpCode, int(totalSize));
                });
        connect(library, &Quarrioutil::sDownloadOperateState, this, &DownloadedOperateWd::onSDownloadOperateState);
    }
}

DownloadedOperateWd::~DownloadedOperateWd()
{
    m_timer.stop();
}

// The texts given here are placeholders until the setters run. The object names are what the rules
// in rowStyleSheet() select by, so a name has to be changed in both places.
void DownloadedOperateWd::buildForm()
{
    setObjectName(QStringLiteral("DownloadedOperateWd"));
    setWindowTitle(QStringLiteral("DownloadedOperateWd"));
    resize(936, 96);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    row->setSpacing(0);
    row->setContentsMargins(10, 11, 40, 11);

    m_index = new QLabel(QStringLiteral("01"), this);
    m_index->setObjectName(QStringLiteral("downloadedIndex"));
    setText(m_index, 14, kSemiBold, QColor(QStringLiteral("#9C9C9C")));
    row->addWidget(m_index);
    row->addSpacing(10);

    m_snapshotLabel = new QLabel(this);
    m_snapshotLabel->setObjectName(QStringLiteral("downloadedSnapshot"));
    m_snapshotLabel->setPixmap(rowPicture(QStringLiteral(":/image/downloading_picture.png")));
    // The picture is stretched to the label whatever its shape, which is why setSnapshot() puts a
    // pixmap on a letterboxed canvas first.
    m_snapshotLabel->setScaledContents(true);
    m_playBtn = new QPushButton(m_snapshotLabel);
    m_playBtn->setObjectName(QStringLiteral("downloadedPlayBtn"));
    // Placed by hand, outside the corner layout: its centre is at 43 + 20 = 63 across and 15 + 20
    // = 35 down. If the snapshot size changes, these numbers have to follow.
    m_playBtn->setGeometry(43, 15, 40, 40);
    m_playBtn->setCursor(Qt::PointingHandCursor);
    m_playBtn->setIcon(playIcon());
    m_playBtn->setIconSize(QSize(40, 40));
    auto *corner = new QHBoxLayout(m_snapshotLabel);
    corner->setObjectName(QStringLiteral("horizontalLayout_41"));
    corner->setSpacing(6);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addStretch(1);
    auto *cornerColumn = new QWidget(m_snapshotLabel);
    cornerColumn->setObjectName(QStringLiteral("widget_7"));
    // The column reaches over the full height of the picture, so it lets the mouse through to what
    // lies below it.
    cornerColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(cornerColumn);
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    m_durationLabel = new QLabel(QStringLiteral("00:00"), cornerColumn);
    m_durationLabel->setObjectName(QStringLiteral("downloadedDuration"));
    m_durationLabel->setMaximumHeight(14);
    column->addWidget(m_durationLabel);
    corner->addWidget(cornerColumn);
    row->addWidget(m_snapshotLabel);
    row->addSpacing(16);

    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("widget_5"));
    auto *lines = new QVBoxLayout(middle);
    lines->setObjectName(QStringLiteral("verticalLayout_21"));
    lines->setSpacing(0);
    lines->setContentsMargins(0, 10, 0, 10);
    auto *titleLine = new QWidget(middle);
    titleLine->setObjectName(QStringLiteral("widget_4"));
    titleLine->setFixedHeight(20);
    auto *titleRow = new QHBoxLayout(titleLine);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_faviconLabel = new QLabel(titleLine);
    m_faviconLabel->setObjectName(QStringLiteral("downloadedFavicon"));
    m_faviconLabel->setFixedSize(16, 16);
    m_faviconLabel->setScaledContents(true);
    m_faviconLabel->setPixmap(rowPicture(QStringLiteral(":/image/downloading_logo.png")));
    m_titleLabel = new QLabel(QStringLiteral("TextLabel"), titleLine);
    m_titleLabel->setObjectName(QStringLiteral("downloadedTitle"));
    setText(m_titleLabel, 14, kRegular, QColor(16, 20, 23));
    m_titleLabel->setMargin(0);
    m_titleLabel->setIndent(5);
    m_qualityLabel = new QLabel(QStringLiteral("1080P"), titleLine);
    m_qualityLabel->setObjectName(QStringLiteral("downloadedQuality"));
    // Only the least width is set, so a longer quality text can widen the badge. setTitle()
    // therefore asks for the real width.
    m_qualityLabel->setMinimumSize(52, 20);
    m_qualityLabel->setFixedHeight(20);
    m_qualityLabel->setAlignment(Qt::AlignCenter);
    m_subtitleLabel = new QLabel(QStringLiteral("CC"), titleLine);
    m_subtitleLabel->setObjectName(QStringLiteral("downloadedSubtitle"));
    m_subtitleLabel->setFixedSize(30, 20);
    m_subtitleLabel->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_faviconLabel);
    titleRow->addSpacing(5);
    titleRow->addWidget(m_titleLabel);
    titleRow->addSpacing(16);
    titleRow->addWidget(m_qualityLabel);
    titleRow->addSpacing(8);
    titleRow->addWidget(m_subtitleLabel);
    // Takes up the spare width, so the badges stay next to the title instead of spreading over the
    // line.
    titleRow->addStretch(1);
    lines->addWidget(titleLine);
    lines->addStretch(1);

    auto *dataLine = new QWidget(middle);
    dataLine->setObjectName(QStringLiteral("widget_3"));
    auto *dataOuter = new QHBoxLayout(dataLine);
    dataOuter->setSpacing(0);
    dataOuter->setContentsMargins(0, 0, 0, 0);
    // Lines the file data up with the title's text: 16 for the favicon, 5 for the gap and 5 for
    // the title's indent make 26.
    dataOuter->addSpacing(26);
    m_dataLine = new QWidget(dataLine);
    m_dataLine->setObjectName(QStringLiteral("downloadedData"));
    auto *data = new QHBoxLayout(m_dataLine);
    data->setSpacing(0);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(dataIcon(m_dataLine, QStringLiteral("label"), QStringLiteral("file_size.png")));
    data->addSpacing(6);
    m_sizeLabel = namedLabel(m_dataLine, QStringLiteral("downloadedSizeLabel"), QStringLiteral("1024.30GB"));
    data->addWidget(m_sizeLabel);
    data->addSpacing(20);
    m_formatIcon = dataIcon(m_dataLine, QStringLiteral("label_4"));
    m_formatIcon->setProperty(kFormatIconProperty, QStringLiteral("video"));
    data->addWidget(m_formatIcon);
    data->addSpacing(6);
    m_formatLabel = namedLabel(m_dataLine, QStringLiteral("downloadedFormatLabel"), QStringLiteral("MP4"));
    data->addWidget(m_formatLabel);
    data->addSpacing(20);
    data->addWidget(dataIcon(m_dataLine, QStringLiteral("label_6"), QStringLiteral("time.png")));
    data->addSpacing(6);
    m_dateLabel = namedLabel(m_dataLine, QStringLiteral("downloadedDateLabel"), QStringLiteral("2020/04/07"));
    for (QLabel *grey : {m_sizeLabel, m_formatLabel, m_dateLabel})
        setText(grey, 12, kRegular, QColor(121, 121, 121));
    data->addWidget(m_dateLabel);
    data->addStretch(1);
    // The file data and the status text share this line; setStatusText() shows one and hides the
    // other.
    dataOuter->addWidget(m_dataLine, 1);
    m_statusLabel = new QLabel(tr("status"), dataLine);
    m_statusLabel->setObjectName(QStringLiteral("downloadedStatus"));
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setText(m_statusLabel, 12, kRegular, QColor(0xFF, 0, 0));
    dataOuter->addWidget(m_statusLabel);
    lines->addWidget(dataLine);
    row->addWidget(middle, 1);

    QWidget *container = nullptr;
    m_addBtn = sideButton(this, QStringLiteral("widget_6"), QStringLiteral("addBtn"), &container);
    row->addWidget(container);
    row->addSpacing(23);
    m_locationBtn = sideButton(this, QStringLiteral("widget"), QStringLiteral("downloadedLocationBtn"), &container);
    row->addWidget(container);
    row->addSpacing(16);
    // This container is kept as a member, unlike the other two, because the menu's position is
    // worked out from it.
    m_moreBtn = sideButton(this, QStringLiteral("widget_2"), QStringLiteral("downloadedMoreBtn"), &m_moreContainer);
    row->addWidget(m_moreContainer);
}

void DownloadedOperateWd::retranslateTooltips()
{
    m_locationBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    m_moreBtn->setToolTip(format_tooltip_text(tr("More")));
}

// Turns the row over to another record without building its widgets again. The caller then has to
// run the setters as for a new row: title, date, size, duration, the new mark and whether the
// badges show all stay those of the old record until then.
void DownloadedOperateWd::rebind(int fileId, QListWidgetItem *item)
{
    m_fileId = fileId;
    m_listItem = item;
    m_item.reset();
    m_fileType = 0;
    m_curOperate = PROGRESS_STATE(0);
    // A picture still on its way was asked for the record shown before.
    m_timer.stop();
    // Fresh values forget the old requests, so a download that ends late no longer matches this
    // row. The raised tickets do the same for a file that is still being read.
    m_snapshot = RowPicture();
    m_favicon = RowPicture();
    ++m_snapshotTicket;
    ++m_faviconTicket;
    // The pictures of a new row, each set again only when another shows.
    const QPixmap snapshot = rowPicture(QStringLiteral(":/image/downloading_picture.png"));
    const QPixmap favicon = rowPicture(QStringLiteral(":/image/downloading_logo.png"));
    // Copies of a pixmap share its cacheKey, so a label that still shows the placeholder is
    // recognised without comparing pixels. If the cache had dropped the picture in between, the
    // keys differ and the only cost is one more setPixmap().
    for (const auto &picture : {std::make_pair(m_snapshotLabel, &snapshot), std::make_pair(m_faviconLabel, &favicon)}) {
        const QPixmap *shown = picture.first->pixmap();
        if (!shown || shown->cacheKey() != picture.second->cacheKey())
            picture.first->setPixmap(*picture.second);
    }
    // setFormat() sets the photo icon but not the play icon, so the change has to be undone here.
    if (m_photoIcon) {
        m_photoIcon = false;
        m_playBtn->setIcon(playIcon());
    }
    // Setting a sheet, even an empty one, restyles the label.
    if (!m_qualityLabel->styleSheet().isEmpty())
        m_qualityLabel->setStyleSheet(QString());
    m_qualityLabel->setText(QStringLiteral("1080P"));
    m_subtitleLabel->setText(QStringLiteral("CC"));
    // Asks isHidden() and not isVisible(): in a row that is off screen the label is not visible
    // either way, and a status text left over would be missed.
    if (!m_statusLabel->isHidden()) {
        m_statusLabel->hide();
        m_dataLine->show();
    }
    // The buttons that show while the mouse is over the row.
    if (!underMouse()) {
        for (QWidget *button : {m_playBtn, m_locationBtn, m_moreBtn, m_addBtn})
            button->hide();
    }
    // Used up by the next setTitle().
    m_rebound = true;
}

// Until this is called, also after rebind(), the row has no record and fileOrTip() treats the file
// as missing.
void DownloadedOperateWd::setLibraryItemPtr(LibraryItemPtr item)
{
    m_item = item;
}

// Changes the row's flag and the colour of its number, not the library record. An empty sheet lets
// the grey from the label's palette come back. Every mouse press calls this, so mostly nothing is
// left to change.
void DownloadedOperateWd::setIsNew(bool isNew)
{
    m_isNew = isNew;
    const QString sheet =
        isNew ? QStringLiteral("color: %1;").arg(QStringLiteral("rgba(28, 141, 252, 1)")) : QString();
    // Setting a sheet, even an empty one, restyles the label.
    if (m_index->styleSheet() != sheet)
        m_index->setStyleSheet(sheet);
}

void DownloadedOperateWd::setDate(const QString &date)
{
    m_dateLabel->setText(date);
}

void DownloadedOperateWd::setSize(const QString &size)
{
    m_sizeLabel->setText(size);
}

// The format is compared in capitals, so "mp3" and "MP3" both give the audio icon and "jpg" gives
// the image icon. Anything else, such as "mp4", gets the video icon.
void DownloadedOperateWd::setFormat(const QString &format)
{
    const QString upper = format.toUpper();
    m_formatLabel->setText(upper);
    QString icon = QStringLiteral("video");
    if (upper == QLatin1String("MP3")) {
        // Added to the sheet the label has of its own, where it wins over the red of the shared
        // rules. rebind() clears it, or the next record's badge would keep this colour.
        m_qualityLabel->setStyleSheet(m_qualityLabel->styleSheet()
                                      + QStringLiteral("background:%1").arg(QStringLiteral("rgba(55, 157, 241, 1)")));
        icon = QStringLiteral("audio");
    } else if (upper == QLatin1String("JPG")) {
        icon = QStringLiteral("image");
        m_playBtn->setIcon(photoIcon());
        m_photoIcon = true;
    }
    if (m_formatIcon->property(kFormatIconProperty).toString() != icon) {
        m_formatIcon->setProperty(kFormatIconProperty, icon);
        // A rule chosen by a property is looked up again only on a polish.
        if (m_formatIcon->testAttribute(Qt::WA_WState_Polished)) {
            // A label not polished yet picks the right rule at its first polish, so only one that
            // has been through it needs this.
            m_formatIcon->style()->unpolish(m_formatIcon);
            m_formatIcon->style()->polish(m_formatIcon);
            m_formatIcon->update();
        }
    }
}

void DownloadedOperateWd::setFileType(int type)
{
    m_fileType = type;
}

void DownloadedOperateWd::setIndex(int index)
{
    const int shown = index + 1;
    // The index counts from 0 and the row shows it from 1, with at least two digits: 0 gives "01",
    // 8 gives "09" and 9 gives "10".
    m_index->setText(index <= 8 ? QStringLiteral("0%1").arg(shown) : QString::number(shown));
}

// The flag is kept because setTitle() reads it to leave room for the badge. Call this before
// setTitle(), or the title is fitted to the wrong width until the next resize. The same holds for
// showCC().
void DownloadedOperateWd::showQuality(bool show)
{
    m_showQuality = show;
    m_qualityLabel->setVisible(show);
}

void DownloadedOperateWd::setQuality(const QString &quality)
{
    m_qualityLabel->setText(quality);
}

void DownloadedOperateWd::showCC(bool show)
{
    m_showCC = show;
    m_subtitleLabel->setVisible(show);
}

// rebind() puts "CC" back for the next record.
void DownloadedOperateWd::setCCShowLrc()
{
    m_subtitleLabel->setText(QStringLiteral("LRC"));
}

void DownloadedOperateWd::setDuration(const QString &duration)
{
    m_durationLabel->setText(duration);
    // An unknown length arrives as an empty text or as exactly "00:00"; the badge is hidden for
    // both.
    m_durationLabel->setVisible(!duration.isEmpty() && duration != QLatin1String("00:00"));
}

void DownloadedOperateWd::setSnapshot(const QString &source)
{
    // A local file, or the cached file of a link; a file that does not
    // load leaves the placeholder (a link's is downloaded again).
    const bool link = is_url(source);
    const QString path = link ? StoragePath::urlSnapshotPath(source) : source;
    // The callback runs when the file cannot be read. For a link it asks for a download into the
    // same path, and onDownloadDone() then shows that file; for a local file nothing more happens.
    showSnapshotFile(path, [this, link, source, path] {
        if (link)
            m_snapshot.request(source, path, 0, &m_timer);
    });
}

// For a picture already in memory. Raising the ticket puts a file still being read out of date, so
// it cannot replace this picture afterwards.
void DownloadedOperateWd::setSnapshot(const QPixmap &picture)
{
    ++m_snapshotTicket;
    const QPixmap canvas = RowPopups::letterboxed(picture);
    // A null canvas leaves the picture that is showing.
    if (!canvas.isNull())
        m_snapshotLabel->setPixmap(canvas);
}

// Snapshot and favicon have a ticket each, so a new request for one leaves the other's loading
// alone. No target size is given here, while the favicon is asked for at its fixed side.
void DownloadedOperateWd::showSnapshotFile(const QString &path, std::function<void()> unreadable)
{
    RowPopups::showFileLater(m_snapshotLabel, &m_snapshotTicket, path, QSize(), std::move(unreadable));
}

void DownloadedOperateWd::showFaviconFile(const QString &path, std::function<void()> unreadable)
{
    RowPopups::showFileLater(m_faviconLabel, &m_faviconTicket, path,
                             QSize(RowPopups::kFaviconSide, RowPopups::kFaviconSide), std::move(unreadable));
}

void DownloadedOperateWd::setFavicon(const QString &source)
{
    // Only links are taken; any other source leaves the icon as it is.
    if (!is_url(source))
        return;
    // The ending keeps the icon's file apart from a snapshot cached for the same link.
    const QString cache = StoragePath::urlSnapshotPath(source) + QStringLiteral(".ico");
    if (QFile::exists(cache)) {
        // A cached file that cannot be read empties the label.
        showFaviconFile(cache, [this] { m_faviconLabel->setPixmap(QPixmap()); });
        return;
    }
    m_favicon.request(source, cache, 0, &m_timer);
}

void DownloadedOperateWd::setTitle(const QString &title)
{
    // Kept in full, because resizeEvent() fits the title again from it and the label may hold a
    // shortened text.
    m_title = title;
    m_titleWidth = format_text_width(title, m_titleLabel->font());
    // A new row fits its title to the view it is made for, and again to
    // its list when it is first shown there (its pending resize). A row
    // shown again for another record does the same: on screen it fits to
    // its list, off screen to the view and once more when it is shown.
    const QWidget *host = parentWidget() ? parentWidget() : this;
    if (m_rebound) {
        m_rebound = false;
        if (!isVisible() && m_owner) {
            host = m_owner;
            setAttribute(Qt::WA_PendingResizeEvent);
        }
    }
    // In a host 936 wide, 936 - 365 leaves 571 for the title. A quality badge 52 wide takes 52 +
    // 11, leaving 508, and the subtitle badge takes 30 + 11, leaving 467. A title of 460 then
    // shows in full, and one of 600 is shortened to 467 - 20 = 447.
    int free = host->width() - 365;
    if (m_showQuality)
        free -= m_qualityLabel->width() + 11;
    if (m_showCC)
        free -= m_subtitleLabel->width() + 11;
    if (free < m_titleWidth) {
        m_titleShownWidth = free;
        OutsideText::setLabel(m_titleLabel, format_elide_text(title, m_titleLabel->font(), free - 20));
    } else {
        m_titleShownWidth = m_titleWidth;
        OutsideText::setLabel(m_titleLabel, title);
    }
    // The tooltip has the whole title, shortened or not.
    m_titleLabel->setToolTip(OutsideText::styledToolTip(title));
}

QListWidget *DownloadedOperateWd::listWidget() const
{
    return m_listItem ? m_listItem->listWidget() : nullptr;
}

// Hides the list item and not just the widget, so the list closes the gap. Without a list nothing
// happens.
void DownloadedOperateWd::show(bool show)
{
    if (listWidget())
        m_listItem->setHidden(!show);
}

bool DownloadedOperateWd::isShow() const
{
    if (!m_listItem)
        return false;
    // show() has no effect on an item outside a list, so such an item counts as shown.
    if (!listWidget())
        return true;
    return !m_listItem->isHidden();
}

void DownloadedOperateWd::setStatusText(const QString &text, bool show)
{
    m_statusLabel->setText(text);
    m_statusLabel->setVisible(show);
    // The file data makes way for the status text and returns when the text is hidden.
    m_dataLine->setVisible(!show);
    if (show)
        m_statusLabel->setStyleSheet(QStringLiteral("color: #ff0000; font-size: 11px;"));
}

void DownloadedOperateWd::refreshOperateBtn(const QString &image)
{
    // Cleared before the new sheet is set: the sheet restyles the button, and by then the shared
    // rules must no longer match.
    m_locationBtn->setProperty(kSharedImageProperty, false);
    m_locationBtn->setStyleSheet(QStringLiteral("QPushButton { image: url(:/image/%1); background: transparent; }"
                                                "QPushButton:hover { padding: -1px 0px 1px 0px; }"
                                                "QPushButton:pressed { padding: 1px 0px -1px 0px; }")
                                     .arg(image));
    m_locationBtn->setToolTip(tr("Open file location"));
}

void DownloadedOperateWd::setCurOperate(PROGRESS_STATE operate)
{
    if (operate != m_curOperate)
        m_curOperate = operate;
}

void DownloadedOperateWd::setFileId(int fileId)
{
    Q_UNUSED(fileId)
}

// The check before each action that needs the file. It tells the user about a missing file itself,
// so callers just return on false.
bool DownloadedOperateWd::fileOrTip()
{
    if (m_item && m_item->fileExists())
        return true;
    fileErrorTip();
    return false;
}

// Selects the row and clears its new mark only if the file is there; a row with a missing file
// keeps both as they were.
bool DownloadedOperateWd::selectPresentFile()
{
    if (!fileOrTip())
        return false;
    if (QListWidget *list = listWidget())
        list->setCurrentItem(m_listItem);
    setIsNew(false);
    return true;
}

// The common path of the play button, the menu entry and a double click. The row plays nothing
// itself; it sends the id on.
void DownloadedOperateWd::play()
{
    if (selectPresentFile())
        emit sPlayItem(m_fileId);
}

void DownloadedOperateWd::onPlay()
{
    play();
}

void DownloadedOperateWd::fileErrorTip()
{
    // The owner's area in screen coordinates; without an owner it stays an empty rectangle.
    QRect area;
    if (m_owner)
        area = QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    AutoCloseFailedBox::show(tr("File does not exist"), area, m_owner, true);
}

void DownloadedOperateWd::onMoreBtnClicked()
{
    sendEvent("file_more_click");
    // The button's pos() is relative to its container, so the container has to do the mapping.
    onMenu(RowPopups::shiftFromRightEdge(m_moreContainer->mapToGlobal(m_moreBtn->pos())));
}

void DownloadedOperateWd::onMenu(QPoint pt)
{
    auto *menu = new DownloadedMenu(this);
    // Music files get every regular entry, other files lose Add to Playlist, and photos lose Play
    // as well.
    if (m_fileType != FILE_MUSIC)
        menu->showAddPlaylistBtn(false);
    if (m_fileType == FILE_PHOTO)
        menu->showPlayBtn(false);
    // Has to come after the two calls above: each of them sets the card's height, and this one
    // chooses it by the promotion entries.
    menu->showShareID3AndLrc(!promotionValue().isEmpty());
    RowPopups::showMenuAt(menu, pt - QPoint(9, 9));
    // Connected after the menu is shown, which relies on showMenuAt() returning at once and not
    // waiting for a choice. The signals carry no id, so the slots use the row's m_fileId at the
    // time of the click.
    connect(menu, &DownloadedMenu::sPlay, this, [this]() {
        play();
        sendEvent("file_more_play_click");
    });
    connect(menu, &DownloadedMenu::sFileLocation, this, &DownloadedOperateWd::onFileLocation);
    connect(menu, &DownloadedMenu::sCopyLink, this, &DownloadedOperateWd::onCopyLink);
    connect(menu, &DownloadedMenu::sOpenLink, this, &DownloadedOperateWd::onOpenLinkInBrowser);
    connect(menu, &DownloadedMenu::sDelete, this, &DownloadedOperateWd::onDelete);
    connect(menu, &DownloadedMenu::sClose, this, &DownloadedOperateWd::onMenuClose);
    connect(menu, &DownloadedMenu::sAddPlaylist, this, &DownloadedOperateWd::onAddPlaylist);
    connect(menu, &DownloadedMenu::sOpenLinkID3, this, &DownloadedOperateWd::onOpenID3Link);
    connect(menu, &DownloadedMenu::sOpenLinkLrc, this, &DownloadedOperateWd::onOpenLrcLink);
    RowPopups::highlightSelectionLater(this, m_owner, true);
}

void DownloadedOperateWd::onFileLocation()
{
    sendEvent("file_location_click");
    // With the file missing, the click has been counted, but the new mark stays and no signal goes
    // out.
    if (!fileOrTip())
        return;
    setIsNew(false);
    emit sOpenFileLocation(m_fileId);
}

// Works on the link and not on the file, so it does without the file check; so does
// onOpenLinkInBrowser().
void DownloadedOperateWd::onCopyLink()
{
    sendEvent("file_more_copy_click");
    setIsNew(false);
    emit sCopyLink(m_fileId);
}

void DownloadedOperateWd::onOpenLinkInBrowser()
{
    sendEvent("file_more_browse_click");
    setIsNew(false);
    emit sOpenLinkInBrowser(m_fileId);
}

void DownloadedOperateWd::onDelete()
{
    sendEvent("file_more_delete_click");
    // The row removes neither the file nor itself; that is up to the receiver.
    emit sRemoveItem(m_fileId);
}

void DownloadedOperateWd::onAddPlaylist()
{
    sendEvent("file_more_playlist_click");
    if (!fileOrTip())
        return;
    // The signal goes out only if the playlist took the file.
    if (Playlist::Instance()->addMusic(m_fileId, 1))
        emit sAddPlaylist(m_fileId);
}

void DownloadedOperateWd::onOpenLrcLink()
{
    sendEvent("ad_click_more_ID3");
    const QString value = promotionValue();
    if (!value.isEmpty())
        open_url(Endpoints::origin(Endpoints::ProductSite) + QStringLiteral("/lyric-finder/?td=") + value);
}

void DownloadedOperateWd::onOpenID3Link()
{
    sendEvent("ad_click_more_Lyric");
    const QString value = promotionValue();
    if (!value.isEmpty())
        open_url(Endpoints::origin(Endpoints::ProductSite) + QStringLiteral("/tagsmith/?td=") + value);
}

void DownloadedOperateWd::onMenuClose()
{
}

// Ignores changes of other records. The mark is read from the library's present record, and if
// there is none the row stays as it is.
void DownloadedOperateWd::onStateChange(int fileId)
{
    if (fileId != m_fileId)
        return;
    if (const LibraryItemPtr item = DataManage::Instance()->getLibraryItemPtr(fileId, false))
        setIsNew(item->isNewFile());
}

void DownloadedOperateWd::reRequest(int callbackId, bool snapshot)
{
    RowPicture &picture = snapshot ? m_snapshot : m_favicon;
    // Goes on only if the picture accepts the failure for this id. The setters then start from the
    // beginning, so a file that has reached the cache by now is used before another download is
    // asked for.
    if (!picture.takeFailure(callbackId))
        return;
    if (snapshot)
        setSnapshot(picture.url);
    else
        setFavicon(picture.url);
}

void DownloadedOperateWd::onDownloadDone(int callbackId, int threadIdx)
{
    if (threadIdx != -1)
        return;
    // finish() tells whether the id belongs to that picture, and readyPath is read only after it
    // has said yes. An id of neither picture is some other download and changes nothing.
    if (m_snapshot.finish(callbackId))
        showSnapshotFile(m_snapshot.readyPath);
    else if (m_favicon.finish(callbackId))
        showFaviconFile(m_favicon.readyPath, [this] { m_faviconLabel->setPixmap(QPixmap()); });
}

void DownloadedOperateWd::onDownloadBegin(int callbackId, int httpCode, int totoalSize)
{
    Q_UNUSED(totoalSize)
    if (httpCode == 200 || httpCode > 399)
        return;
    // Reached for codes below 400 other than 200, such as 204 or 302: the answer is treated as a
    // failed request for the picture.
    if (m_snapshot.isOwn(callbackId))
        reRequest(callbackId, true);
    else if (m_favicon.isOwn(callbackId))
        reRequest(callbackId, false);
}

// Handles a request that failed outright, the same way as an unsuitable answer in
// onDownloadBegin().
void DownloadedOperateWd::onSDownloadOperateState(int callbackId, int operatecode)
{
    if (operatecode != PROGRESS_FAILED)
        return;
    if (m_snapshot.isOwn(callbackId))
        reRequest(callbackId, true);
    else if (m_favicon.isOwn(callbackId))
        reRequest(callbackId, false);
}

void DownloadedOperateWd::onTimerShowTimeout()
{
    // Shared by every downloaded row, never reset.
    static int snapshotReloads = 0;
    static int faviconReloads = 0;
    // Each tick reads the finished pictures again and counts them. Once both counts have reached
    // 4, over all rows together, the row whose tick it is stops its own timer; a timer started
    // later ticks once and stops.
    if (!m_snapshot.readyPath.isEmpty()) {
        showSnapshotFile(m_snapshot.readyPath);
        ++snapshotReloads;
    }
    if (!m_favicon.readyPath.isEmpty()) {
        showFaviconFile(m_favicon.readyPath, [this] { m_faviconLabel->setPixmap(QPixmap()); });
        ++faviconReloads;
    }
    if (snapshotReloads >= 4 && faviconReloads >= 4)
        m_timer.stop();
}

void DownloadedOperateWd::onHarluneMenuClicked()
{
    onHarluneMenu(RowPopups::shiftFromRightEdge(m_moreContainer->mapToGlobal(m_addBtn->pos())));
}

void DownloadedOperateWd::onHarluneMenu(QPoint pt)
{
    auto *menu = new HarluneMenu(this);
    // The slot's name has two overloads, for a position and for an entry's index, so the one
    // wanted has to be named.
    connect(menu, &HarluneMenu::sAddConverter, this, QOverload<int>::of(&DownloadedOperateWd::onHarluneMenu));
    if (m_fileType == FILE_MUSIC)
        menu->showMergerBtn(false);
    RowPopups::showMenuAt(menu, pt - QPoint(85, 9));
    RowPopups::highlightSelectionLater(this, m_owner, true);
}

void DownloadedOperateWd::onHarluneMenu(int index)
{
    if (!selectPresentFile())
        return;
    // The order has to match the indexes that HarluneMenu sends: 2 gives "video_trimmer". An index
    // outside 0 to 3 gives an empty type, and the message is still sent.
    static const char *const kTypes[] = {"video_converter", "video_compressor", "video_trimmer", "video_merger"};
    const QString type = index >= 0 && index < 4 ? QString::fromLatin1(kTypes[index]) : QString();
    // m_item can be used without a check here, because selectPresentFile() returns false when
    // there is no record.
    IPCClient::instance()->sendData(QJsonObject{{QStringLiteral("type"), type},
                                                {QStringLiteral("filePath"), m_item->filePath}});
    if (g_mainWindow)
        g_mainWindow->hide();
}

void DownloadedOperateWd::mousePressEvent(QMouseEvent *event)
{
    setIsNew(false);
    emit sClickedItem(m_fileId);
    // QWidget's own handler leaves the press unaccepted, so it travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

// Qt sends an ordinary press before the double click, so the new mark is cleared and sClickedItem
// has gone out by now.
void DownloadedOperateWd::mouseDoubleClickEvent(QMouseEvent *event)
{
    play();
    QWidget::mouseDoubleClickEvent(event);
}

void DownloadedOperateWd::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget::contextMenuEvent(event);
    setIsNew(false);
    // Sent before the menu opens, so a receiver can react to the row first. The menu is the one
    // the More button opens, placed at the mouse.
    emit sRightClickedItem(m_fileId);
    onMenu(RowPopups::shiftFromRightEdge(event->globalPos()));
}

// The buttons appear whether or not the file still exists; that is checked when one of them is
// used.
void DownloadedOperateWd::enterEvent(QEvent *event)
{
    m_playBtn->show();
    m_locationBtn->show();
    m_moreBtn->show();
    QWidget::enterEvent(event);
}

// rebind() counts on this event to hide the buttons of a row it changes under the mouse.
void DownloadedOperateWd::leaveEvent(QEvent *event)
{
    m_playBtn->hide();
    m_locationBtn->hide();
    m_moreBtn->hide();
    m_addBtn->hide();
    QWidget::leaveEvent(event);
}

void DownloadedOperateWd::resizeEvent(QResizeEvent *event)
{
    // Fits the full title to the new width. This is also where a title first fitted to the view,
    // while the row was off screen, gets its final width.
    setTitle(m_title);
    QWidget::resizeEvent(event);
}

void DownloadedOperateWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Only the tooltips are translated again; the texts that the view passed in stay until it
        // sets them anew.
        retranslateTooltips();
        return;
    }
    QWidget::changeEvent(event);
}
