#pragma once

#include "lyrics/_SONG_INFO.h"

#include <QString>
#include <QWidget>

class LyricsSearcher;
class QLabel;
class QPushButton;

// One song of the lyrics search page's result list: title, album and
// artists, duration, and the Preview and Download buttons. A song that came
// without lyrics gets them from the row's own lyrics client when a button
// asks; once known they are kept and never asked for again. GUI thread; the
// row, its client and its pending replies go with the list item.
class SearchResultItemWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchResultItemWd(QWidget *parent = nullptr);

    // Takes the song: duration text, whether its lyrics are known, and the
    // base name for saving.
    void setSongInfo(const _SONG_INFO &info);
    // Asks the row's client for the song's lyrics.
    void fetchLyrics();

    // "m:ss": whole minutes (not padded, may exceed 59), then the seconds.
    static QString durationText(int seconds);

    _SONG_INFO songInfo() const { return song; }
    bool lyricsKnown() const { return hasLyrics; }

signals:
    // True when a download waits for the lyrics, false when it goes ahead.
    void sShowLoadingTip(bool bVisible);
    // The lyrics a preview asked for have arrived.
    void sFinishPreview();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum PendingAction { NoAction = 0, PreviewAction = 1, DownloadAction = 2 };

    void initUI();
    void onPreviewClicked();
    void onDownloadClicked();
    void onLyricsArrived(const QString &syncedLyrics, const QString &plainLyrics);

    _SONG_INFO song;
    QString fileName;
    bool hasLyrics = false;
    LyricsSearcher *client = nullptr;
    int pendingAction = NoAction;

    QLabel *m_trackName = nullptr;
    QLabel *m_artistName = nullptr;
    QLabel *m_duration = nullptr;
    QPushButton *m_lookBtn = nullptr;
    QPushButton *m_downloadBtn = nullptr;
};
