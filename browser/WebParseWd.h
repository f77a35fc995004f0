#pragma once

#include <QFrame>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QEvent;
class QLabel;
class QWidget;

namespace Ui {
class WebParseWd;
}

// The parse-and-download panel of the site browser. Asked for the page a
// browser tab shows (setUrl), it has the download library parse the page and
// shows the answer: thumbnail, duration, title and views, a column of video
// qualities and one of audio qualities, the subtitle chooser, the save
// folder with its Change button and the Download button. A failed parse
// shows the failure view with Retry; a parse that needs a site log-in hands
// the user to the cookie store's log-in flow and takes the repeated parse's
// answer under the id the library announces.
//
// Three views: loading (loadingBlock), answer (mainBlock and detailBlock)
// and failure (retryBlock). Each browser tab builds one panel, hidden, and
// hides it again on sHideWd().
//
// The Download button builds a download request for the download model
// from the checked quality row; an audio row without a media URL (the
// fallback rows "320k" and "128k" of an answer without audios) becomes a
// quick download, a batch request for the page itself.
//
// GUI thread only: the library's answers and the thumbnails arrive as
// signals over automatic connections.
class WebParseWd : public QFrame
{
    Q_OBJECT
public:
    explicit WebParseWd(QWidget *parent);
    ~WebParseWd() override;

    // Parses a new page: nothing happens when `url` is the page stored;
    // otherwise the panel shows itself, takes the current save location for
    // the path row and starts the parse.
    void setUrl(QString url);

    // Setters the panel uses itself; open to its host.
    void setTitle(QString title);
    void setViewLabel(QString text);
    void setDuration(QString duration);
    // Asks Search for the picture; the placeholder shows until it comes.
    void setThumbnail(QString url);
    void setFileSize(QString size) { fileSize = size; }
    void setBit(int value) { bit = value; }
    void setIsParsed(bool value) { parsed = value; }
    // Leaves the parse: a late answer is dropped.
    void stopParse();
    // Shows the failure view.
    void processFailed();

    // Shows the answer's "data": false, with nothing changed but the stored
    // meta, when its audio, video and image lists are all empty.
    bool fillData(QJsonObject data);
    // Stores data.meta as JSON text; empty without an object there.
    void fillMeta(const QJsonObject &data);
    // Appends the subtitle entries in chooser order: the first entry whose
    // showname is "english" (any case) first, then the others as given.
    void sortSubtitleArry(QJsonArray entries);
    // Hands the page to the batch download as one checked item of `kind`
    // (1 music, 2 video, 3 image) and `quality`; a failure toast instead
    // when `bit` is not 1, 2 or 3.
    void quickDownload(int kind, int quality);

signals:
    // The tab hides the panel (every click of Download).
    void sHideWd();
    // Declared for the tab, which connects it; the panel never emits it.
    void sHideAndStopParse();

public slots:
    void onSearchItemRetryBtnClicked();
    void onSearchItemChangeBtnClicked();
    void onSubtitlesCheckToggled(bool bToggled);
    void onSearchItemQualityDownloadBtnClicked();
    void onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);
    void onUseLocation(int locationId, QString location);
    void onResetParseCallbackIdChange(int newCallbackId, int oldCallbackId);

private slots:
    void onUpdateImage(int callbackId, QImage img);
    void onSubtitlesLanguageChanced(QString text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showPath();
    // Takes the previous answer's columns out of the quality area, their
    // buttons out of the group, and deletes them.
    void clearQualityArea();
    void buildVideoColumn(const QJsonArray &videos, bool &checked, QAbstractButton *&lastButton);
    void buildAudioColumn(const QJsonArray &audios, bool &checked, QAbstractButton *&lastButton);

    Ui::WebParseWd *form;

public:
    // State of the panel, read by its host and its tests.
    QString url;                  // the page being parsed
    int thumbnailRequestId = -1;  // Search's id of the thumbnail asked for
    int parseCallbackId = 0;      // the parse whose answer is awaited; -1 none
    bool parsed = false;
    bool parsing = false;
    bool failed = false;
    QString saveLocation;         // folder shown in the path row
    QString thumbnail;
    QString title;
    QString duration;
    QString fileSize;
    int bit = 0;                  // 1 audio, 2 video, 3 video + audio, 4 image
    QJsonArray subtitles;         // the answer's entries in chooser order
    bool needChangeLocation = false;
    QString changedLocation;
    QButtonGroup *qualityGroup = nullptr;
    QString meta;                 // the answer's "meta" as JSON text
};
