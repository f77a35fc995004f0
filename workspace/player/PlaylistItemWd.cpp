#include "workspace/player/PlaylistItemWd.h"

#include "core/Formatting.h"
#include "engine/Playlist.h"
#include "widgets/OutsideText.h"

#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>

const char *const PlaylistItemWd::kTitleColor = "#4f4f4f";
const char *const PlaylistItemWd::kGreyColor = "#b4b4b4";
const char *const PlaylistItemWd::kAccentColor = "rgba(28, 141, 252, 1)";

namespace {
const char *const kBrand = "songvane";
} // namespace

PlaylistItemWd::PlaylistItemWd(int entryId, QListWidgetItem *item, QWidget *parent)
    : QWidget(parent)
    , m_entryId(entryId)
    , m_item(item)
    , m_playlist(Playlist::Instance())
{
    setupForm();
    onCurrentItemStateChanged(-1, false);
    const int row = m_item && m_item->listWidget() ? m_item->listWidget()->row(m_item) : 0;
    refreshRowTxt(row + 1);
    m_icon->hide();
    m_icon->setStyleSheet(QStringLiteral("QWidget#playlistitem_icon{border-image: url(:/image/playlist_music_icon_%1.png);}")
                              .arg(QLatin1String(kBrand)));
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
    m_icon->setGeometry(10, 6, 20, 20);
    m_icon->setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QPushButton#playlistitem_erase_btn{border-color: #00ffffff; border-width: 0px; border-style: solid;"
        " background: transparent; image: url(:/image/playlist_empty.png);}"
        "QPushButton#playlistitem_erase_btn:hover{border-width: 1px 1px 1px 1px;}"
        "QPushButton#playlistitem_erase_btn:pressed{border-width: 2px 1px 1px 2px;}"
        "QPushButton#playlistitem_play_btn{border-color: #00ffffff; border-width: 0px; border-style: solid;"
        " background: transparent; image: url(:/image/playlist_play.png);}"
        "QPushButton#playlistitem_play_btn:hover{border-width: 1px 1px 1px 1px;}"
        "QPushButton#playlistitem_play_btn:pressed{border-width: 2px 1px 1px 2px;}"));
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

void PlaylistItemWd::paintLabels()
{
    const QString accent = QString::fromLatin1(kAccentColor);
    setLabelColor(m_index, m_current ? accent : QString::fromLatin1(kGreyColor));
    setLabelColor(m_titleLabel, m_current ? accent : QString::fromLatin1(kTitleColor));
    setLabelColor(m_time, m_current ? accent : QString::fromLatin1(kGreyColor));
}

void PlaylistItemWd::onCurrentItemStateChanged(int fileId, bool playing)
{
    m_current = fileId != -1 && fileId == m_fileId;
    if (m_current) {
        m_playing = playing;
        m_index->setVisible(!playing);
        m_icon->setVisible(playing);
        refreshPlayBtnState(playing);
        // The current song stays marked while paused.
        const QString accent = QString::fromLatin1(kAccentColor);
        setLabelColor(m_index, accent);
        setLabelColor(m_titleLabel, accent);
        setLabelColor(m_time, accent);
        return;
    }
    m_playing = false;
    m_index->show();
    m_icon->hide();
    refreshPlayBtnState(false);
    paintLabels();
}

void PlaylistItemWd::refreshRowTxt(int idx)
{
    m_index->setText(QStringLiteral("%1").arg(idx));
    // The current song's number stays marked while it is paused.
    setLabelColor(m_index, QString::fromLatin1(m_current ? kAccentColor : kGreyColor));
}

void PlaylistItemWd::setTitle(const QString &title)
{
    m_title = title;
    OutsideText::setLabel(m_titleLabel, format_elide_text(title, m_titleLabel->font(), kTitleWidth));
    m_titleLabel->setToolTip(OutsideText::styledToolTip(title));
    setLabelColor(m_titleLabel, QString::fromLatin1(m_current ? kAccentColor : kTitleColor));
}

void PlaylistItemWd::setDuration(const QString &duration)
{
    m_time->setText(duration);
    setLabelColor(m_time, QString::fromLatin1(m_current ? kAccentColor : kGreyColor));
}

void PlaylistItemWd::refreshPlayBtnState(bool playing)
{
    m_playBtn->setStyleSheet(
        QStringLiteral("QPushButton#playlistitem_play_btn\n{\nborder-color: #00ffffff; \nborder-width: 0px 0px 0px 0px; \n"
                       "background: transparent; \nborder-style: solid; \nimage: url(:/image/%1); \n}\n"
                       "QPushButton#playlistitem_play_btn:hover\n{\nborder-width: 1px 1px 1px 1px; \n}\n"
                       "QPushButton#playlistitem_play_btn : pressed\n{\nborder-width: 2px 1px 1px 2px; \n}")
            .arg(playing ? QStringLiteral("playlist_pause.png") : QStringLiteral("playlist_play.png")));
}

void PlaylistItemWd::setLabelColor(QWidget *label, const QString &colour)
{
    const QString sheet = label->objectName() == QLatin1String("playlistitem_time")
        ? QStringLiteral("QLabel\n{\ncolor:%1;font-family:open sans;\nfont-size: 12px;\n}").arg(colour)
        : QStringLiteral("QLabel\n{\ncolor:%1;\nfont-size: 12px;\n}").arg(colour);
    // Also called while the row paints: an unchanged sheet must not ask for
    // another repaint.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

void PlaylistItemWd::onPlayBtnclicked()
{
    m_playlist->operateMusicState(m_fileId, !m_playing);
}

void PlaylistItemWd::onEraseBtnClicked()
{
    m_playlist->removeMusic(m_fileId);
}

void PlaylistItemWd::paintEvent(QPaintEvent *event)
{
    if (m_item && m_item->listWidget())
        refreshRowTxt(m_item->listWidget()->row(m_item) + 1);
    QWidget::paintEvent(event);
}

void PlaylistItemWd::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_playlist->operateMusicState(m_fileId, !m_playing);
    QWidget::mouseDoubleClickEvent(event);
}
