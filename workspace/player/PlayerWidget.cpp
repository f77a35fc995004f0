/*
 * Runs the player bar: it joins a playback backend, a play queue and the shared Playlist model,
 * and shows their state in buttons, title, time label and seek slider. Clicks and model signals
 * ask the queue for a song; the queue answers with currentMediaChanged, whose slot loads and plays
 * it, and the backend's signals then come back to move the slider, label and play button.
 * m_position and m_total keep the last known place and length in milliseconds, and m_loadFailed
 * and m_drag hold back reports that must not act. A queue refreshed by the model is read in parts
 * on a zero-interval timer, so slots that need all of it call finishQueueRead() first. On teardown
 * the player is cut off before the widgets go.
 */
#include "workspace/player/PlayerWidget.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/OutsidePicture.h"
#include "core/SnapshotCache.h"
#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "engine/Search.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/FocusButton.h"
#include "widgets/LSlider.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "workspace/player/PlayerBackend.h"
#include "workspace/player/PlaylistThread.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

const char *const PlayerWidget::kHistoryVolumeTimerName = "historyVolumeTimer";
const char *const PlayerWidget::kStateTimerName = "stateTimer";
// The same name goes into the style sheet's selector and into setProperty(); if the two differed,
// the pause pictures would not show.
const char *const PlayerWidget::kPlayButtonPausesProperty = "pauses";
const char *const PlayerWidget::kQueueReadTimerName = "queueReadTimer";

namespace {
const char *const kBrand = "songvane";
const char *const kAccent = "rgba(28, 141, 252, 1)";
const int kStateTimerMs = 200;
const int kDefaultVolume = 50;
// Pixels of the middle part's width that the title may not use: at a width of 700 a title wider
// than 605 is elided.
const int kTitleReserve = 95;
// One side length serves the label's geometry, the size asked of the picture reader and the final
// scaling, so these stay in step.
const int kThumbnailSide = 48;

// The pattern must hold one %1: "player_pre_h_%1.png" becomes "player_pre_h_songvane.png".
QString brandImage(const char *pattern)
{
    return QString::fromLatin1(pattern).arg(QLatin1String(kBrand));
}

QPushButton *makeButton(QWidget *parent, const char *name, int side)
{
    auto *button = new QPushButton(parent);
    // The sheets select buttons by this object name, so it has to be set before setImageSheet()
    // reads it back.
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // Pictures only: no panel behind the sheets' images.
    button->setFlat(true);
    return button;
}

// A plain image button: normal, hover and disabled pictures.
void setImageSheet(QPushButton *button, const QString &normal, const QString &hover,
                   const QString &disabled)
{
    const QString name = button->objectName();
    QString sheet = QStringLiteral("QPushButton#%1{background: transparent; border: none; image: url(:/image/%2);}"
                                   "QPushButton#%1:hover{image: url(:/image/%3);}")
                        .arg(name, normal, hover);
    // With no disabled picture the rule is left out, and a disabled button keeps its normal
    // picture.
    if (!disabled.isEmpty())
        sheet += QStringLiteral("QPushButton#%1:disabled{image: url(:/image/%2);}").arg(name, disabled);
    button->setStyleSheet(sheet);
}

// Gives "01:05" for 65000 ms and "01:02:05" for 3725000 ms: the hours appear once there is at
// least one.
QString formatClock(qint64 msec)
{
    // A QTime holds less than a day, so a negative time or one of 24 hours and more gives an empty
    // text. What passes is at most 86399999, which fits the int cast below.
    if (msec < 0 || msec >= qint64(24) * 3600 * 1000)
        return QString();
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msec));
    return time.toString(time.hour() == 0 ? QStringLiteral("mm:ss") : QStringLiteral("HH:mm:ss"));
}
} // namespace

PlayerWidget::PlayerWidget(QWidget *parent)
    : QWidget(parent)
{
    // The form comes first because the connections below take its buttons and slider as senders.
    setupForm();

    m_player = PlayerBackend::create(this);
    m_playList = new LPlayerList(this);

    connect(m_playList, &LPlayerList::playbackModeChanged, this, &PlayerWidget::onPlaybackModeChanged);
    connect(m_playList, &LPlayerList::currentMediaChanged, this, &PlayerWidget::onCurrentMediaChanged);
    connect(m_playList, &LPlayerList::currentMediaShow, this, &PlayerWidget::onCurrentMediaShow);
    connect(m_playList, &LPlayerList::sUpdatePlayerThumbnail, this, &PlayerWidget::onUpdatePlayerThumbnail);
    // The song's length is what the player reports once it has read the
    // song: no song is read on this thread to learn it. It may come after
    // the position (a restored or paused song): the label shows where the
    // player stands, as the slider does.
    connect(m_player, &PlayerBackend::durationChanged, this, [this](qint64 duration) {
        // A length of zero or less is ignored, so the stored length of a restored song stays until
        // the player reports a real one.
        if (duration > 0)
            m_total = duration;
        refreshDuraiontext(m_position);
    });
    connect(m_player, &PlayerBackend::positionChanged, this, &PlayerWidget::onPositionChanged);
    connect(m_player, &PlayerBackend::stateChanged, this, &PlayerWidget::onStateChanged);
    connect(m_player, &PlayerBackend::mediaStatusChanged, this, &PlayerWidget::onMediaStatusChanged);
    connect(m_player, &PlayerBackend::error, this, &PlayerWidget::onMediaError);
    connect(m_recycleBtn, &QPushButton::clicked, this, &PlayerWidget::onRecycleBtnClicked);
    connect(m_playBtn, &QPushButton::clicked, this, &PlayerWidget::onPlayBtnClicked);
    connect(m_preBtn, &QPushButton::clicked, this, &PlayerWidget::onPlayPre);
    connect(m_nextBtn, &QPushButton::clicked, this, &PlayerWidget::onPlayNext);
    // The play queue follows the button's focus, not its clicks: gaining the focus shows the queue
    // and losing it hides the queue.
    connect(m_playlistBtn, &FocusButton::sFocus, this, &PlayerWidget::playlistShow);
    connect(m_playlistBtn, &FocusButton::sUnfocus, this, &PlayerWidget::playlistHide);
    connect(m_voiceBtn, &QPushButton::clicked, this, &PlayerWidget::sVoiceCtrlClicked);
    connect(m_slider, &QSlider::sliderPressed, this, &PlayerWidget::onSliderPressed);
    // The seek is made once, on release; while the handle is held, only m_drag is set.
    connect(m_slider, &QSlider::sliderReleased, this, &PlayerWidget::onSliderMoved);
    connect(m_slider, &LSlider::clickvValueChanged, this, &PlayerWidget::onClickvValueChanged);

    takeOverModelSignals();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QString::fromLatin1(kStateTimerName));
    m_timer->setInterval(kStateTimerMs);
    connect(m_timer, &QTimer::timeout, this, &PlayerWidget::onTimeout);
    m_queueReadTimer = new QTimer(this);
    m_queueReadTimer->setObjectName(QString::fromLatin1(kQueueReadTimerName));
    // Single shot with no interval: one part is read when the event loop comes round, and
    // readQueuePart() starts the timer again if more may follow. Clicks and repaints get their
    // turn between parts.
    m_queueReadTimer->setSingleShot(true);
    m_queueReadTimer->setInterval(0);
    connect(m_queueReadTimer, &QTimer::timeout, this, [this] { readQueuePart(kQueuePart); });

    m_slider->setEnabled(false);
    m_playList->setPlaybackMode(LPlayerList::Loop);
    m_player->setVolume(kDefaultVolume);
    // The state timer starts with the first song played (onStateChanged).
    m_playList->setItems(Playlist::Instance()->getCategoryItems(1));
    m_playList->setCurrentIndex(-1);
    m_timeLabel->clear();
    refreshPreNextBtnState();
    // Fills in the texts and tooltips that setupForm() leaves empty. It reads the player's state
    // and the queue's mode, so both must exist by now.
    onLanguageChangedNotify();
}

PlayerWidget::~PlayerWidget()
{
    // First, while every part of the bar stands: closing the audio device
    // may take a while, and nothing of the player may reach the bar after.
    stopPlayer();
    // Destroyed while shown as a window of its own, ~QWidget takes the focus
    // from the play-queue button once this bar is a bare QWidget: the
    // button's focus-out must not reach this bar's signal then.
    m_playlistBtn->disconnect(this);
    m_playList->close();
    m_timer->stop();
}

// Builds the widget tree and its style sheets, but sets no translatable text; retranslateForm()
// and onLanguageChangedNotify() do that, so a change of language needs no rebuild.
void PlayerWidget::setupForm()
{
    setObjectName(QStringLiteral("PlayerWidget"));
    resize(1200, 66);
    setMinimumHeight(64);
    setMaximumHeight(66);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("QWidget#PlayerWidget{\nbackground:#fff;\nborder-top: 1px solid rgba(222, 227, 239, 1); \n}"));
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("widget"));
    m_container->setStyleSheet(QStringLiteral("QWidget#widget{\n\tbackground:#fff;\n \tborder-top: 1px solid rgba(222, 227, 239, 1);\n}"));
    outer->addWidget(m_container);
    auto *row = new QHBoxLayout(m_container);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    // Left: previous, play, next, thumbnail.
    auto *controls = new QWidget(m_container);
    controls->setObjectName(QStringLiteral("widget_2"));
    controls->setMaximumHeight(285);
    // Set on the parent and before the play button exists; from then on setPlayButtonImages()
    // changes only a property of the button.
    controls->setStyleSheet(playButtonSheet());
    auto *controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setSpacing(0);
    controlsLayout->setContentsMargins(39, 0, 0, 0);
    m_preBtn = makeButton(controls, "playwd_prebtn", 28);
    // Stays disabled until refreshPreNextBtnState() finds a song in the queue.
    m_preBtn->setEnabled(false);
    m_playBtn = makeButton(controls, "playwd_playbtn", 40);
    m_nextBtn = makeButton(controls, "playwd_nextbtn", 28);
    m_nextBtn->setEnabled(false);
    auto *thumbnailBox = new QWidget(controls);
    thumbnailBox->setObjectName(QStringLiteral("widget_4"));
    thumbnailBox->setFixedWidth(48);
    m_thumbnail = new QLabel(thumbnailBox);
    m_thumbnail->setObjectName(QStringLiteral("thumbnailLab"));
    m_thumbnail->setGeometry(0, 7, kThumbnailSide, kThumbnailSide);
    controlsLayout->addWidget(m_preBtn);
    controlsLayout->addSpacerItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    controlsLayout->addWidget(m_playBtn);
    controlsLayout->addSpacerItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    controlsLayout->addWidget(m_nextBtn);
    controlsLayout->addSpacerItem(new QSpacerItem(31, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    controlsLayout->addWidget(thumbnailBox);
    controlsLayout->addSpacerItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(controls);

    // Middle: title and time above the seek slider.
    m_progressContainer = new QWidget(m_container);
    m_progressContainer->setObjectName(QStringLiteral("play_pregress_container"));
    // eventFilter() watches this part's size, because the room for the title depends on it and not
    // on the bar's width alone.
    m_progressContainer->installEventFilter(this);
    auto *progressLayout = new QVBoxLayout(m_progressContainer);
    progressLayout->setSpacing(0);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QWidget(m_progressContainer);
    titleRow->setObjectName(QStringLiteral("widget_title"));
    titleRow->setMinimumWidth(500);
    titleRow->setFixedHeight(40);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(0, 12, 10, 0);
    m_titleLabel = new QLabel(titleRow);
    m_titleLabel->setObjectName(QStringLiteral("playwd_musictitle"));
    m_titleLabel->setMinimumHeight(23);
    m_timeLabel = new QLabel(titleRow);
    m_timeLabel->setObjectName(QStringLiteral("playwd_musictime"));
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addSpacerItem(new QSpacerItem(603, 7, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleLayout->addWidget(m_timeLabel);
    auto *sliderRow = new QWidget(m_progressContainer);
    sliderRow->setObjectName(QStringLiteral("widget_3"));
    sliderRow->setFixedHeight(26);
    auto *sliderLayout = new QHBoxLayout(sliderRow);
    sliderLayout->setSpacing(4);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    m_slider = new LSlider(Qt::Horizontal, sliderRow);
    m_slider->setObjectName(QStringLiteral("playwd_progessbar"));
    // The slider counts steps of the whole song, not milliseconds; sliderValueFor() and
    // seekTargetFor() convert between the two.
    m_slider->setRange(0, kSliderMaximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::NoTicks);
    sliderLayout->addWidget(m_slider);
    progressLayout->addWidget(titleRow);
    progressLayout->addWidget(sliderRow);
    row->addWidget(m_progressContainer);

    // Right: mode, volume, play queue.
    auto *system = new QWidget(m_container);
    system->setObjectName(QStringLiteral("playwd_sys_container"));
    system->setFixedWidth(176);
    auto *systemLayout = new QHBoxLayout(system);
    systemLayout->setSpacing(0);
    systemLayout->setContentsMargins(0, 0, 0, 0);
    m_recycleBtn = makeButton(system, "playwd_recyclebtn", 24);
    m_recycleBtn->setIconSize(QSize(33, 33));
    m_voiceBtn = makeButton(system, "playwd_voicebtn", 24);
    m_playlistBtn = new FocusButton(system);
    m_playlistBtn->setObjectName(QStringLiteral("playwd_playlistbtn"));
    m_playlistBtn->setFixedSize(24, 24);
    m_playlistBtn->setCursor(Qt::PointingHandCursor);
    m_playlistBtn->setFocusPolicy(Qt::StrongFocus);
    m_playlistBtn->setFlat(true);
    auto *firstSpacer = new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    systemLayout->addSpacerItem(firstSpacer);
    systemLayout->addWidget(m_recycleBtn);
    systemLayout->addSpacerItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    systemLayout->addWidget(m_voiceBtn);
    systemLayout->addSpacerItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    systemLayout->addWidget(m_playlistBtn);
    systemLayout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addWidget(system);

    // The time goes behind the slider; the system part keeps to the right.
    titleLayout->removeWidget(m_timeLabel);
    m_timeLabel->setParent(sliderRow);
    sliderLayout->addWidget(m_timeLabel);
    firstSpacer->changeSize(32, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    systemLayout->setContentsMargins(0, 0, 24, 0);
    // Of the 169 pixels, the right margin takes 24, the three buttons 72, the two gaps 48 and the
    // end spacer 1. That leaves 24 for the first spacer, which its Expanding policy lets shrink
    // below its hint of 32.
    system->setFixedWidth(169);
    sliderLayout->setContentsMargins(0, 0, 0, 12);
    sliderRow->setStyleSheet(QStringLiteral(
        "QSlider::add-page:horizontal{background:#E6E6E8;height:1px;}"
        "QSlider::sub-page:horizontal{background:%1;height:1px;border-radius:1px;}"
        "QSlider::groove:horizontal{background:transparent;height:2px;border-radius:1px;}"
        "QSlider::handle:horizontal{background:%1;width:10px;height:30px;margin-top:-4px;"
        "margin-bottom:-4px;border-radius:5px;}")
                                 .arg(QLatin1String(kAccent)));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#101417;font-size:14px;}"));
    m_timeLabel->setStyleSheet(QStringLiteral("QLabel{color:#b4b4b4;font-size:12px;}"));

    setPlayButtonImages(false);
    setImageSheet(m_preBtn, QStringLiteral("player_pre.png"), brandImage("player_pre_h_%1.png"),
                  QStringLiteral("player_pre-disable.png"));
    setImageSheet(m_nextBtn, QStringLiteral("player_next.png"), brandImage("player_next_h_%1.png"),
                  QStringLiteral("player_next-disable.png"));
    setImageSheet(m_voiceBtn, QStringLiteral("player_voice.png"), brandImage("player_voice_h_%1.png"),
                  QString());
    setImageSheet(m_playlistBtn, QStringLiteral("player_playlist.png"),
                  brandImage("player_playlist_h_%1.png"), QString());
}

void PlayerWidget::retranslateForm()
{
    setWindowTitle(tr("PlayerWidget"));
    m_titleLabel->setText(tr("No music"));
}

// Makes this bar the listener of the model and of the picture search. The null receivers below cut
// whatever else was connected to these signals, so another object that wants them has to connect
// after this call.
void PlayerWidget::takeOverModelSignals()
{
    Playlist *model = Playlist::Instance();
    disconnect(model, &Playlist::sCurrentMediaChanged, nullptr, nullptr);
    disconnect(model, &Playlist::sCurrentMediaStateChanged, nullptr, nullptr);
    disconnect(model, &Playlist::sRemoveMusic, nullptr, nullptr);
    disconnect(model, &Playlist::sRemoveMusics, nullptr, nullptr);
    disconnect(model, &Playlist::sClearMusics, nullptr, nullptr);
    disconnect(model, &Playlist::sRefreshMusics, nullptr, nullptr);
    disconnect(model, &Playlist::sAddMusic, nullptr, nullptr);
    disconnect(Search::Instance(), &Search::sUpdateImage, nullptr, nullptr);

    connect(model, &Playlist::sCurrentMediaChanged, this, &PlayerWidget::onModelCurrentMediaChanged);
    connect(model, &Playlist::sCurrentMediaStateChanged, this,
            &PlayerWidget::onModelCurrentMediaStateChanged);
    connect(model, &Playlist::sRemoveMusic, this, &PlayerWidget::onModelRemoveMusic);
    connect(model, &Playlist::sRemoveMusics, this, &PlayerWidget::onModelRemoveMusics);
    connect(model, &Playlist::sClearMusics, this, &PlayerWidget::onModelClearMusics);
    connect(model, &Playlist::sRefreshMusics, this, &PlayerWidget::onModelRefreshMusics);
    connect(model, &Playlist::sAddMusic, this, &PlayerWidget::onModelAddMusic);
    connect(Search::Instance(), &Search::sUpdateImage, this, &PlayerWidget::onUpdateImage);
}

// While the property is true, the last three rules override the first three and show the pause
// pictures. The disabled picture is the same in both states.
QString PlayerWidget::playButtonSheet()
{
    // Later rules win among rules as specific as they.
    return QStringLiteral("QPushButton#playwd_playbtn{background: transparent; image: url(:/image/%1);}"
                          "QPushButton#playwd_playbtn:hover{image: url(:/image/%2);}"
                          "QPushButton#playwd_playbtn:disabled{image: url(:/image/player_play-disable.png);}"
                          "QPushButton#playwd_playbtn[%5=\"true\"]{image: url(:/image/%3);}"
                          "QPushButton#playwd_playbtn[%5=\"true\"]:hover{image: url(:/image/%4);}"
                          "QPushButton#playwd_playbtn[%5=\"true\"]:disabled"
                          "{image: url(:/image/player_play-disable.png);}")
        .arg(brandImage("player_play_%1.png"), brandImage("player_hoverplay_%1.png"),
             brandImage("player_pause_%1.png"), brandImage("player_hoverpause_%1.png"),
             QLatin1String(kPlayButtonPausesProperty));
}

void PlayerWidget::setPlayButtonImages(bool toPause)
{
    // The sheet that names both pictures is set once, on the button's
    // parent: a style sheet set anew makes new icons, and each new icon
    // scaled to the button left 6 kB in the pixmap cache at every change
    // between playing and paused. A change of the property re-polishes the
    // button alone, whose icons the parent's parsed sheet keeps.
    if (m_playBtn->property(kPlayButtonPausesProperty) == QVariant(toPause))
        return;
    m_playBtn->setProperty(kPlayButtonPausesProperty, toPause);
    // Setting a property does not make the style look at its selectors again; unpolish followed by
    // polish does, and update() repaints the button with the new picture.
    m_playBtn->style()->unpolish(m_playBtn);
    m_playBtn->style()->polish(m_playBtn);
    m_playBtn->update();
}

// Dresses the button for a mode and leaves the queue's own mode alone, so it also serves a
// restored mode number and a change of language.
void PlayerWidget::onPlaybackModeChanged(LPlayerList::PlaybackMode mode)
{
    QString normal;
    QString hover;
    QString disabled;
    QString tip;
    switch (mode) {
    case LPlayerList::Shuffle:
        normal = QStringLiteral("player_random.png");
        hover = brandImage("player_random_h_%1.png");
        disabled = QStringLiteral("player_random-disable.png");
        tip = tr("Shuffle");
        break;
    case LPlayerList::Repeat:
        normal = QStringLiteral("player_recycle-1.png");
        hover = brandImage("player_recycle-1_h_%1.png");
        disabled = QStringLiteral("player_recycle-1-disable.png");
        tip = tr("Repeat");
        break;
    // Loop lands here, and so does a restored number that matches no mode.
    default:
        normal = QStringLiteral("player_recycle.png");
        hover = brandImage("player_recycle_h_%1.png");
        disabled = QStringLiteral("player_recycle-disable.png");
        tip = tr("Loop");
        break;
    }
    m_recycleBtn->setStyleSheet(QStringLiteral("QPushButton\n{\n\tborder-radius:10px;\n\timage: url(:/image/%1); \n}\n"
                                               "QPushButton:disabled\n{\n\timage: url(:/image/%2); \n}"
                                               "QPushButton:hover\n{\n\timage: url(:/image/%3); \n}")
                                    .arg(normal, disabled, hover));
    m_recycleBtn->setToolTip(format_tooltip_text(tip));
}

void PlayerWidget::onCurrentMediaChanged(int fileId, const QMediaContent &media, const QString &title)
{
    // Done before the check for empty media, so an entry with nothing to load is marked seen too.
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
    if (media.isNull())
        return;
    // Unknown until the player reports it.
    m_total = 0;
    // Cleared before setMedia(), since a failure reported as early as that call already belongs to
    // the new song and must not be swallowed.
    m_loadFailed = false;
    // Worked out again for each song from the queue thread's current pace plus a fixed head start,
    // and handed over before the song is loaded.
    m_player->setEndLeadMs(PlaylistThread::paceIntervalMs() + kNextSongHeadStartMs);
    m_player->setMedia(media);
    m_player->play();
    m_title = title;
    resetTitle();
    refreshPreNextBtnState();
    // A player that goes on playing from one song into the next reports no
    // change of state: the pop-ups hear of the new song all the same.
    notifyPlayState(playStateOf(m_player->state()));
}

// Shows a restored song without playing it: the media is loaded and the slider, position, volume
// and mode button are set, but play() is not called. The play button starts it later through its
// usual path.
void PlayerWidget::onCurrentMediaShow(const QMediaContent &media, const QString &title, int position,
                                      int duration, int playMode, int volume)
{
    if (media.isNull())
        return;
    m_title = title;
    resetTitle();
    m_loadFailed = false;
    m_player->setMedia(media);
    // The stored length stands in until the player reports its own, so the slider has something to
    // divide by: 15000 of 60000 ms puts it at a quarter.
    m_total = duration;
    m_position = position;
    m_slider->setValue(sliderValueFor(position, duration));
    m_player->setPosition(position);
    m_player->setVolume(volume);
    onPlaybackModeChanged(LPlayerList::PlaybackMode(playMode));
    // The time label and the volume notice follow after a delay, and the timer belongs to this
    // bar.
    startOwnedSingleShot(this, QString::fromLatin1(kHistoryVolumeTimerName), kRestoreDetailsDelayMs,
                         [this] { onRereshRecordDuration(); });
}

// Uses the position and volume of the moment it runs, not those handed over at the restore, so a
// seek or volume change made during the delay is what gets shown.
void PlayerWidget::onRereshRecordDuration()
{
    refreshDuraiontext(m_position);
    emit notifyHistoryVolume(m_player->volume());
}

void PlayerWidget::onUpdatePlayerThumbnail(int fileId)
{
    const LibraryItemPtr item = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    // An id with no library entry leaves the picture that is showing.
    if (!item)
        return;
    // The row's snapshot may come from a site: only a picture of our own
    // cache is opened, and it is decoded on the shared picture thread, just
    // large enough for its square.
    if (!is_cached_snapshot(item->snapshot) || !is_png_file(item->snapshot)) {
        setSnapshot(QPixmap());
        return;
    }
    // The ticket tells a late picture from a current one. If this read gets ticket 5 and another
    // picture is set meanwhile, the counter is at 6 or more and the late answer is dropped;
    // otherwise a slow read could put the last song's picture on the new song.
    const int ticket = ++m_snapshotTicket;
    OutsidePicture::readLater(
        item->snapshot, QSize(kThumbnailSide, kThumbnailSide), this,
        [this, ticket](const QImage &image) {
            if (ticket == m_snapshotTicket)
                setSnapshot(QPixmap::fromImage(image));
        },
        OutsidePicture::Fit::Covering);
}

void PlayerWidget::onUpdateImage(int callbackId, QImage img)
{
    // Pictures found for another request are ignored.
    if (callbackId == m_pendingThumbnailId)
        setSnapshot(QPixmap::fromImage(img));
}

// Cuts the largest centred square and scales it: a 300 by 200 picture loses 50 pixels on the left
// and on the right, and the 200 by 200 middle becomes 48 by 48. The ratio can be ignored because
// the cut is already square.
QPixmap PlayerWidget::thumbnailOf(const QPixmap &pixmap)
{
    const int side = qMin(pixmap.width(), pixmap.height());
    const QPixmap square = pixmap.copy((pixmap.width() - side) / 2, (pixmap.height() - side) / 2, side, side);
    return square.scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PlayerWidget::setSnapshot(QPixmap pixmap)
{
    // Raised on clearing as well as on setting, so a read still under way cannot bring an old
    // picture back.
    ++m_snapshotTicket;
    if (pixmap.isNull()) {
        m_thumbnail->clear();
        return;
    }
    m_thumbnail->setPixmap(thumbnailOf(pixmap));
}

// Position 30000 of 120000 gives a quarter of kSliderMaximum, cut down to a whole step.
int PlayerWidget::sliderValueFor(qint64 position, qint64 total)
{
    // The length is 0 until the player reports it; this avoids the division and keeps the handle
    // at the left.
    if (total <= 0)
        return 0;
    const double value = double(position) / double(total) * kSliderMaximum;
    // A player may report a position a little past the length, so the result is held within the
    // slider's range.
    return int(qBound(0.0, value, double(kSliderMaximum)));
}

// The reverse of sliderValueFor(): half of the slider in a song of 200000 ms gives 100000. A
// result of -1 means that no length is known and the caller must not seek.
qint64 PlayerWidget::seekTargetFor(int value, qint64 total)
{
    if (total <= 0)
        return -1;
    qint64 target = qint64(double(total) * (value / double(kSliderMaximum)));
    // The far right end would seek to the very end of the song; the target steps back by
    // kEndSeekBackMs so that something is left to play. In a song shorter than that step, the
    // bound below turns the negative target into 0.
    if (target == total)
        target = total - kEndSeekBackMs;
    return qBound(qint64(0), target, total);
}

// 65000 of 200000 ms reads "01:05/03:20 ", with a space at the end. An unknown length of 0 shows
// as "00:00".
QString PlayerWidget::timeText(qint64 position, qint64 total)
{
    return formatClock(position) + QLatin1Char('/') + formatClock(total) + QLatin1Char(' ');
}

void PlayerWidget::onPositionChanged(qint64 pos)
{
    m_position = pos;
    // During a drag the handle belongs to the user: moving it here would pull it away from the
    // mouse. The label goes on following the player, and nothing is recorded for the history.
    if (!m_drag) {
        m_slider->setValue(sliderValueFor(pos, m_total));
        m_playList->recordCurrentMediaInfo(int(pos), int(m_total), m_player->volume());
    }
    refreshDuraiontext(pos);
}

// Takes the position as an argument so that the paths that end a song can show 0 without waiting
// for the player to report it.
void PlayerWidget::refreshDuraiontext(qint64 pos)
{
    m_timeLabel->setText(timeText(pos, m_total));
}

void PlayerWidget::onSliderPressed()
{
    // Holds until changePlayerValue() clears it.
    m_drag = true;
}

void PlayerWidget::onSliderMoved()
{
    changePlayerValue(m_slider->value());
}

void PlayerWidget::onClickvValueChanged(int val)
{
    // setValue() brings the clicked value into the slider's range, so the value is read back
    // instead of using val.
    m_slider->setValue(val);
    changePlayerValue(m_slider->value());
}

void PlayerWidget::changePlayerValue(int value)
{
    const qint64 target = seekTargetFor(value, m_total);
    if (target >= 0)
        m_player->setPosition(target);
    // Cleared even when no seek was made, or the handle would stop following the player after a
    // drag on a song of unknown length. It comes after setPosition(), so position reports sent
    // from inside that call still count as part of the drag.
    m_drag = false;
}

Playlist::PlaylistState PlayerWidget::playStateOf(QMediaPlayer::State state)
{
    switch (state) {
    case QMediaPlayer::PausedState:
        return Playlist::PausedState;
    case QMediaPlayer::PlayingState:
        return Playlist::PlayingState;
    case QMediaPlayer::StoppedState:
        break;
    }
    return Playlist::StoppedState;
}

// Passes a state on only if the song or the state differs from what was last told. Song 7 going
// from playing to paused is told, and so is a step from playing song 7 to playing song 8; a second
// report of song 8 playing is not.
void PlayerWidget::notifyPlayState(Playlist::PlaylistState state)
{
    const int fileId = m_playList->getCurrentFileId();
    if (fileId == m_notifiedFileId && state == m_notifiedState)
        return;
    m_notifiedFileId = fileId;
    m_notifiedState = state;
    Playlist::Instance()->notifyMusicPlayState(fileId, state);
}

void PlayerWidget::onStateChanged(QMediaPlayer::State state)
{
    switch (state) {
    case QMediaPlayer::PausedState:
        setPlayButtonImages(false);
        break;
    case QMediaPlayer::PlayingState:
        setPlayButtonImages(true);
        break;
    case QMediaPlayer::StoppedState:
        // The length is kept on a stop, so a song of 200000 ms goes back to "00:00/03:20 ".
        m_position = 0;
        m_slider->setValue(0);
        setPlayButtonImages(false);
        refreshDuraiontext(0);
        break;
    }
    const bool playing = m_player->state() == QMediaPlayer::PlayingState;
    m_playBtn->setToolTip(format_tooltip_text(playing ? tr("Pause") : tr("Play")));
    // Called directly so that the slider is enabled or disabled at once, not at the timer's next
    // tick.
    onTimeout();
    // After deleteLaters() the player may still report a state, and that must not start the timer
    // again.
    if (playing && !m_closed)
        m_timer->start();
    else
        m_timer->stop();
    notifyPlayState(playStateOf(state));
}

// Turns the backend's load states into steps of the queue. The end of a song is handed to the
// queue, which decides what follows; invalid media takes the same path as an error.
void PlayerWidget::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::BufferedMedia) {
        m_playList->setBackward(false);
        // A device that goes again is said again.
        m_noOutputSaid = false;
    }
    else if (status == QMediaPlayer::EndOfMedia)
        m_playList->mediaEnded();
    else if (status == QMediaPlayer::InvalidMedia)
        // Some players say only this of a song they cannot open.
        failCurrentSong();
}

void PlayerWidget::onMediaError(QMediaPlayer::Error error)
{
    // Backends can send the error signal with NoError, for example when an error is reset, and
    // that must not mark a song as failed.
    if (error != QMediaPlayer::NoError)
        failCurrentSong();
}

void PlayerWidget::failCurrentSong()
{
    // A player may report one failed load more than once (an error and an
    // invalid-media status): the user hears of it once.
    if (m_loadFailed)
        return;
    m_loadFailed = true;
    // The bar stays on the song that failed, with its title: it never moves
    // on to another song by itself, which would play a song the user did not
    // pick under the eyes of one who did.
    const QSharedPointer<PlaylistItem> item = m_playList->currentMedia();
    if (!item)
        return;
    const PlayerBackend::LoadFailure failure = m_player->loadFailure();
    if (failure == PlayerBackend::LoadFailure::NoAudioOutput) {
        // Not the song's fault: it stays playable, and the user hears of
        // the missing device once.
        m_loadFailed = false;
        // With the flag cleared, the next attempt on the same song is handled as a new one.
        // m_noOutputSaid is what keeps the note from coming up again, until some song reaches the
        // buffered state.
        if (m_noOutputSaid)
            return;
        m_noOutputSaid = true;
    } else {
        // Set on the item the queue holds, since currentMedia() gives a shared pointer and not a
        // copy.
        item->valid = false;
    }
    // The note gets a rectangle of the bar's size, 300 pixels higher on the screen: for a bar at y
    // 900 it starts at y 600.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0)) - QPoint(0, 300);
    AutoCloseFailedBox::show(failureNote(failure, item->path), QRect(topLeft, size()), this, true);
}

// Unsupported audio has its own text for names ending in .m4a, in upper or lower case; for other
// names it falls through to the general text, as an unknown failure does.
QString PlayerWidget::failureNote(PlayerBackend::LoadFailure failure, const QString &path)
{
    switch (failure) {
    case PlayerBackend::LoadFailure::FileMissing:
        return tr("The song's file is missing.");
    case PlayerBackend::LoadFailure::FileUnreadable:
        return tr("The song's file cannot be read.");
    case PlayerBackend::LoadFailure::NoAudioOutput:
        return tr("There is no audio device to play on.");
    case PlayerBackend::LoadFailure::AudioNotSupported:
        if (path.endsWith(QLatin1String(".m4a"), Qt::CaseInsensitive))
            return tr("M4A audio is not supported on %1").arg(AppInfo::Instance()->appName());
        break;
    case PlayerBackend::LoadFailure::Unknown:
        break;
    }
    return tr("This song cannot be played.");
}

void PlayerWidget::onPlayBtnClicked()
{
    // Play or pause is the user's word on what plays: a step to the next
    // song that the end of this one asked for is dropped.
    m_playList->dropPendingSteps();
    // With no song chosen yet, the first click picks the first song of the queue. play() is not
    // called here: loading and playing are the work of onCurrentMediaChanged().
    if (!m_playList->currentMedia()) {
        if (m_playList->mediaCount() > 0)
            m_playList->setCurrentIndex(0);
        return;
    }
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void PlayerWidget::onPlayPre()
{
    // The whole queue must be in before a step, or a step back from the first song would work with
    // the end of the part read so far instead of the real end.
    finishQueueRead();
    // With a single song there is nowhere to step to, so the button leaves it as it is.
    if (m_playList->mediaCount() > 1)
        m_playList->preMedia(true);
}

void PlayerWidget::onPlayNext()
{
    finishQueueRead();
    if (m_playList->mediaCount() > 1)
        m_playList->nextMedia(true);
}

// Each click moves one on in the circle Loop, Shuffle, Repeat and back to Loop.
void PlayerWidget::onRecycleBtnClicked()
{
    LPlayerList::PlaybackMode next = LPlayerList::Repeat;
    switch (m_playList->playbackMode()) {
    case LPlayerList::Loop:
        next = LPlayerList::Shuffle;
        break;
    case LPlayerList::Shuffle:
        next = LPlayerList::Repeat;
        break;
    case LPlayerList::Repeat:
        next = LPlayerList::Loop;
        break;
    }
    m_playList->setPlaybackMode(next);
    // The refresh treats Shuffle differently from the other modes, so it runs again after a change
    // of mode.
    refreshPreNextBtnState();
}

// There is nothing to seek in while the player is stopped. This runs every 200 ms while a song
// plays and once at each change of state.
void PlayerWidget::onTimeout()
{
    m_slider->setEnabled(m_player->state() != QMediaPlayer::StoppedState);
}

void PlayerWidget::onChangeCurrentVolume(int val)
{
    m_player->setVolume(val);
}

void PlayerWidget::unloadMedia()
{
    // No song is loaded: whatever the player reports of the empty media is
    // no failed song.
    m_loadFailed = true;
    m_player->stop();
    m_player->setMedia(QMediaContent(QUrl(QString())));
}

void PlayerWidget::refreshPreNextBtnState()
{
    const bool hasItems = m_playList->mediaCount() > 0;
    m_preBtn->setEnabled(hasItems);
    m_nextBtn->setEnabled(hasItems);
    // In Shuffle only the two step buttons are brought up to date; unloading for an empty queue
    // and setting the slider belong to the other modes.
    if (m_playList->playbackMode() == LPlayerList::Shuffle)
        return;
    if (!hasItems) {
        unloadMedia();
        m_slider->setEnabled(false);
    } else {
        m_slider->setEnabled(m_player->state() != QMediaPlayer::StoppedState);
    }
}

// Fits the title to the middle part: at a width of 800 it may take 705 pixels. A longer title is
// elided and the whole of it goes into the tooltip; a title that fits clears the tooltip, so that
// the last song's text does not linger there.
void PlayerWidget::resetTitle()
{
    const QString text = m_title.isEmpty() ? tr("No music") : m_title;
    const int available = m_progressContainer->width() - kTitleReserve;
    if (format_text_width(text, m_titleLabel->font()) > available) {
        OutsideText::setLabel(m_titleLabel, format_elide_text(text, m_titleLabel->font(), available));
        m_titleLabel->setToolTip(OutsideText::styledToolTip(m_title));
    } else {
        OutsideText::setLabel(m_titleLabel, text);
        m_titleLabel->setToolTip(QString());
    }
}

void PlayerWidget::onModelCurrentMediaChanged(int fileId, const QString &title, const QString &filePath)
{
    // Play All's first song is in the first part read.
    if (!m_playList->holds(fileId))
        finishQueueRead();
    // Added before playMusic(), so that the queue has an entry for this song to play.
    m_playList->addMedia(fileId, title, filePath);
    m_playList->playMusic(fileId);
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
}

void PlayerWidget::onModelCurrentMediaStateChanged(int fileId, Playlist::PlaylistState state)
{
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
    // The song asked for may sit in a part not read yet, so the rest is read before the queue
    // looks for it.
    if (!m_playList->holds(fileId))
        finishQueueRead();
    if (state == Playlist::PlayingState) {
        m_playList->playMusic(fileId);
    } else if (m_playList->pauseMusic(fileId)) {
        // A step that the end of a song asked for could still be waiting; left in place, it would
        // start the next song after the user paused. The player is paused only if the queue agrees
        // that this song is the one to pause.
        m_playList->dropPendingSteps();
        m_player->pause();
    }
}

void PlayerWidget::onModelRemoveMusic(int fileId)
{
    // The removal has to see the whole queue, and the count below must not take a queue that is
    // only partly read for an empty one.
    finishQueueRead();
    m_playList->removeMusic(fileId);
    if (m_playList->mediaCount() == 0)
        stopWithoutSong();
    refreshPreNextBtnState();
}

void PlayerWidget::onModelRemoveMusics(const QVector<int> &fileIds)
{
    finishQueueRead();
    // The songs go together: the player stops on one of them instead of
    // loading (and marking seen) each next one as the one before leaves.
    if (m_playList->removeMusics(fileIds) || m_playList->mediaCount() == 0)
        stopWithoutSong();
    refreshPreNextBtnState();
}

// Brings the bar to its state without a song. The title is cleared before resetTitle(), which then
// shows "No music", and the id -1 tells the model's listeners that no song is current.
void PlayerWidget::stopWithoutSong()
{
    m_title.clear();
    unloadMedia();
    Playlist::Instance()->notifyMusicPlayState(-1, Playlist::StoppedState);
    resetTitle();
    // With the length at 0 too, the label reads "00:00/00:00 " instead of keeping the last song's
    // length.
    m_total = 0;
    refreshDuraiontext(0);
}

void PlayerWidget::onModelClearMusics(int)
{
    // Comes first: a read still under way would fill the queue again after it was cleared.
    stopQueueRead();
    m_title.clear();
    m_playList->clear();
    unloadMedia();
    Playlist::Instance()->notifyMusicPlayState(-1, Playlist::StoppedState);
    refreshPreNextBtnState();
    resetTitle();
    m_total = 0;
    refreshDuraiontext(0);
}

void PlayerWidget::onModelRefreshMusics(int categoryId)
{
    // Drops a read of the category before, whose next part would otherwise land in the new queue.
    stopQueueRead();
    m_playList->clear();
    m_readingCategory = categoryId;
    m_readUpTo = 0;
    // The first part is read at once and not by the timer, so that refreshPreNextBtnState() below
    // finds songs and does not unload the player as it does for an empty queue.
    readQueuePart(kFirstQueuePart);
    refreshPreNextBtnState();
}

// Reads up to limit entries and appends them; a negative limit reads all that is left. The id of
// the last entry is kept as the place to go on from.
void PlayerWidget::readQueuePart(int limit)
{
    if (m_readingCategory < 0)
        return;
    const QVector<PlaylistItemPtr> part = Playlist::Instance()->getCategoryItems(m_readingCategory, m_readUpTo, limit);
    if (!part.isEmpty()) {
        m_readUpTo = part.last()->id;
        m_playList->appendItems(part);
    }
    // A part that is not full is the last. With parts of 100, a queue of 250 comes as 100, 100 and
    // 50, and the 50 ends the read; a queue of 200 needs a third, empty part to find its end.
    if (limit < 0 || part.size() < limit)
        stopQueueRead();
    else
        m_queueReadTimer->start();
}

// Reads the rest in one go, before the caller goes on. With no read under way readQueuePart()
// returns at once, so callers need not check first.
void PlayerWidget::finishQueueRead()
{
    readQueuePart(-1);
}

// Both steps are needed: -1 is the mark that no category is being read, and the timer may already
// be set to fetch the next part.
void PlayerWidget::stopQueueRead()
{
    m_readingCategory = -1;
    m_queueReadTimer->stop();
}

void PlayerWidget::onModelAddMusic(int, int playlistId)
{
    // The new entry is stored already: a read under way takes it with the
    // rest of the queue.
    const int reading = m_readingCategory;
    finishQueueRead();
    if (const PlaylistItemPtr item = Playlist::Instance()->getPlaylistItem(playlistId)) {
        // If a read was under way and the queue now holds the song, adding it would list it twice.
        // With no read under way it is added even if the queue already has the same file.
        if (reading < 0 || !m_playList->holds(item->fileId))
            m_playList->addMedia(item);
    }
}

QPoint PlayerWidget::getVoiceGlobalPos() const
{
    // The middle of the button's top edge in screen coordinates, so that a pop-up can be placed
    // above it: 12 pixels in for a button 24 wide.
    return m_voiceBtn->mapToGlobal(QPoint(m_voiceBtn->width() / 2, 0));
}

void PlayerWidget::stopPlayer()
{
    // May be called ahead of the destructor, which calls it again; the flag makes the second call
    // do nothing.
    if (m_playerStopped)
        return;
    m_playerStopped = true;
    m_timer->stop();
    // Cut before stop(), whose change of state would otherwise run onStateChanged() on a bar that
    // is going away.
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->setMedia(QMediaContent());
}

// Ends the bar's own work but, despite its name, deletes nothing. m_closed keeps later player
// reports from starting the state timer again.
void PlayerWidget::deleteLaters()
{
    m_closed = true;
    stopQueueRead();
    m_playList->close();
    m_timer->stop();
}

void PlayerWidget::onLanguageChangedNotify()
{
    retranslateForm();
    const bool playing = m_player->state() == QMediaPlayer::PlayingState;
    m_playBtn->setToolTip(format_tooltip_text(playing ? tr("Pause") : tr("Play")));
    m_preBtn->setToolTip(format_tooltip_text(tr("Previous")));
    m_nextBtn->setToolTip(format_tooltip_text(tr("Next")));
    m_voiceBtn->setToolTip(format_tooltip_text(tr("Volume")));
    m_playlistBtn->setToolTip(format_tooltip_text(tr("Playlist")));
    // Run again only for the tooltip, whose text depends on the mode; the mode stays as it is.
    onPlaybackModeChanged(m_playList->playbackMode());
    // Has to come last: retranslateForm() has just written "No music" over the title of the
    // current song.
    resetTitle();
}

void PlayerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resetTitle();
}

bool PlayerWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The title is fitted to the middle part, which the layout sizes after
    // the bar's own resize when the bar is first shown.
    if (watched == m_progressContainer && event->type() == QEvent::Resize)
        resetTitle();
    // The filter only looks on: the resize goes to its widget as usual.
    return QWidget::eventFilter(watched, event);
}

void PlayerWidget::closeEvent(QCloseEvent *event)
{
    m_playList->close();
    QWidget::closeEvent(event);
}

// A QWidget subclass with its own paintEvent() has to draw this primitive itself for the style
// sheet's background and top border to appear.
void PlayerWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
