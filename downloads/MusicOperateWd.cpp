/*
 * Shows one music row and keeps its look in step with the play queue. The queue's signal enters at
 * onMediaStateChanged(), which compares file ids and hands the result to setIsPlaying(); that sets
 * m_playing, which later decides the button, the tooltip, the column colours, the menu and what a
 * click does. Clicks travel the other way, as requests to Playlist, and leave m_playing alone, so
 * the look waits for the queue's next signal.
 */
#include "downloads/MusicOperateWd.h"

#include "core/Formatting.h"
#include "downloads/MusicMoreWd.h"
#include "engine/DataManage.h"

#include <QLabel>
#include <QPushButton>

namespace {
const char kGrey[] = "#b4b4b4";
const char kTitleGrey[] = "#4F4F4F";
// The play button sits this far after the last column.
const int kButtonGap = 15;
} // namespace

MusicOperateWd::MusicOperateWd(int fileId, QListWidgetItem *item, QWidget *parent)
    : LibraryMediaRow(fileId, item, parent)
{
    setObjectName(QStringLiteral("MusicOperateWd"));
    setWindowTitle(QStringLiteral("MusicOperateWd"));
    buildForm(QStringLiteral("music"), QStringLiteral("music_downloading_title"), 3, 28);
    m_musicIcon = new QWidget(this);
    m_musicIcon->setObjectName(QStringLiteral("music_icon"));
    m_musicIcon->setGeometry(15, 3, 28, 28);
    m_musicIcon->setAttribute(Qt::WA_StyledBackground);
    m_musicIcon->setStyleSheet(
        QStringLiteral("QWidget#music_icon { image: url(:/image/mid_operate_music_icon.png); }"));
    setStyleSheet(QStringLiteral("QLabel { font-family: \"Open Sans Light\"; font-size: 14px; color: #2c2c2c; }\n"
                                 "QLabel#music_idx { color: rgba(79,79,79,0.5); }\n"
                                 "QLabel#music_downloading_title { color: #4f4f4f; }\n")
                  + buttonStyle(QStringLiteral("music_more_btn"), QStringLiteral("mid_operate_more.png")));
    finishConstruction();
    connect(Playlist::Instance(), &Playlist::sMediaStateChanged, this, &MusicOperateWd::onMediaStateChanged);
    refreshOperateBtn(false);
    // m_playing starts as false, so the icon begins hidden and the index keeps its place until
    // setIsPlaying() swaps the two.
    m_musicIcon->hide();
    onStateChange(fileId);
    onLanguageChangedNotify();
}

void MusicOperateWd::setLabelColor(QWidget *label, const QString &colour)
{
    // This sheet goes on the label itself, where Qt prefers it to the row's own sheet, even to
    // rules there that name the label. It sets only the colour, so the font still comes from the
    // row.
    setSheet(label, QStringLiteral("QLabel { color:%1; }").arg(colour));
}

void MusicOperateWd::setSheet(QWidget *widget, const QString &sheet)
{
    // Every row hears every change of the player's state. A sheet set anew,
    // even the same one, is parsed into new icons, and each icon painted
    // leaves a copy of its picture in the pixmap cache: only a row whose
    // look changes takes a new sheet.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void MusicOperateWd::colourColumn(QLabel *label, bool title)
{
    if (m_playing)
        setLabelColor(label, QLatin1String(kBlue));
    else
        setLabelColor(label, QLatin1String(title ? kTitleGrey : kGrey));
}

void MusicOperateWd::setIsPlaying(bool isCurrent, bool isPlaying)
{
    // Being current and playing are kept apart. A paused current row (true, false) gets m_playing
    // false, its index and the play icon, yet blue texts; a row that is not current gets grey
    // texts even while another file plays (false, true).
    m_playing = isCurrent && isPlaying;
    m_musicIcon->setVisible(m_playing);
    m_index->setVisible(!m_playing);
    if (isCurrent) {
        refreshOperateBtn(isPlaying);
        for (QLabel *label : {m_date, m_duration, m_size, m_title})
            setLabelColor(label, QLatin1String(kBlue));
    } else {
        refreshOperateBtn(false);
        for (QLabel *label : {m_date, m_duration, m_size})
            setLabelColor(label, QLatin1String(kGrey));
        setLabelColor(m_title, QLatin1String(kTitleGrey));
    }
}

void MusicOperateWd::refreshOperateBtn(bool playing)
{
    setSheet(m_playBtn, buttonStyle(QStringLiteral("music_play_btn"),
                                    playing ? QStringLiteral("mid_operate_pause.png")
                                            : QStringLiteral("mid_operate_music.png")));
    m_playBtn->setToolTip(format_tooltip_text(playing ? tr("Pause") : tr("Play")));
    m_moreBtn->setToolTip(format_tooltip_text(tr("More operations")));
}

void MusicOperateWd::onLanguageChangedNotify()
{
    // Both tooltips are built anew in the current language, while passing m_playing keeps the icon
    // that fits the present state.
    refreshOperateBtn(m_playing);
}

void MusicOperateWd::onMediaStateChanged(int fileId, Playlist::PlaylistState state)
{
    if (fileId == m_fileId)
        markSeen();
    // Signals about other files must get through as well. When the queue moves from file 7 to file
    // 9, the row of 7 receives (false, true), and that is what takes away its blue texts and pause
    // button.
    setIsPlaying(fileId == m_fileId, state == Playlist::PlayingState);
}

void MusicOperateWd::onPlayBtnClicked()
{
    markSeen();
    // The choice rests on the last state the queue reported. A paused row has m_playing false, so
    // it takes the playMusic() branch just like a row that was never played.
    if (m_playing)
        Playlist::Instance()->operateMusicState(m_fileId, false);
    else
        Playlist::Instance()->playMusic(m_fileId, 1);
}

void MusicOperateWd::onAddToPlaylist()
{
    // The report goes out only when the queue's addMusic() returns true, so an add that did not
    // succeed is not announced.
    if (Playlist::Instance()->addMusic(m_fileId, 1))
        emit sAddPlaylist(m_fileId);
}

void MusicOperateWd::onRemove()
{
    // The queue lets go of the file before the base class handles the removal. The base call stays
    // last, so that nothing here touches the row after it.
    Playlist::Instance()->removeMusic(m_fileId);
    LibraryMediaRow::onRemove();
}

LibraryMoreWd *MusicOperateWd::createMore()
{
    // The row is the menu's parent, so Qt destroys the menu with the row at the latest. The
    // playing state is handed over once, here; nothing in this class updates an open menu
    // afterwards.
    auto *more = new MusicMoreWd(this);
    more->setPlaying(m_playing);
    connect(more, &MusicMoreWd::sMorePlaylist, this, &MusicOperateWd::onAddToPlaylist);
    return more;
}

int MusicOperateWd::playButtonX(int x, int) const
{
    return x + kButtonGap;
}

