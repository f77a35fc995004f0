/*
 * Lays out one song row and carries out its Preview and Download buttons. Both follow the same
 * path: with the lyrics at hand they act at once, otherwise they note the request in pendingAction
 * and start a fetch. onLyricsArrived then stores the reply in the row's song and resumes the noted
 * action, by signal for an open preview and by a second click for a download. setSongInfo has to
 * run before the row is shown, because showEvent takes the names from the song.
 */
#include "workspace/SearchResultItemWd.h"

#include "core/GAnalytics.h"
#include "lyrics/LabelIconUtils.h"
#include "lyrics/LyricFileSaving.h"
#include "lyrics/LyricsSearcher.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/OutsideText.h"
#include "workspace/LyricInfo.h"
#include "workspace/PreviewWd.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The text column fills the height exactly: 22 + 8 + 22 + 8 + 20 = 80, and the 12 pixels above and
// below make it 104.
const int kRowWidth = 747;
const int kRowHeight = 104;

const char kButtonsStyle[] = "QPushButton{border-radius:16px;border:1px solid #4D1C8DFC;color:#1C8DFC;"
                             "font-size:14px;font-weight:460;background:transparent;}"
                             "QPushButton:hover{background:#1A1C8DFC;}";

// Has to keep the same text and context as the marker in PreviewWd.cpp, or one would offer to save
// what the other treats as no lyrics.
QString noLyricsMarker()
{
    return QCoreApplication::translate("QObject", "No Lyrics Available");
}

LyricInfo lyricInfoOf(const _SONG_INFO &song)
{
    // Filled by position. Both kinds of lyrics are strings, so a changed order in LyricInfo would
    // swap them without a compile error.
    return LyricInfo{song.plainLyrics, song.syncedLyrics, song.songInfo};
}

} // namespace

SearchResultItemWd::SearchResultItemWd(QWidget *parent)
    : QWidget(parent)
{
    initUI();
    // One client per row, so that its replies belong to this row's song. As a child it is deleted
    // with the row.
    client = new LyricsSearcher(this);
    connect(m_lookBtn, &QPushButton::clicked, this, &SearchResultItemWd::onPreviewClicked);
    connect(m_downloadBtn, &QPushButton::clicked, this, &SearchResultItemWd::onDownloadClicked);
    connect(client, &LyricsSearcher::sSyncedLyrics, this, &SearchResultItemWd::onLyricsArrived);
}

void SearchResultItemWd::initUI()
{
    setObjectName(QStringLiteral("SearchResultItemWd"));
    setMinimumSize(kRowWidth, kRowHeight);
    auto *rowLayout = new QVBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    auto *widgetAll = new QWidget(this);
    widgetAll->setObjectName(QStringLiteral("widget_all"));
    widgetAll->setStyleSheet(QStringLiteral("QWidget#widget_all{background:transparent;border-radius:8px;}"));
    auto *allLayout = new QHBoxLayout(widgetAll);
    allLayout->setSpacing(0);
    allLayout->setContentsMargins(24, 12, 24, 12);
    rowLayout->addWidget(widgetAll);

    auto *contentWd = new QWidget(widgetAll);
    contentWd->setObjectName(QStringLiteral("contentWd"));
    contentWd->setMaximumHeight(80);
    auto *contentLayout = new QVBoxLayout(contentWd);
    contentLayout->setSpacing(8);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_trackName = new QLabel(contentWd);
    m_trackName->setObjectName(QStringLiteral("label_TrackName"));
    m_trackName->setFixedHeight(22);
    m_trackName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_trackName->setStyleSheet(QStringLiteral("font-size:16px;font-weight:460;color:#101417;"));
    OutsideText::keepPlain(m_trackName);
    contentLayout->addWidget(m_trackName);
    m_artistName = new QLabel(contentWd);
    m_artistName->setObjectName(QStringLiteral("label_ArtistName"));
    m_artistName->setFixedHeight(22);
    m_artistName->setStyleSheet(QStringLiteral("font-size:14px;font-weight:400;color:#101417;"));
    OutsideText::keepPlain(m_artistName);
    contentLayout->addWidget(m_artistName);
    m_duration = new QLabel(contentWd);
    m_duration->setObjectName(QStringLiteral("label_Duration"));
    m_duration->setFixedSize(32, 20);
    m_duration->setAlignment(Qt::AlignCenter);
    m_duration->setStyleSheet(
        QStringLiteral("background:#1A1C8DFC;color:#1C8DFC;font-size:12px;font-weight:509;"));
    contentLayout->addWidget(m_duration);
    allLayout->addWidget(contentWd, 1);
    allLayout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *allBtnWd = new QWidget(widgetAll);
    allBtnWd->setObjectName(QStringLiteral("allBtnWd"));
    allBtnWd->setStyleSheet(QString::fromLatin1(kButtonsStyle));
    auto *buttonsLayout = new QHBoxLayout(allBtnWd);
    buttonsLayout->setSpacing(20);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_lookBtn = new QPushButton(tr(" Preview"), allBtnWd);
    m_lookBtn->setObjectName(QStringLiteral("lookBtn"));
    m_lookBtn->setMinimumSize(106, 32);
    m_lookBtn->setFixedHeight(32);
    m_lookBtn->setCursor(Qt::PointingHandCursor);
    m_lookBtn->setIcon(QIcon(QStringLiteral(":/image/songvane/searchWd/look.png")));
    m_lookBtn->setIconSize(QSize(20, 20));
    buttonsLayout->addWidget(m_lookBtn);
    m_downloadBtn = new QPushButton(QStringLiteral(" Download"), allBtnWd);
    m_downloadBtn->setObjectName(QStringLiteral("downloadBtn"));
    m_downloadBtn->setMinimumSize(123, 32);
    m_downloadBtn->setFixedHeight(32);
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    m_downloadBtn->setIcon(QIcon(QStringLiteral(":/image/songvane/searchWd/download.png")));
    m_downloadBtn->setIconSize(QSize(20, 20));
    buttonsLayout->addWidget(m_downloadBtn);
    allLayout->addWidget(allBtnWd);
}

QString SearchResultItemWd::durationText(int seconds)
{
    // The seconds are padded with zeros to two digits: 245 gives "4:05", 9 gives "0:09" and 3605
    // gives "60:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SearchResultItemWd::setSongInfo(const _SONG_INFO &info)
{
    song = info;
    m_duration->setText(durationText(song.durationSec));
    // Either kind of lyrics counts as known, and so does the marker text in plainLyrics: a song
    // that came with the marker is not fetched again.
    hasLyrics = !song.syncedLyrics.isEmpty() || !song.plainLyrics.isEmpty();
    fileName = sanitizeForFileName(song.artists + QStringLiteral(" - ") + song.fullTitle);
}

void SearchResultItemWd::fetchLyrics()
{
    client->fetchLyrics(song.songInfo);
}

void SearchResultItemWd::showEvent(QShowEvent *event)
{
    // Shortening needs the labels' real width, which the layout has not settled while setSongInfo
    // runs. The full names stay in song, so each show starts from them and not from a text already
    // shortened.
    updateLabelTextWithElide(m_trackName, song.fullTitle);
    updateLabelTextWithElide(m_artistName, song.album + QStringLiteral(" - ") + song.artists);
    QWidget::showEvent(event);
}

void SearchResultItemWd::onPreviewClicked()
{
    pendingAction = PreviewAction;
    // The window owns the dialog and may delete it while exec() runs; the QPointer is then null
    // and the delete at the end does nothing. No member of the row is used after exec().
    QPointer<PreviewWd> dialog = new PreviewWd(window());
    if (hasLyrics) {
        dialog->setLrcInfo(lyricInfoOf(song));
    } else {
        // Drops the receivers of earlier previews. The new connection has the dialog as its
        // context and ends with it: a reply that comes after closing is still stored in the row
        // but displayed nowhere.
        disconnect(this, &SearchResultItemWd::sFinishPreview, nullptr, nullptr);
        PreviewWd *target = dialog;
        connect(this, &SearchResultItemWd::sFinishPreview, target,
                [this, target]() { target->setLrcInfo(lyricInfoOf(song)); });
        fetchLyrics();
        dialog->startPreview();
    }
    dialog->setFileName(fileName);
    dialog->exec();
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search_preview"));
    delete dialog;
}

// Runs up to twice for one download. Without lyrics the first pass asks for the overlay, fetches
// and returns. onLyricsArrived then clicks the button again, and that pass finds hasLyrics set,
// has the overlay removed and saves. Synchronised lyrics are preferred, then plain ones unless
// they hold the marker.
void SearchResultItemWd::onDownloadClicked()
{
    pendingAction = DownloadAction;
    if (!hasLyrics) {
        emit sShowLoadingTip(true);
        fetchLyrics();
        return;
    }
    emit sShowLoadingTip(false);
    if (!song.syncedLyrics.isEmpty()) {
        saveLrcFile(fileName, song.syncedLyrics, this, false, true);
    } else if (!song.plainLyrics.contains(noLyricsMarker())) {
        saveLrcFile(fileName, song.plainLyrics, this, false, true);
    } else {
        AutoCloseFailedBox::show(tr("No Lyrics Available"), QRect(mapToGlobal(QPoint(0, 0)), size()), this, true);
        // Leaves before the analytics event, which is meant for downloads that got as far as
        // saveLrcFile.
        return;
    }
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search_download"));
}

void SearchResultItemWd::onLyricsArrived(const QString &syncedLyrics, const QString &plainLyrics)
{
    // Set before the action resumes, because the click below would otherwise find no lyrics and
    // fetch once more, round and round.
    hasLyrics = true;
    song.syncedLyrics = syncedLyrics;
    song.plainLyrics = plainLyrics;
    // The button clicked last decides: if Download is clicked after a preview was closed early,
    // the reply starts the download.
    if (pendingAction == PreviewAction)
        emit sFinishPreview();
    else if (pendingAction == DownloadAction)
        m_downloadBtn->click();
}
