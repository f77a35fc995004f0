/*
 * Builds the page of finished downloads: four views in a stack, a row of tabs that switches
 * between them, and the counts on those tabs. The library comes in by one of two ways.
 * onAllLibraryData gives each view its share in a single call, while loadLibraryInSteps hands over
 * the records and leaves the rows and the search titles to a timer that calls addLoadedRows. The
 * timer, the step counter and the flag for a hidden page are shared by both loads and showEvent,
 * so a change to one must keep the others in step.
 */
#include "downloads/DownloadedMainWd.h"

#include "ui_DownloadedMainWd.h"

#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/ImageWd.h"
#include "downloads/MusicWd.h"
#include "downloads/VideoWd.h"
#include "widgets/ImageButton.h"

#include <QHBoxLayout>

namespace {

// Rows a stepped load makes per turn of the event loop: about a millisecond
// each, several on a busy machine or for the first rows of a run.
const int kRowsPerTurn = 2;
// Titles the Music or the All tab folds for its search per turn, once the
// rows are made: well under a millisecond per thousand.
const int kTitlesPerTurn = 5000;

// The tab of a view's count report, by file type; null for any other type.
ImageButton *buttonOfType(Ui::downloaded_main_wd *ui, int fileType)
{
    switch (fileType) {
    case 0:
        return ui->allButton;
    case FILE_MUSIC:
        return ui->musicBtn;
    case FILE_VIDEO:
        return ui->videoBtn;
    case FILE_PHOTO:
        return ui->imageBtn;
    default:
        return nullptr;
    }
}

} // namespace

DownloadedMainWd::DownloadedMainWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::downloaded_main_wd)
{
    ui->setupUi(this);

    // The pages are made without a parent; adding them to the stack below gives them one, and they
    // are deleted with it.
    m_allPage = new DownloadedWd;
    m_allPage->setObjectName(QStringLiteral("allPage"));
    // The selector names the object, so the white background goes to this page and not to the
    // widgets inside it. It matches only while the object name set above stays the same.
    m_allPage->setStyleSheet(m_allPage->styleSheet()
                             + QStringLiteral("QWidget#allPage{\nbackground:white;\n}"));
    m_musicPage = new MusicWd(nullptr);
    m_musicPage->setObjectName(QStringLiteral("musicPage"));
    m_videoPage = new VideoWd(nullptr);
    m_videoPage->setObjectName(QStringLiteral("videoPage"));
    m_imagePage = new ImageWd;
    m_imagePage->setObjectName(QStringLiteral("imagePage"));
    ui->stack_widget->addWidget(m_allPage);
    ui->stack_widget->addWidget(m_musicPage);
    ui->stack_widget->addWidget(m_videoPage);
    ui->stack_widget->addWidget(m_imagePage);

    // Comes after the pages are in the stack, because it selects the All page, and a stack can
    // only show a widget it holds.
    initTabbarUi();

    // The signals run in a star around the All page: its own reach the three others, and theirs
    // reach only it. The Music, Video and Image pages are not connected to each other here.
    connect(m_allPage, &DownloadedWd::sNotNewFile, m_musicPage, &MusicWd::onNotNewFile);
    connect(m_allPage, &DownloadedWd::sNotNewFile, m_videoPage, &VideoWd::onNotNewFile);
    connect(m_allPage, &DownloadedWd::sNotNewFile, m_imagePage, &ImageWd::onNotNewFile);
    connect(m_musicPage, &MusicWd::sNotNewFile, m_allPage, &DownloadedWd::onNotNewFile);
    connect(m_videoPage, &VideoWd::sNotNewFile, m_allPage, &DownloadedWd::onNotNewFile);
    connect(m_imagePage, &ImageWd::sNotNewFile, m_allPage, &DownloadedWd::onNotNewFile);

    // One slot serves all four views; the file type carried by the signal, not the sender, picks
    // the tab.
    connect(m_allPage, &DownloadedWd::sUpdateTableWidgetCount, this,
            &DownloadedMainWd::onUpdateTableWidgetCount);
    connect(m_musicPage, &MusicWd::sUpdateTableWidgetCount, this,
            &DownloadedMainWd::onUpdateTableWidgetCount);
    connect(m_videoPage, &VideoWd::sUpdateTableWidgetCount, this,
            &DownloadedMainWd::onUpdateTableWidgetCount);
    connect(m_imagePage, &ImageWd::sUpdateTableWidgetCount, this,
            &DownloadedMainWd::onUpdateTableWidgetCount);

    m_rowTimer.setObjectName(QStringLiteral("downloadedRowTimer"));
    // At interval 0 the timer fires once per pass of the event loop, so input and painting get
    // their turn between two batches of rows.
    m_rowTimer.setInterval(0);
    connect(&m_rowTimer, &QTimer::timeout, this, &DownloadedMainWd::addLoadedRows);
}

DownloadedMainWd::~DownloadedMainWd()
{
    // Frees only the struct of pointers; the widgets themselves are children of this one and go
    // with it.
    delete ui;
}

QList<ImageButton *> DownloadedMainWd::tabButtons() const
{
    return {ui->allButton, ui->musicBtn, ui->videoBtn, ui->imageBtn};
}

void DownloadedMainWd::initTabbarUi()
{
    // QT_TR_NOOP only marks the texts for the translation tools; the lookup is the tr() call in
    // the loop.
    struct Tab {
        ImageButton *button;
        const char *text;
        const char *icon;
    };
    const Tab tabs[] = {
        {ui->allButton, QT_TR_NOOP("All"), "all"},
        {ui->musicBtn, QT_TR_NOOP("Music"), "audio"},
        {ui->videoBtn, QT_TR_NOOP("Video"), "video"},
        {ui->imageBtn, QT_TR_NOOP("Image"), "picture"},
    };
    const QString normalColor = QStringLiteral("#797979");
    const QString highlight = DownloadedRows::highlightColor();
    for (const Tab &tab : tabs) {
        const QString base = QStringLiteral(":/image/download_list_widget/") + QLatin1String(tab.icon);
        // For the icon "audio" the normal picture ends in audio_n.png and the lit one in audio_h_
        // plus the brand key and .png, so each brand key needs its own set of lit pictures.
        const QString lit = base + QStringLiteral("_h_%1.png").arg(brandKey());
        tab.button->setText(tr(tab.text));
        tab.button->setTextColor(normalColor, highlight, highlight);
        tab.button->setIcon(base + QStringLiteral("_n.png"), lit, lit);
        connect(tab.button, &ImageButton::sClicked, this, &DownloadedMainWd::onClickTabbar);
    }

    auto *layout = new QHBoxLayout(ui->topbar_wgt);
    layout->setSpacing(16);
    layout->setContentsMargins(40, 31, 0, 28);
    layout->addWidget(ui->allButton);
    // Only the places of the Video and Music tabs swap here. Clicks and counts go by button
    // pointer, so they do not depend on this order.
    if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta")) {
        layout->addWidget(ui->videoBtn);
        layout->addWidget(ui->musicBtn);
    } else {
        layout->addWidget(ui->musicBtn);
        layout->addWidget(ui->videoBtn);
    }
    layout->addWidget(ui->imageBtn);
    layout->addStretch();

    ui->allButton->setChecked(true);
    ui->stack_widget->setCurrentWidget(m_allPage);
}

void DownloadedMainWd::onClickTabbar()
{
    // Works only as a slot: with no signal being delivered sender() is null, which would uncheck
    // every tab and leave the page as it was.
    QObject *clicked = sender();
    for (ImageButton *button : tabButtons())
        button->setChecked(button == clicked);
    if (clicked == ui->allButton)
        ui->stack_widget->setCurrentWidget(m_allPage);
    else if (clicked == ui->musicBtn)
        ui->stack_widget->setCurrentWidget(m_musicPage);
    else if (clicked == ui->videoBtn)
        ui->stack_widget->setCurrentWidget(m_videoPage);
    else if (clicked == ui->imageBtn)
        ui->stack_widget->setCurrentWidget(m_imagePage);
}

void DownloadedMainWd::onUpdateTableWidgetCount(int fileType, int cnt)
{
    ImageButton *button = buttonOfType(ui, fileType);
    if (!button)
        return;
    QString name;
    switch (fileType) {
    case 0:
        name = tr("All");
        break;
    case FILE_MUSIC:
        name = tr("Music");
        break;
    case FILE_VIDEO:
        name = tr("Video");
        break;
    // Only FILE_PHOTO gets here, as a type without a tab has already returned above.
    default:
        name = tr("Image");
        break;
    }
    button->setText(name + QStringLiteral(" (") + QString::number(cnt) + QLatin1Char(')'));
}

void DownloadedMainWd::onAllLibraryData(QVector<LibraryItemPtr> allItems)
{
    // Ends a stepped load that is running or still waiting for the page to show; otherwise the
    // timer would go on adding rows to views that are loaded whole here.
    m_rowTimer.stop();
    m_rowsWaitForShow = false;
    const LibraryAtStart shares = LibraryAtStart::shares(allItems);
    m_allPage->loadDbLibraryItemVec(shares.all);
    m_musicPage->loadDbLibraryItemVec(shares.music);
    m_videoPage->loadDbLibraryItemVec(shares.video);
    m_imagePage->loadDbLibraryItemVec(shares.image);
}

void DownloadedMainWd::loadLibraryInSteps(const LibraryAtStart &checked)
{
    // The records at once (shared out and numbered by the library's
    // reader): a download finished or removed meanwhile meets them in their
    // views, and the rows that follow are made as refills are.
    m_allPage->setLibraryRecords(checked.all);
    m_musicPage->setLibraryRecords(checked.music);
    m_videoPage->setLibraryRecords(checked.video);
    m_imagePage->setLibraryRecords(checked.image);
    m_allPage->takeFilesSeen(checked.filesSeen);
    // A new load starts again at the first step, even if an earlier one was halfway. The timer is
    // stopped first so that a hidden page does not keep making rows from that earlier run.
    m_rowView = 0;
    m_rowTimer.stop();
    m_rowsWaitForShow = !isVisible();
    if (!m_rowsWaitForShow)
        m_rowTimer.start();
}

void DownloadedMainWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Clearing the flag makes a delayed load start once; later shows leave the timer alone.
    if (m_rowsWaitForShow) {
        m_rowsWaitForShow = false;
        m_rowTimer.start();
    }
}

void DownloadedMainWd::addLoadedRows()
{
    bool more = false;
    // Steps 0 to 3 make the rows of All, Music, Video and Image; steps 4 to 7 index the titles of
    // Music, Video, Image and All. Rows of every view thus come before any search titles. A step
    // that reports more work is repeated in the next turn, since the counter moves only when it is
    // done.
    switch (m_rowView) {
    case 0:
        more = m_allPage->addWindowRows(kRowsPerTurn);
        break;
    case 1:
        more = m_musicPage->addWindowRows(kRowsPerTurn);
        break;
    case 2:
        more = m_videoPage->addWindowRows(kRowsPerTurn);
        break;
    case 3:
        more = m_imagePage->addWindowRows(kRowsPerTurn);
        break;
    case 4:
        more = m_musicPage->indexTitles(kTitlesPerTurn);
        break;
    case 5:
        more = m_videoPage->indexTitles(kTitlesPerTurn);
        break;
    case 6:
        more = m_imagePage->indexTitles(kTitlesPerTurn);
        break;
    // Step 7 lands here. When it reports nothing more, the counter goes to 8 and the timer stops,
    // which ends the load.
    default:
        more = m_allPage->indexTitles(kTitlesPerTurn);
        break;
    }
    // One view's rows per turn; the next view begins in the next turn.
    if (!more && ++m_rowView > 7)
        m_rowTimer.stop();
}

void DownloadedMainWd::CheckInvalidFiles()
{
    // The check is started through the All page alone; the other three views are not called from
    // here.
    m_allPage->CheckInvalidFiles();
}

void DownloadedMainWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        return;
    }
    QWidget::changeEvent(event);
}
