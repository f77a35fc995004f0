/*
 * Shows one queued song as a row of fixed layout and turns clicks into commands for the shared
 * Playlist. A command changes nothing in the row itself: the marking follows when
 * onCurrentItemStateChanged() is called with the player's current song. That call compares against
 * the file id held at that moment, so setFileId() has to come first, and a row handed another song
 * needs the call again. Colours and pictures come from one sheet, which picks them by object name
 * and by two dynamic properties.
 */
#include "workspace/player/PlaylistItemWd.h"

#include "core/Formatting.h"
#include "engine/Playlist.h"
#include "widgets/OutsideText.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

const char *const PlaylistItemWd::kTitleColor = "#4f4f4f";
const char *const PlaylistItemWd::kGreyColor = "#b4b4b4";
const char *const PlaylistItemWd::kAccentColor = "rgba(28, 141, 252, 1)";

namespace {
const char *const kBrand = "songvane";
// The dynamic properties the rows' sheet reads.
const char *const kCurrentProperty = "current";
const char *const kPlayingProperty = "playing";

// Sets a property the sheet reads and lets the sheet apply again; nothing
// happens when the value is the one set already.
void setStyledProperty(QWidget *widget, const char *name, bool value)
{
    // An unset property also reads as false, so isValid() tells the two apart: the first false is
    // still stored, and only a repeated value returns here.
    if (widget->property(name).toBool() == value && widget->property(name).isValid())
        return;
    widget->setProperty(name, value);
    // Qt matches property selectors when a widget is polished, so a new property value alone would
    // leave the old look in place.
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}
} // namespace

const QString &PlaylistItemWd::rowsStyleSheet()
{
    // Built on the first call and kept. The selectors repeat the object names given in
    // setupForm(), so a name changed in one place only loses its look. %4 completes the icon's
    // path to playlist_music_icon_songvane.png.
    static const QString sheet = QStringLiteral(
        "QLabel#playlistitem_idx{color:%1;font-size: 12px;}"
        "QLabel#playlistitem_title{color:%2;font-size: 12px;}"
        "QLabel#playlistitem_time{color:%1;font-family:open sans;font-size: 12px;}"
        "QLabel#playlistitem_idx[current=\"true\"],QLabel#playlistitem_title[current=\"true\"],"
        "QLabel#playlistitem_time[current=\"true\"]{color:%3;}"
        "QWidget#playlistitem_icon{border-image: url(:/image/playlist_music_icon_%4.png);}"
        "QPushButton#playlistitem_erase_btn{border-color: #00ffffff; border-width: 0px; border-style: solid;"
        " background: transparent; image: url(:/image/playlist_empty.png);}"
        "QPushButton#playlistitem_erase_btn:hover{border-width: 1px 1px 1px 1px;}"
        "QPushButton#playlistitem_erase_btn:pressed{border-width: 2px 1px 1px 2px;}"
        "QPushButton#playlistitem_play_btn{border-color: #00ffffff; border-width: 0px; border-style: solid;"
        " background: transparent; image: url(:/image/playlist_play.png);}"
        "QPushButton#playlistitem_play_btn[playing=\"true\"]{image: url(:/image/playlist_pause.png);}"
        "QPushButton#playlistitem_play_btn:hover{border-width: 1px 1px 1px 1px;}"
        "QPushButton#playlistitem_play_btn:pressed{border-width: 2px 1px 1px 2px;}")
        .arg(QLatin1String(kGreyColor), QLatin1String(kTitleColor), QLatin1String(kAccentColor),
             QLatin1String(kBrand));
    return sheet;
}

PlaylistItemWd::PlaylistItemWd(QWidget *parent)
    : QWidget(parent)
    , m_playlist(Playlist::Instance())
{
    setupForm();
    // No song yet: this hides the icon, shows the number and gives both sheet properties a first
    // value of false.
    onCurrentItemStateChanged(-1, false);
    m_icon->hide();
    connect(m_playBtn, &QPushButton::clicked, this, &PlaylistItemWd::onPlayBtnclicked);
    connect(m_eraseBtn, &QPushButton::clicked, this, &PlaylistItemWd::onEraseBtnClicked);
}

void PlaylistItemWd::setupForm()
{
    setObjectName(QStringLiteral("PlaylistItemWd"));
    resize(480, 35);
    setFocusPolicy(Qt::NoFocus);
    m_index = new QLabel(this);
    m_index->setObjectName(QStringLiteral("playlistitem_idx"));
    m_index->setGeometry(5, 3, 32, 28);
    m_index->setAlignment(Qt::AlignCenter);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("playlistitem_title"));
    m_titleLabel->setGeometry(43, 3, 251, 28);
    m_titleLabel->setMargin(0);
    m_titleLabel->setIndent(5);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("playlistitem_time"));
    m_time->setGeometry(299, 3, 61, 28);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_playBtn = new QPushButton(this);
    m_playBtn->setObjectName(QStringLiteral("playlistitem_play_btn"));
    m_playBtn->setGeometry(395, 8, 18, 18);
    m_eraseBtn = new QPushButton(this);
    m_eraseBtn->setObjectName(QStringLiteral("playlistitem_erase_btn"));
    m_eraseBtn->setGeometry(435, 7, 20, 20);
    for (QPushButton *button : {m_playBtn, m_eraseBtn}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_icon = new QWidget(this);
    m_icon->setObjectName(QStringLiteral("playlistitem_icon"));
    // Lies within the number label's rectangle (5 to 36 across, the icon 10 to 29), which works
    // because onCurrentItemStateChanged() shows just one of the two.
    m_icon->setGeometry(10, 6, 20, 20);
    // Has the style paint this plain QWidget's background, so that the sheet's picture appears.
    m_icon->setAttribute(Qt::WA_StyledBackground);
    retranslateForm();
}

void PlaylistItemWd::retranslateForm()
{
    m_playBtn->setToolTip(format_tooltip_text(tr("Play")));
    m_eraseBtn->setToolTip(format_tooltip_text(tr("Delete")));
}

void PlaylistItemWd::onLanguageChangedNotify()
{
    retranslateForm();
}

// For a row with file id 7, (7, true) gives the icon and the accent, (7, false) the number and the
// accent, (9, true) the number in plain colours. The test for -1 matters because a row without a
// song holds -1 too and would otherwise be marked when nothing is current.
void PlaylistItemWd::onCurrentItemStateChanged(int fileId, bool playing)
{
    // The current song stays marked while paused.
    m_current = fileId != -1 && fileId == m_fileId;
    m_playing = m_current && playing;
    m_index->setVisible(!m_playing);
    m_icon->setVisible(m_playing);
    refreshPlayBtnState(m_playing);
    for (QLabel *label : {m_index, m_titleLabel, m_time})
        setStyledProperty(label, kCurrentProperty, m_current);
}

void PlaylistItemWd::refreshRowTxt(int idx)
{
    m_number = idx;
    m_index->setText(QStringLiteral("%1").arg(idx));
}

void PlaylistItemWd::setTitle(const QString &title)
{
    // The label's text is tested as well because m_title starts out empty: an empty title given
    // first would otherwise pass for one already shown.
    if (title == m_title && !m_titleLabel->text().isEmpty())
        return;
    m_title = title;
    // Measured in the font the sheet gives the label.
    m_titleLabel->ensurePolished();
    // The label is 251 wide with an indent of 5, which leaves 246 for a text cut to 240. The
    // tooltip keeps the full title.
    OutsideText::setLabel(m_titleLabel, format_elide_text(title, m_titleLabel->font(), kTitleWidth));
    m_titleLabel->setToolTip(OutsideText::styledToolTip(title));
}

void PlaylistItemWd::setDuration(const QString &duration)
{
    m_time->setText(duration);
}

// Changes the button's picture only; the next click still goes by m_playing.
void PlaylistItemWd::refreshPlayBtnState(bool playing)
{
    setStyledProperty(m_playBtn, kPlayingProperty, playing);
}

void PlaylistItemWd::onPlayBtnclicked()
{
    // Asks for pause only when this row's song is playing; a paused current song and a song that
    // is not current both ask for play.
    m_playlist->operateMusicState(m_fileId, !m_playing);
}

void PlaylistItemWd::onEraseBtnClicked()
{
    // Names the song by file id, not entry id, so the command does not tell apart two rows of the
    // same song.
    m_playlist->removeMusic(m_fileId);
}

void PlaylistItemWd::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_playlist->operateMusicState(m_fileId, !m_playing);
    QWidget::mouseDoubleClickEvent(event);
}
