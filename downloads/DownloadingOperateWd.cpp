/*
 * Draws one row of a list of running downloads: picture, title with badges, status or speed line,
 * progress bar and buttons. The constructor builds the widgets and subscribes to the download
 * library; afterwards the setters feed the row, and clicks leave as signals or go to the library,
 * the record store or a dialog. Much of what is shown follows from m_state (button look, what a
 * click asks for) and m_errorCode (error text, what a click on it does), so both must be set
 * before the text that depends on them. Snapshot and favicon are fetched through the same library,
 * whose signals are matched to this row by callback id. A repeating timer reloads finished
 * pictures, and its reload counters are shared by all rows.
 */
#include "downloads/DownloadingOperateWd.h"

#include "browser/CookiesManage.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/ReportAnIssue.h"
#include "downloads/RowPopups.h"
#include "downloads/StopDownloadMessageBox.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainWindow.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OutsideText.h"
#include "widgets/StdLabel.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Static, so the reloads of all rows add up in one pair of counters; onTimerShowTimeout compares
// them with 4 to decide when a row's timer may stop.
int DownloadingOperateWd::s_snapshotReloads = 0;
int DownloadingOperateWd::s_faviconReloads = 0;

namespace {
// Translation context for the explicit translate() calls. It has to equal the class name that tr()
// uses, or the lookups would find nothing and return the English text.
const char kContext[] = "DownloadingOperateWd";
const char kGreyStatus[] = "QLabel#downloadingStatus \n{\ncolor: #9C9C9C;\nfont-size: 12px;\n}";
const char kRedStatus[] = "QLabel#downloadingStatus \n{\ncolor: #ff0000;\nfont-size: 12px;\n}";
// The pair wraps the clickable word in the red status text. The closing part also prints a ">"
// after the link, so Retry shows as an underlined word followed by an arrow.
const char kLinkStart[] = " <a style='text-decoration:underline'>";
const char kLinkEnd[] = "</a> >";
// QT_TRANSLATE_NOOP only marks these texts for the translation tools and leaves them in English.
// The English form is what m_statusSource stores, so that the status can be looked up again after
// a language change.
const char kWaiting[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "Waiting in queue");
const char kStop[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "Stop");
const char kPaused[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "Paused");
const char kNeedsLogin[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "Download requires login to the source site.");
const char kPrivate[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "This is a private video.");
const char kNoAccess[] = QT_TRANSLATE_NOOP("DownloadingOperateWd", "No access to this content.");

// The fixed width matters beyond the look: badgeSpace() subtracts it from the room left for the
// title.
QLabel *badge(QWidget *parent, const QString &name, const QString &text, int width, const QString &style)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedSize(width, 20);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

QLabel *icon16(QWidget *parent, const QString &name, const QString &path)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(16, 16);
    label->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(path));
    return label;
}

QLabel *dataText(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("font-size: 12px; font-family: Open Sans; font-weight: 400; "
                                        "color: rgba(121, 121, 121, 1);"));
    return label;
}

// NoFocus keeps a click on the button from moving the keyboard focus away from the widget that has
// it.
QPushButton *rowButton(QWidget *parent, const QString &name, int size)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

// Widgets first, then texts and styles, then connections: everything after buildForm()
// dereferences pointers that it fills. The record and list item are handed in by the creator and
// only stored here.
DownloadingOperateWd::DownloadingOperateWd(int fileId, int state, QListWidgetItem *item, LibraryItemPtr record,
                                           QWidget *owner)
    : QWidget(owner)
    , m_fileId(fileId)
    , m_state(state)
    , m_record(record)
    , m_owner(owner)
    , m_listItem(item)
{
    buildForm();
    m_subtitleLabel->hide();
    m_qualityLabel->hide();
    m_statusLabel->show();
    m_dataLine->hide();
    // Any state other than exactly PROGRESS_PAUSED starts with the Stop text. For a waiting row,
    // refreshOperateBtnStyleSheet() further down replaces it with the queue text.
    if (m_state == PROGRESS_PAUSED) {
        setStatusText(tr("Paused"), false);
        // Must come after setStatusText(), which has just saved the translated text as the source.
        // A translated source could not be looked up in another language.
        m_statusSource = QString::fromLatin1(kPaused);
    } else {
        setStatusText(tr("Stop"), false);
        m_statusSource = QString::fromLatin1(kStop);
    }
    m_eraseBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: 0; image: url(:/image/download_list_widget/downloading_operate_delete.png); }"
                       "QPushButton:hover { image: url(:/image/download_list_widget/"
                       "downloading_operate_delete_active_%1.png); }")
            .arg(brandKey()));
    m_endBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: 0; image: url(:/image/download_list_widget/stop_n.png); }"
                       "QPushButton:hover { image: url(:/image/download_list_widget/stop_h_%1.png); }"
                       "QPushButton:disabled { image: url(:/image/download_list_widget/stop_d.png); }")
            .arg(brandKey()));
    // The two progress labels take turns: this one appears while the pointer is over the row, the
    // other one the rest of the time. See enterEvent() and leaveEvent().
    m_progressText->hide();
    m_progressText2->show();
    m_operateBtn->setToolTip(format_tooltip_text(QStringLiteral("Download")));
    m_eraseBtn->setToolTip(format_tooltip_text(QStringLiteral("Delete")));
    reset_widget_width(m_loginBtn->text(), 56, m_loginBtn, 6);

    connect(m_endBtn, &QPushButton::clicked, this, &DownloadingOperateWd::onEndDownloadClicked);
    connect(m_operateBtn, &QPushButton::clicked, this, &DownloadingOperateWd::onOperateBtnClicked);
    connect(m_eraseBtn, &QPushButton::clicked, this, &DownloadingOperateWd::onEraseBtnClicked);
    connect(m_loginBtn, &QPushButton::clicked, this, &DownloadingOperateWd::onPrivateVideoLoginClicked);
    // The whole label is the click target, not just the underlined word, so the slot itself works
    // out from the error code and text whether a click means anything.
    connect(m_statusLabel, &StdLabel::sClicked, this, &DownloadingOperateWd::onDownloadingStatusClicked);
    refreshOperateBtnStyleSheet();
    m_endBtn->setToolTip(tr("End Download"));
    // The End button and the LIVE badge stay hidden until setHttpLive() finds a live stream.
    m_endBtn->hide();
    m_liveLabel->hide();

    // Only the interval is set here. The timer is passed by pointer to the picture requests, and
    // onTimerShowTimeout() stops it.
    m_imageTimer.setInterval(2000);
    connect(&m_imageTimer, &QTimer::timeout, this, &DownloadingOperateWd::onTimerShowTimeout);
    // The instance may be null, in which case the row still works but gets no picture results. The
    // signals report on downloads of every kind, so each slot first checks whether the callback id
    // belongs to this row.
    if (Quarrioutil *library = Quarrioutil::Instance()) {
        connect(library, &Quarrioutil::sDownloadDone, this, &DownloadingOperateWd::onDownloadDone);
        connect(library, &Quarrioutil::sDownloadBegin, this, &DownloadingOperateWd::onDownloadBegin);
        connect(library, &Quarrioutil::sDownloadOperateState, this, &DownloadingOperateWd::onSDownloadOperateState);
    }
}

DownloadingOperateWd::~DownloadingOperateWd()
{
    m_imageTimer.stop();
}

// Creates all child widgets and their layouts, with no data from the record. Parents own the
// children, so nothing needs deleting by hand. Object names are used as selectors by the style
// sheets here, such as QLabel#downloadingStatus, so renaming one drops its style.
void DownloadingOperateWd::buildForm()
{
    setObjectName(QStringLiteral("DownloadingOperateWd"));
    resize(978, 96);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    // Spacing is zero because the gaps between the columns differ and are added one by one with
    // addSpacing().
    row->setSpacing(0);
    row->setContentsMargins(8, 12, 40, 12);

    m_index = new QLabel(this);
    m_index->setObjectName(QStringLiteral("downloadingIndex"));
    // A font and a colour rather than a sheet on the row, which would send
    // every child of every row through the style-sheet machinery.
    QFont indexFont = m_index->font();
    indexFont.setFamily(QStringLiteral("Open Sans"));
    indexFont.setPixelSize(14);
    indexFont.setWeight(QFont::DemiBold);
    m_index->setFont(indexFont);
    QPalette indexPalette = m_index->palette();
    indexPalette.setColor(QPalette::WindowText, QColor(QStringLiteral("#9C9C9C")));
    m_index->setPalette(indexPalette);
    row->addWidget(m_index);
    row->addSpacing(8);

    m_snapshotLabel = new QLabel(this);
    m_snapshotLabel->setObjectName(QStringLiteral("downloadingSnapshot"));
    m_snapshotLabel->setFixedSize(128, 72);
    m_snapshotLabel->setScaledContents(true);
    m_snapshotLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_snapshotLabel->setStyleSheet(
        QStringLiteral("QLabel#downloadingSnapshot { image: url(:/image/downloading_picture.png); border-radius: 4px; }"));
    // A layout inside the picture label puts the duration over the picture: the stretch pushes it
    // to the bottom and the alignment to the right.
    auto *corner = new QVBoxLayout(m_snapshotLabel);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addStretch(1);
    m_durationLabel = new QLabel(QStringLiteral("00:00"), m_snapshotLabel);
    m_durationLabel->setObjectName(QStringLiteral("downloadingDuration"));
    m_durationLabel->setStyleSheet(QStringLiteral("font-size: 14px; font-family: Open Sans; font-weight: 400; "
                                                  "color: white; background: rgba(0,0,0,0.5); "
                                                  "border-bottom-right-radius: 4px; padding: 0 2px;"));
    corner->addWidget(m_durationLabel, 0, Qt::AlignRight);
    row->addWidget(m_snapshotLabel);
    row->addSpacing(16);

    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("widget_51"));
    auto *lines = new QVBoxLayout(middle);
    lines->setObjectName(QStringLiteral("verticalLayout_21"));
    lines->setSpacing(4);
    lines->setContentsMargins(0, 0, 0, 0);

    auto *titleLine = new QWidget(middle);
    titleLine->setObjectName(QStringLiteral("widget_4"));
    titleLine->setFixedHeight(20);
    auto *titleRow = new QHBoxLayout(titleLine);
    titleRow->setSpacing(8);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_faviconLabel = new QLabel(titleLine);
    m_faviconLabel->setObjectName(QStringLiteral("downloadingFavicon"));
    m_faviconLabel->setFixedSize(20, 20);
    m_faviconLabel->setMargin(2);
    m_faviconLabel->setScaledContents(true);
    // The default logo stands in until a site icon has been loaded.
    m_faviconLabel->setPixmap(QPixmap(QStringLiteral(":/image/downloading_logo.png")));
    m_titleLabel = new QLabel(titleLine);
    m_titleLabel->setObjectName(QStringLiteral("downloadingTitle"));
    m_titleLabel->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 400; color: rgba(16, 20, 23, 1);"));
    m_titleLabel->setIndent(5);
    const QString redBadge = QStringLiteral("color: white; background: rgba(246,72,72,1); border-radius: 4px; "
                                            "padding: 0 8px; font-size: 12px;");
    m_liveLabel = badge(titleLine, QStringLiteral("downloading_live_lab"), QStringLiteral("LIVE"), 46, redBadge);
    m_qualityLabel = badge(titleLine, QStringLiteral("downloadingQuality"), QStringLiteral("1080P"), 52, redBadge);
    m_subtitleLabel = badge(titleLine, QStringLiteral("downloadingSubtitle"), QStringLiteral("CC"), 30,
                            QStringLiteral("color: white; background: rgba(51,51,51,1); border-radius: 4px; "
                                           "font-size: 12px;"));
    titleRow->addWidget(m_faviconLabel);
    titleRow->addWidget(m_titleLabel);
    titleRow->addWidget(m_liveLabel);
    titleRow->addWidget(m_qualityLabel);
    titleRow->addWidget(m_subtitleLabel);
    titleRow->addStretch(1);
    lines->addWidget(titleLine);

    auto *statusLine = new QWidget(middle);
    statusLine->setObjectName(QStringLiteral("widget_3"));
    statusLine->setMinimumHeight(24);
    auto *statusRow = new QHBoxLayout(statusLine);
    statusRow->setSpacing(32);
    // The 32 px indent brings the status under the title text, which starts at about 20 (icon) + 8
    // (spacing) + 5 (label indent) = 33 px. The progress line uses the same indent.
    statusRow->setContentsMargins(32, 0, 0, 0);
    m_statusLabel = new StdLabel(statusLine);
    m_statusLabel->setObjectName(QStringLiteral("downloadingStatus"));
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_loginBtn = new QPushButton(tr("Login"), statusLine);
    m_loginBtn->setObjectName(QStringLiteral("downloading_login_btn"));
    m_loginBtn->setFixedSize(56, 20);
    m_loginBtn->setCursor(Qt::PointingHandCursor);
    m_loginBtn->setStyleSheet(QStringLiteral("QPushButton { background: #333333; border-radius: 4px; font-size: 14px; "
                                             "color: white; } QPushButton:hover { background: rgba(51,51,51,0.8); }"));
    // Speed, size and format sit in one container so that showStatusText() can swap the whole
    // group with the status label.
    m_dataLine = new QWidget(statusLine);
    m_dataLine->setObjectName(QStringLiteral("downloadingData"));
    m_dataLine->setFixedHeight(24);
    auto *dataRow = new QHBoxLayout(m_dataLine);
    dataRow->setSpacing(7);
    dataRow->setContentsMargins(0, 0, 0, 0);
    dataRow->addWidget(icon16(m_dataLine, QStringLiteral("label"), QStringLiteral(":/image/download_list_widget/speed.png")));
    m_speedLabel = dataText(m_dataLine, QStringLiteral("downloadingSpeedLabel"));
    dataRow->addWidget(m_speedLabel);
    dataRow->addSpacing(9);
    dataRow->addWidget(
        icon16(m_dataLine, QStringLiteral("label_4"), QStringLiteral(":/image/download_list_widget/file_size.png")));
    m_sizeLabel = dataText(m_dataLine, QStringLiteral("downloadingSizeLabel"));
    dataRow->addWidget(m_sizeLabel);
    dataRow->addSpacing(9);
    m_formatIcon = icon16(m_dataLine, QStringLiteral("label_6"), QStringLiteral(":/image/download_list_widget/video.png"));
    dataRow->addWidget(m_formatIcon);
    m_formatLabel = dataText(m_dataLine, QStringLiteral("downloadingFormatLabel"));
    m_formatLabel->setText(QStringLiteral("MP4"));
    dataRow->addWidget(m_formatLabel);
    dataRow->addStretch(1);
    statusRow->addWidget(m_statusLabel);
    statusRow->addWidget(m_loginBtn);
    statusRow->addWidget(m_dataLine);
    statusRow->addStretch(1);
    lines->addWidget(statusLine);

    auto *progressLine = new QWidget(middle);
    progressLine->setObjectName(QStringLiteral("widget"));
    progressLine->setMaximumHeight(14);
    auto *progressRow = new QHBoxLayout(progressLine);
    progressRow->setSpacing(8);
    progressRow->setContentsMargins(32, 0, 0, 0);
    m_progressBar = new QProgressBar(progressLine);
    m_progressBar->setObjectName(QStringLiteral("downloading_progressbar"));
    m_progressBar->setMinimumSize(403, 6);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setStyleSheet(QStringLiteral("border-radius: 3px;"));
    // The bar draws no text of its own, as the percentage has its own label beside it.
    m_progressBar->setTextVisible(false);
    m_progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_progressText = new QLabel(progressLine);
    m_progressText->setObjectName(QStringLiteral("link_progesstxt"));
    m_progressText->setStyleSheet(QStringLiteral("font-size: 12px; font-family: \"Open Sans Semibold\"; "
                                                 "color: rgba(156,156,156,1);"));
    m_progressText2 = new QLabel(progressLine);
    m_progressText2->setObjectName(QStringLiteral("link_progesstxt_2"));
    m_progressText2->setStyleSheet(QStringLiteral("font-size: 14px; font-family: Open Sans; color: rgba(156,156,156,1);"));
    progressRow->addWidget(m_progressBar);
    progressRow->addWidget(m_progressText);
    progressRow->addWidget(m_progressText2);
    progressRow->addStretch(1);
    lines->addWidget(progressLine);
    // The middle column is the only one with a stretch factor, so it takes up the extra width when
    // the row grows.
    row->addWidget(middle, 1);

    row->addSpacing(23);
    // End and operate sit side by side with no gap, because setHttpLive() shows just one of them
    // at a time.
    m_endBtn = rowButton(this, QStringLiteral("download_end_btn"), 20);
    m_operateBtn = rowButton(this, QStringLiteral("downloading_op_btn"), 24);
    m_eraseBtn = rowButton(this, QStringLiteral("download_erase_btn"), 24);
    row->addWidget(m_endBtn);
    row->addWidget(m_operateBtn);
    row->addSpacing(16);
    row->addWidget(m_eraseBtn);
}

// Stores the full title and its pixel width, then fits it to the room beside the visible badges.
// With the initial width of 978 and only the 52 px quality badge shown, the room is 978 - 330 -
// (52 + 11) = 585 px. The tooltip keeps the full title, since the label may show a shortened one.
void DownloadingOperateWd::setTitle(const QString &title)
{
    m_title = title;
    m_titleWidth = format_text_width(title, m_titleLabel->font());
    int space = width() - 330;
    for (const QLabel *label : {m_qualityLabel, m_liveLabel, m_subtitleLabel})
        space -= badgeSpace(label);
    showTitle(space);
    m_titleLabel->setToolTip(OutsideText::styledToolTip(title));
}

int DownloadingOperateWd::badgeSpace(const QLabel *badge) const
{
    // isVisibleTo() tells whether the badge would show once the row does. isVisible() would be
    // false for all badges while the row is not yet on screen, and the title would get too much
    // room. The 11 covers the gap around a badge.
    return badge->isVisibleTo(this) ? badge->width() + 11 : 0;
}

void DownloadingOperateWd::showTitle(int space)
{
    // A title that fits is shown whole. Otherwise it is cut to 20 px less than the room: with 585
    // px free, a 700 px title is elided to 565. The title comes from outside, hence the
    // OutsideText helper instead of a plain setText().
    if (space < m_titleWidth)
        OutsideText::setLabel(m_titleLabel,
                              format_elide_text(m_title, m_titleLabel->font(), space - 20));
    else
        OutsideText::setLabel(m_titleLabel, m_title);
}

// Fits the title again from the stored text and width, so nothing is measured during a resize.
// Before the first setTitle() the title is empty and nothing is cut.
void DownloadingOperateWd::resizeEvent(QResizeEvent *event)
{
    int space = width() - 350;
    for (const QLabel *label : {m_qualityLabel, m_subtitleLabel})
        space -= badgeSpace(label);
    showTitle(space);
    QWidget::resizeEvent(event);
}

void DownloadingOperateWd::setIndex(int index)
{
    // Pads to two digits up to 9: 7 becomes "07", while 10 stays "10".
    m_index->setText(index <= 9 ? QStringLiteral("0%1").arg(index) : QString::number(index));
}

void DownloadingOperateWd::setDuration(const QString &duration)
{
    // Kept as well as shown, because setHttpLive() treats a non-empty duration as one sign of a
    // live stream. Set it before calling setHttpLive().
    m_duration = duration;
    m_durationLabel->setText(duration);
    // An empty or zero duration tells the user nothing, so the label is hidden instead of showing
    // 00:00 over the picture.
    m_durationLabel->setVisible(!duration.isEmpty() && duration != QLatin1String("00:00"));
}

void DownloadingOperateWd::setQuality(const QString &quality)
{
    m_qualityLabel->setText(quality);
}

void DownloadingOperateWd::showQuality(bool show)
{
    m_qualityLabel->setVisible(show);
}

void DownloadingOperateWd::showCC(bool show)
{
    m_subtitleLabel->setVisible(show);
}

void DownloadingOperateWd::setCCShowLrc()
{
    m_subtitleLabel->setText(QStringLiteral("LRC"));
}

void DownloadingOperateWd::setFormat(const QString &format)
{
    const QString upper = format.toUpper();
    const bool mp3 = upper == QLatin1String("MP3");
    m_formatLabel->setText(upper);
    m_formatIcon->setStyleSheet(QStringLiteral("border-image: url(%1);")
                                    .arg(mp3 ? QStringLiteral(":/image/download_list_widget/audio.png")
                                             : QStringLiteral(":/image/download_list_widget/video.png")));
    // For MP3 the quality badge turns from red to blue, alongside the audio icon.
    if (mp3)
        m_qualityLabel->setStyleSheet(QStringLiteral("color:#FFF;border-radius:4px; padding: 0 8px 0 8px;font-size: "
                                                     "12px;background:%1;")
                                          .arg(QStringLiteral("rgba(55, 157, 241, 1)")));
}

void DownloadingOperateWd::setSpeed(const QString &speed)
{
    m_speedLabel->setText(speed);
    const HightSpeedManage *highSpeed = HightSpeedManage::Instance();
    // The highlight needs both the high-speed flag and a state of exactly PROGRESS_DOWNLOADING; a
    // paused or waiting row keeps the grey text. The sheet is chosen anew on each call, so the
    // colour follows a change at the next speed update.
    if (highSpeed && highSpeed->m_bHightSpeed && m_state == PROGRESS_DOWNLOADING)
        m_speedLabel->setStyleSheet(
            QStringLiteral("font-size:12px;font-family:Open Sans;color: #FFC376; font-weight: bold;"));
    else
        m_speedLabel->setStyleSheet(
            QStringLiteral("font-size:12px;font-family:Open Sans;color:rgba(121, 121, 121, 1);"));
}

void DownloadingOperateWd::setFileSize(const QString &size)
{
    m_sizeLabel->setText(size);
}

void DownloadingOperateWd::setProgress(int percent)
{
    m_progressBar->setValue(percent);
    m_progressText->setText(QStringLiteral("%1%2").arg(percent).arg(QStringLiteral("%")));
}

void DownloadingOperateWd::setState(int state)
{
    // Not just a saving: refreshing for an unchanged merging or converting state would put the
    // progress bar back to 0 at each repeated call.
    if (state == m_state)
        return;
    m_state = state;
    refreshOperateBtnStyleSheet();
}

void DownloadingOperateWd::setSourceUrl(QString url)
{
    // The cleaned address is the one used for copying, opening in the browser, reporting an issue
    // and the live site check.
    m_sourceUrl = remove_batch_parse_param_in_url(url);
}

void DownloadingOperateWd::setRedirectUrl(const QString &url)
{
    m_redirectUrl = url;
}

// Only stores the code. Call it before setStatusText() with isError true, which picks the message
// by this code.
void DownloadingOperateWd::setErrorCode(int code)
{
    m_errorCode = code;
}

void DownloadingOperateWd::setFileType(int type)
{
    m_fileType = type;
}

void DownloadingOperateWd::setLibraryItemPtr(LibraryItemPtr record)
{
    m_record = record;
}

void DownloadingOperateWd::refreshTitle(const QString &title)
{
    Q_UNUSED(title)
}

void DownloadingOperateWd::setIsNew(bool isNew)
{
    Q_UNUSED(isNew)
    m_index->setStyleSheet(QStringLiteral("color: %1;").arg(QStringLiteral("rgba(28, 141, 252, 1)")));
}

void DownloadingOperateWd::setHttpLive(bool isHttpLive)
{
    bool live = false;
    // The library's flag alone is not enough: the row also needs a known duration or an address on
    // a live stream site. Both must therefore be set before this call.
    if (isHttpLive)
        live = !m_duration.isEmpty() || is_live_stream_site_url(m_sourceUrl);
    // Only a real change of the badge refits the title, which loses or gains 46 + 11 = 57 px by
    // it.
    if (live != m_liveLabel->isVisibleTo(this)) {
        m_liveLabel->setVisible(live);
        setTitle(m_title);
    }
    // A live stream is ended, not paused, so the End button takes the place of the operate button.
    m_endBtn->setVisible(live);
    m_operateBtn->setVisible(!live);
}

// Tries the cached file first and starts a download only when that file cannot be shown. Does
// nothing for a text that is not a URL, or once a snapshot has been settled.
void DownloadingOperateWd::setSnapshot(const QString &url)
{
    if (m_snapshotDone || !is_url(url))
        return;
    const QString path = StoragePath::urlSnapshotPath(url);
    showSnapshotFile(
        path, [this, url, path] { m_snapshot.request(url, path, 0, &m_imageTimer); },
        [this] {
            // Evaluated when the picture is shown, not when it was asked for. While the file type
            // is still 0 the snapshot is not final and a later URL may replace it; with another
            // type, further URLs are ignored.
            if (m_fileType != 0)
                m_snapshotDone = true;
        });
}

void DownloadingOperateWd::setSnapshot(const QPixmap &picture)
{
    // Shown after one second. Passing this as the context cancels the call if the row is destroyed
    // in the meantime, so the lambda cannot touch a dead label.
    QTimer::singleShot(1000, this, [this, picture]() { m_snapshotLabel->setPixmap(picture); });
}

void DownloadingOperateWd::setPixmap(const QString &path)
{
    showSnapshotFile(path);
}

// Common path for all snapshot files. The callbacks are optional: setPixmap() passes none, so an
// unreadable file there starts no new request.
void DownloadingOperateWd::showSnapshotFile(const QString &path, std::function<void()> unreadable,
                                            std::function<void()> shown)
{
    RowPopups::showFileLater(m_snapshotLabel, &m_snapshotTicket, path, QSize(), std::move(unreadable),
                             std::move(shown));
}

// Differs from the snapshot path in its own ticket and in asking for the small fixed favicon size.
void DownloadingOperateWd::showFaviconFile(const QString &path, std::function<void()> unreadable)
{
    RowPopups::showFileLater(m_faviconLabel, &m_faviconTicket, path,
                             QSize(RowPopups::kFaviconSide, RowPopups::kFaviconSide), std::move(unreadable));
}

void DownloadingOperateWd::setFavicon(const QString &url)
{
    if (!is_url(url))
        return;
    const QString path = StoragePath::urlSnapshotPath(url);
    // -2: rows of one site share one favicon download.
    if (QFile::exists(path)) {
        // A cached file that does not load is fetched again.
        showFaviconFile(path, [this, url, path] {
            // Removed before the request, so that the bad file does not count as a cached icon the
            // next time this URL is set.
            QFile::remove(path);
            m_favicon.request(url, path, -2, &m_imageTimer);
        });
        return;
    }
    m_favicon.request(url, path, -2, &m_imageTimer);
}

// Sets the status text, its colour and the Login button together, and records in m_statusSource
// what onLanguageChangedNotify() will translate. For a non-error the text is shown as given. For
// an error the code usually decides the wording, and the passed text is used only for codes
// without their own case.
void DownloadingOperateWd::setStatusText(const QString &text, bool isError)
{
    // Applies to the two log-in errors when the record is marked 0. The mark goes to -1 and the
    // error code to 0, so this happens once: if the log-in did not help and the error is set
    // again, the next call shows it in red.
    if ((m_errorCode == 10003 || m_errorCode == 100032) && m_record && m_record->loginWaitMark == 0) {
        // Restarted after a site log-in: waiting again, not failed.
        m_errorCode = 0;
        m_statusSource = QString::fromLatin1(kWaiting);
        m_statusLabel->setText(tr(kWaiting));
        m_record->loginWaitMark = -1;
        isError = false;
    } else {
        m_statusLabel->setText(text);
        // Saves the text as passed. Callers that pass a translated text overwrite this with the
        // English one right after the call.
        m_statusSource = text;
    }
    // Hidden first in every case, so that the button of an earlier log-in error does not linger;
    // only 10003 and 100032 bring it back.
    m_loginBtn->hide();
    if (!isError) {
        m_statusLabel->setStyleSheet(QString::fromLatin1(kGreyStatus));
        return;
    }
    m_statusLabel->setStyleSheet(QString::fromLatin1(kRedStatus));
    QString shown;
    switch (m_errorCode) {
    // For these two codes the link offers a retry. Code 23 gives "Error: 23" followed by the Retry
    // link, and onDownloadingStatusClicked() handles the same two codes as a press of the operate
    // button.
    case 23:
    case 35:
        shown = QStringLiteral("Error: %1").arg(m_errorCode) + QLatin1String(kLinkStart) + tr("Retry")
            + QLatin1String(kLinkEnd);
        m_statusSource = shown;
        break;
    case 10003:
        shown = tr(kNeedsLogin);
        m_statusSource = QString::fromLatin1(kNeedsLogin);
        m_loginBtn->show();
        break;
    case 100032:
        shown = tr(kPrivate);
        m_statusSource = QString::fromLatin1(kPrivate);
        m_loginBtn->show();
        break;
    // No link and no Login button here, since logging in is not offered for these codes; a click
    // on the text is ignored too.
    case 10005:
    case 30005:
        shown = tr(kNoAccess);
        m_statusSource = QString::fromLatin1(kNoAccess);
        break;
    default:
        // The library's message (it may quote a site) inside our own link.
        shown = OutsideText::escaped(text) + QLatin1String(kLinkStart) + tr("Report") + QLatin1String(kLinkEnd);
        m_statusSource = shown;
        break;
    }
    m_statusLabel->setText(shown);
}

// Status text and the speed, size and format group share one place, so showing one hides the
// other.
void DownloadingOperateWd::showStatusText(bool show)
{
    m_statusLabel->setVisible(show);
    m_dataLine->setVisible(!show);
}

// Maps the current state to the one the click asks for: downloading to paused, merging to
// merge-paused and back, converting likewise, and paused, failed, stopped or 0 to downloading.
// States are tested as bits and the first match wins, so the order counts. Anything else, such as
// plain waiting, is ignored.
void DownloadingOperateWd::onOperateBtnClicked()
{
    const int s = m_state;
    int code = 0;
    if (s & PROGRESS_DOWNLOADING)
        code = PROGRESS_PAUSED;
    else if (s & PROGRESS_MERGE_PAUSED)
        code = PROGRESS_MERGING;
    else if (s & PROGRESS_MERGING)
        code = PROGRESS_MERGE_PAUSED;
    else if (s & PROGRESS_CONVERT_PAUSED)
        code = PROGRESS_CONVERTING;
    else if (s & PROGRESS_CONVERTING)
        code = PROGRESS_CONVERT_PAUSED;
    else if ((s & PROGRESS_PAUSED) || (s & PROGRESS_FAILED) || s == 0 || s == PROGRESS_STOPPED)
        code = PROGRESS_DOWNLOADING;
    else
        return;
    // The row takes on the new state before the signal goes out, so the button reacts at once, and
    // a listener that answers with setState() of the same value causes no second refresh.
    m_state = code;
    refreshOperateBtnStyleSheet();
    emit oprateBtnClicked(m_fileId, PROGRESS_STATE(code));
}

// Brings buttons, progress and in some cases the status text in line with m_state. The first
// matching bit wins, with waiting ahead of the rest. Downloading, paused and failed change only
// the buttons, leaving the text to whoever calls setStatusText().
void DownloadingOperateWd::refreshOperateBtnStyleSheet()
{
    const int s = m_state;
    const QString wait = QStringLiteral("downloading_operate_wait.png");
    const QString waitActive = QStringLiteral("downloading_operate_wait_active.png");
    const QString download = QStringLiteral("downloading_operate_download.png");
    const QString downloadActive = QStringLiteral("downloading_operate_download_active_%1.png").arg(brandKey());
    if (s & PROGRESS_WAITING) {
        // A queued row cannot be started by hand, but it can still be deleted.
        m_operateBtn->setEnabled(false);
        m_eraseBtn->setEnabled(true);
        refreshOperateBtn(wait, waitActive);
        setStatusText(tr(kWaiting), false);
        // Replaces the translated text that setStatusText() has just stored with its English
        // source; the stopped branch does the same.
        m_statusSource = QString::fromLatin1(kWaiting);
    } else if (s & PROGRESS_DOWNLOADING) {
        m_operateBtn->setEnabled(true);
        m_eraseBtn->setEnabled(true);
        refreshOperateBtn(QStringLiteral("downloading_operate_pause.png"),
                          QStringLiteral("downloading_operate_pause_active_%1.png").arg(brandKey()));
    } else if (s & (PROGRESS_CONVERTING | PROGRESS_MERGING)) {
        // Merging and converting count their progress from the start, so bar and percentage go
        // back to 0. The operate button is locked, while the delete button keeps whatever state it
        // had.
        m_operateBtn->setEnabled(false);
        refreshOperateBtn(wait, waitActive);
        m_progressBar->setValue(0);
        m_progressBar->show();
        m_progressText->setText(QStringLiteral("0%"));
    } else if ((s & PROGRESS_PAUSED) || s == 0 || (s & PROGRESS_FAILED)) {
        m_operateBtn->setEnabled(true);
        m_eraseBtn->setEnabled(true);
        refreshOperateBtn(download, downloadActive);
    } else if (s & PROGRESS_STOPPED) {
        m_operateBtn->setEnabled(true);
        m_eraseBtn->setEnabled(true);
        refreshOperateBtn(download, downloadActive);
        setStatusText(tr(kStop), false);
        m_statusSource = QString::fromLatin1(kStop);
        // Brings the status back in place of the speed and size, which mean nothing once the
        // download has stopped.
        showStatusText(true);
    }
}

// Besides the images, sets a tooltip picked from m_state, so the state has to be assigned before
// this call. Here the state is compared as a whole, not by bits, and a value with no case of its
// own gets the Download tip.
void DownloadingOperateWd::refreshOperateBtn(const QString &normal, const QString &hover)
{
    m_operateBtn->setStyleSheet(
        QStringLiteral("QPushButton#downloading_op_btn\t{ border: 0;border-image: url(:/image/download_list_widget/%1); "
                       "}QPushButton#downloading_op_btn:hover { border-image: url(:/image/download_list_widget/%2); }")
            .arg(normal, hover));
    QString tip;
    switch (m_state) {
    case PROGRESS_DOWNLOADING:
        tip = tr("Pause");
        break;
    case PROGRESS_WAITING:
        tip = tr("Waiting in queue");
        break;
    case PROGRESS_CONVERTING:
        tip = tr("Converting music");
        break;
    case PROGRESS_MERGING:
        tip = tr("Mergeing video");
        break;
    default:
        tip = tr("Download");
        break;
    }
    m_operateBtn->setToolTip(format_tooltip_text(tip));
}

void DownloadingOperateWd::onEraseBtnClicked()
{
    // The row does not delete itself or its record; whoever receives the signal does the removal.
    emit sRemoveItem(m_fileId);
}

// The meaning of a click follows the link shown: retry for 23 and 35, nothing for log-in and
// access errors, and the issue report for the rest.
void DownloadingOperateWd::onDownloadingStatusClicked()
{
    switch (m_errorCode) {
    case 23:
    case 35:
        onOperateBtnClicked();
        return;
    case 10003:
    case 10005:
    case 100032:
        return;
    default:
        break;
    }
    // Normal status texts carry no Report link, so this stops a click on "Paused" from opening the
    // report. The comparison uses the translated word, the same one that setStatusText() put in
    // the link.
    if (!m_statusLabel->text().contains(tr("Report")) || m_statusLabel->isHidden())
        return;
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(m_fileId, false);
    // Codes from 200 to 399 are HTTP success and redirect answers, not failures worth reporting:
    // 302 opens nothing, while 404 opens the dialog.
    if (!record || (m_errorCode >= 200 && m_errorCode <= 399))
        return;
    // The dialog runs its own event loop, during which it may be destroyed. The QPointer then
    // becomes null and the delete below does nothing.
    QPointer<ReportAnIssue> report = new ReportAnIssue;
    report->setErrCodeAndUrl(m_errorCode, m_sourceUrl);
    report->setFormat(record->format);
    report->setQuality(record->quality);
    if (g_mainWindow) {
        // Across the main window, its middle 280 pixels below the window's top.
        keepOverArea(report, [] {
            // The window is checked again because this runs whenever the area is asked for, which
            // can be after the check above. The height of 560 puts the middle at 280.
            const QRect main = g_mainWindow ? g_mainWindow->geometry() : QRect();
            return QRect(main.topLeft(), QSize(main.width(), 560));
        });
    }
    ModalAnswer::exec(report);
    delete report;
}

void DownloadingOperateWd::onPrivateVideoLoginClicked()
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(m_fileId, false);
    // Only the two errors that show the Login button lead to a log-in; without a record there is
    // no address to open.
    if (!record || (m_errorCode != 100032 && m_errorCode != 10003))
        return;
    QString parameters;
    // Packs the file id into the parameters handed to the log-in, so that the item to parse again
    // can be told from them.
    CookiesManage::serail(record->fileId, parameters);
    CookiesManage::Instance()->openWebLogin(record->redirectUrl, record->sourceUrl, parameters,
                                            CookiesManage::OpReparseItem, -1);
}

void DownloadingOperateWd::onEndDownloadClicked()
{
    // A stored value of 1 skips the question. Otherwise the user has to confirm, and a refusal
    // leaves the download running.
    if (Config::Instance()->getStopDownloadM3u8DontRemindMeAgain() != 1 && !StopDownloadMessageBox::show(this))
        return;
    // Looked up after the question has been answered, since the record may have gone while the
    // message was open. The library knows the download by the record's callback id, not by the
    // file id.
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(m_fileId, false);
    if (!record)
        return;
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->StopDownload(record->getCallbackId());
}

void DownloadingOperateWd::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget::contextMenuEvent(event);
    auto *menu = new DownloadingMenu(this);
    // The End entry follows the LIVE badge, the same condition under which the row shows its End
    // button.
    menu->showEndBtn(m_liveLabel->isVisibleTo(this));
    QPoint point = RowPopups::shiftFromRightEdge(event->globalPos());
    // Moves the menu 9 px up and left of the adjusted position: (500, 300) becomes (491, 291).
    point -= QPoint(9, 9);
    RowPopups::showMenuAt(menu, point);
    connect(menu, &DownloadingMenu::sCopyLink, this, &DownloadingOperateWd::onCopyLink);
    connect(menu, &DownloadingMenu::sOpenLink, this, &DownloadingOperateWd::onOpenLinkInBrowser);
    connect(menu, &DownloadingMenu::sClose, this, &DownloadingOperateWd::onMenuClose);
    connect(menu, &DownloadingMenu::sEndClicked, this, &DownloadingOperateWd::onEndDownloadClicked);
    // Marks the row in the owner while the menu is open; onMenuClose() takes the mark away.
    RowPopups::highlightSelectionLater(this, m_owner, false);
}

void DownloadingOperateWd::onCopyLink()
{
    clipboard_set_text(m_sourceUrl);
    // Called directly so that the highlight goes as soon as the entry has been used. A second call
    // through sClose does no harm, since it only clears the sheet again.
    onMenuClose();
}

void DownloadingOperateWd::onOpenLinkInBrowser()
{
    DataManage::Instance()->browseUrl(m_sourceUrl);
    onMenuClose();
}

void DownloadingOperateWd::onMenuClose()
{
    // The highlight is a style sheet on the owner, so an empty one removes it. Any other sheet set
    // directly on the owner would be lost as well.
    if (m_owner)
        m_owner->setStyleSheet(QString());
}

// Starts a failed picture again, provided takeFailure() agrees for this callback id. It goes
// through the normal setters, so a cached file is tried before the network, and a settled snapshot
// is not fetched again.
void DownloadingOperateWd::reRequest(int callbackId, bool snapshot)
{
    RowPicture &picture = snapshot ? m_snapshot : m_favicon;
    if (!picture.takeFailure(callbackId))
        return;
    if (snapshot)
        setSnapshot(picture.url);
    else
        setFavicon(picture.url);
}

void DownloadingOperateWd::onDownloadDone(int callbackId, int threadIdx)
{
    // Only a report with thread index -1 is taken as the end of the picture; other indexes are
    // skipped.
    if (threadIdx != -1)
        return;
    if (m_snapshot.finish(callbackId))
        setPixmap(m_snapshot.readyPath);
    else if (m_favicon.finish(callbackId))
        showFaviconFile(m_favicon.readyPath, [this] { m_faviconLabel->setPixmap(QPixmap()); });
}

// Watches for picture requests that the server refuses. A 200 needs no action, as onDownloadDone()
// follows up; any other code on one of this row's two requests counts as a failure and goes to
// reRequest(). Ids of other downloads are dropped.
void DownloadingOperateWd::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive)
{
    Q_UNUSED(totoalSize)
    if (httpCode == 200)
        return;
    if (m_snapshot.isOwn(callbackId))
        reRequest(callbackId, true);
    else if (m_favicon.isOwn(callbackId))
        reRequest(callbackId, false);
    else
        return;
    setHttpLive(isHttpLive);
}

// Second way to learn of a failed picture, for a download that ends in PROGRESS_FAILED. It shares
// reRequest() with onDownloadBegin(), so takeFailure() has the last word on a restart whichever
// signal reports it.
void DownloadingOperateWd::onSDownloadOperateState(int callbackId, int operatecode)
{
    if (operatecode != PROGRESS_FAILED)
        return;
    if (m_snapshot.isOwn(callbackId))
        reRequest(callbackId, true);
    else if (m_favicon.isOwn(callbackId))
        reRequest(callbackId, false);
}

// Shows the finished pictures again every 2 seconds. A picture without a ready path is skipped and
// not counted.
void DownloadingOperateWd::onTimerShowTimeout()
{
    if (!m_snapshot.readyPath.isEmpty()) {
        setPixmap(m_snapshot.readyPath);
        ++s_snapshotReloads;
    }
    if (!m_favicon.readyPath.isEmpty()) {
        showFaviconFile(m_favicon.readyPath, [this] { m_faviconLabel->setPixmap(QPixmap()); });
        ++s_faviconReloads;
    }
    // Both counters must reach 4. A single row with both pictures ready gets there after four
    // ticks, about 8 seconds; with several rows the counts add up and it takes fewer ticks each.
    // Every row stops its own timer at its own tick.
    if (s_snapshotReloads >= 4 && s_faviconReloads >= 4)
        m_imageTimer.stop();
}

// The percentage replaces the other progress label while the pointer is over the row; leaveEvent()
// swaps them back.
void DownloadingOperateWd::enterEvent(QEvent *event)
{
    m_progressText->show();
    m_progressText2->hide();
    QWidget::enterEvent(event);
}

void DownloadingOperateWd::leaveEvent(QEvent *event)
{
    m_progressText->hide();
    m_progressText2->show();
    QWidget::leaveEvent(event);
}

void DownloadingOperateWd::onLanguageChangedNotify()
{
    m_loginBtn->setText(QCoreApplication::translate(kContext, "Login"));
    // The word's length changes with the language, so the button is sized again from its new text.
    reset_widget_width(m_loginBtn->text(), 56, m_loginBtn, 6);
    // Works because m_statusSource holds the English text for the fixed messages. For composed
    // ones, such as an error with a link, no translation exists and translate() returns the text
    // as it is, so the link keeps its former language.
    m_statusLabel->setText(QCoreApplication::translate(kContext, m_statusSource.toUtf8().constData()));
}
