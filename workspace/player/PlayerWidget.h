#pragma once

#include "core/LanguageNotify.h"
#include "engine/Playlist.h"
#include "workspace/player/PlayerBackend.h"
#include "workspace/player/LPlayerList.h"

#include <QMediaContent>
#include <QMediaPlayer>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class FocusButton;
class LSlider;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

// The player bar: previous, play or pause, next, thumbnail, title, seek
// slider with played and total time, playback mode, volume and play-queue
// buttons. It plays its own play queue (LPlayerList), loaded from the
// play-queue model's category 1, through a media player backend. The bar
// built last takes the model's media, entry and refresh notices and the
// thumbnail loader's pictures from every bar before it. GUI thread.
class PlayerWidget : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    // Seek slider range.
    static constexpr int kSliderMaximum = 13000;
    // A seek to the very end goes this far before it.
    static constexpr qint64 kEndSeekBackMs = 500;
    // The player tells a song's end this much before the pause the play
    // queue takes before the next song, so that the next song's reader has
    // its first samples ready when the last ones of this song are heard.
    static constexpr int kNextSongHeadStartMs = 400;
    // After a restore, the played time and the volume pop-up follow this
    // much later; the timer is a child named kHistoryVolumeTimerName.
    static constexpr int kRestoreDetailsDelayMs = 5000;
    static const char *const kHistoryVolumeTimerName;
    // The slider's enabled state follows the player's state at each change
    // and, while a song plays, on the ticks of this child timer (200 ms); a
    // stopped or paused player leaves it idle.
    static const char *const kStateTimerName;
    // The play button's property: true while it shows the pause picture
    // (the player plays), false while it shows the play picture.
    static const char *const kPlayButtonPausesProperty;
    // A queue read again (the model's refresh, Play All) comes in parts: the
    // first at once, each next one a turn of the event loop later on the
    // child timer of this name, so that a long queue never holds the window.
    // Whatever acts on the queue meanwhile reads the rest first.
    static constexpr int kFirstQueuePart = 2000;
    static constexpr int kQueuePart = 4000;
    static const char *const kQueueReadTimerName;

    explicit PlayerWidget(QWidget *parent = nullptr);
    ~PlayerWidget() override;

    // A null pixmap clears the thumbnail; any other shows its centred
    // square scaled to 48 x 48. A snapshot file still being decoded for the
    // bar no longer shows when it is ready.
    void setSnapshot(QPixmap pixmap);
    // Closes the play queue and stops the state timer for good (at quit).
    void deleteLaters();
    // Stops the player for good and closes its audio device while the bar
    // still stands: nothing the player reports reaches the bar afterwards.
    // The window's quit calls it on every bar; the destructor does too.
    void stopPlayer();
    // Global position of the volume button's top centre.
    QPoint getVoiceGlobalPos() const;
    // Seeks to the slider value `value` (0..13000) of the current song.
    void changePlayerValue(int value);

    LPlayerList *playList() const { return m_playList; }
    PlayerBackend *backend() const { return m_player; }
    qint64 total() const { return m_total; }
    QString title() const { return m_title; }

    // The arithmetic of the bar, for tests.
    // Slider value of a position: 0 without a length, else within 0..13000.
    static int sliderValueFor(qint64 position, qint64 total);
    // Seek target of a slider value; -1 when nothing is to seek.
    static qint64 seekTargetFor(int value, qint64 total);
    // "mm:ss/mm:ss " (hours shown from one hour on; 24 hours or more and
    // negative values give no text for that side).
    static QString timeText(qint64 position, qint64 total);
    // The middle square of the picture, scaled to 48 x 48.
    static QPixmap thumbnailOf(const QPixmap &pixmap);
    // The note for a song at `path` that failed to load for `failure`: the
    // M4A text only for an M4A file whose audio the player does not play.
    static QString failureNote(PlayerBackend::LoadFailure failure, const QString &path);

    void onLanguageChangedNotify() override;

public slots:
    void onChangeCurrentVolume(int val);
    void onPlayNext();
    void onPlayPre();
    void onTimeout();
    void onUpdateImage(int callbackId, QImage img);

signals:
    void playlistShow();
    void playlistHide();
    void sVoiceCtrlClicked();
    void notifyHistoryVolume(int volume);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onPlaybackModeChanged(LPlayerList::PlaybackMode mode);
    void onCurrentMediaChanged(int fileId, const QMediaContent &media, const QString &title);
    void onCurrentMediaShow(const QMediaContent &media, const QString &title, int position,
                            int duration, int playMode, int volume);
    void onUpdatePlayerThumbnail(int fileId);
    void onPositionChanged(qint64 pos);
    void onStateChanged(QMediaPlayer::State state);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onMediaError(QMediaPlayer::Error error);
    void onRecycleBtnClicked();
    void onPlayBtnClicked();
    void onSliderPressed();
    void onSliderMoved();
    void onClickvValueChanged(int val);
    void onRereshRecordDuration();

    void onModelCurrentMediaChanged(int fileId, const QString &title, const QString &filePath);
    void onModelCurrentMediaStateChanged(int fileId, Playlist::PlaylistState state);
    void onModelRemoveMusic(int fileId);
    void onModelRemoveMusics(const QVector<int> &fileIds);
    void onModelClearMusics(int categoryId);
    void onModelRefreshMusics(int categoryId);
    void onModelAddMusic(int fileId, int playlistId);

private:
    void setupForm();
    void retranslateForm();
    void takeOverModelSignals();
    void setPlayButtonImages(bool toPause);
    // The queue read in parts: the next part of at most `limit` entries (all
    // that are left with a negative limit); the read ends with a part
    // shorter than asked for.
    void readQueuePart(int limit);
    // Reads what is left of the queue now; nothing when no read is under way.
    void finishQueueRead();
    void stopQueueRead();
    // The play button's pictures for both states, the state told by its
    // property kPlayButtonPausesProperty.
    static QString playButtonSheet();
    void refreshPreNextBtnState();
    void refreshDuraiontext(qint64 pos);
    void resetTitle();
    void unloadMedia();
    // The bar holds no song: the player unloaded, the title and times cleared.
    void stopWithoutSong();
    // The failed load of the current song: marked not playable, said so.
    void failCurrentSong();
    static Playlist::PlaylistState playStateOf(QMediaPlayer::State state);
    // Tells the play-queue pop-ups which song is current and its state,
    // unless that is what they last heard from this bar.
    void notifyPlayState(Playlist::PlaylistState state);

    // Form.
    QWidget *m_container = nullptr;       // "widget"
    QPushButton *m_preBtn = nullptr;
    QPushButton *m_playBtn = nullptr;
    QPushButton *m_nextBtn = nullptr;
    QLabel *m_thumbnail = nullptr;
    QWidget *m_progressContainer = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    LSlider *m_slider = nullptr;
    QPushButton *m_recycleBtn = nullptr;
    QPushButton *m_voiceBtn = nullptr;
    FocusButton *m_playlistBtn = nullptr;

    bool m_drag = false;
    qint64 m_total = 0;
    // Where the player stands: its last reported position, or the restored one.
    qint64 m_position = 0;
    QTimer *m_timer = nullptr;
    bool m_closed = false;
    bool m_playerStopped = false;
    bool m_loadFailed = false; // the media set last has failed to load, or none is set
    bool m_noOutputSaid = false; // the user has heard that there is no audio device
    QString m_title;
    PlayerBackend *m_player = nullptr;
    LPlayerList *m_playList = nullptr;
    int m_pendingThumbnailId = -1;
    // What notifyPlayState() last told the pop-ups.
    int m_notifiedFileId = -2;
    Playlist::PlaylistState m_notifiedState = Playlist::StoppedState;
    // Counts the snapshots shown: a decoded file shows only when no other
    // was shown since it was asked for.
    int m_snapshotTicket = 0;
    // The queue read in parts: its category (-1 when none is under way), the
    // last entry id read and the timer of the next part.
    int m_readingCategory = -1;
    int m_readUpTo = 0;
    QTimer *m_queueReadTimer = nullptr;
};
