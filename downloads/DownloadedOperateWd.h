#pragma once

#include "data/LibraryItem.h"
#include "downloads/RowPicture.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One row of the downloaded lists: number, thumbnail with duration and a
// play button, favicon, title with quality and subtitle badges, size,
// format and date, and the open-location and more buttons that show while
// the mouse is over the row. Every action ends in a signal carrying the
// row's file id; the list does the library work. The row fetches its own
// thumbnail and favicon through the download library into the thumbnail
// cache. GUI thread.
class DownloadedOperateWd : public QWidget
{
    Q_OBJECT
public:
    DownloadedOperateWd(int fileId, QListWidgetItem *item, QWidget *parent);
    ~DownloadedOperateWd() override;

    int fileId() const { return m_fileId; }
    int fileType() const { return m_fileType; }
    QListWidgetItem *listItem() const { return m_listItem; }

    // Makes the row a new row for `fileId` on `item` again, keeping its
    // widgets and its connections: what a new row shows before it is
    // filled, no record, no picture on its way, its timer stopped. A list
    // re-points its rows at other records this way instead of making new
    // ones; fill it as a new row afterwards. A row kept aside for later
    // takes -1 and no item.
    void rebind(int fileId, QListWidgetItem *item);

    void setLibraryItemPtr(LibraryItemPtr item);
    LibraryItemPtr libraryItem() const { return m_item; }
    void setIsNew(bool isNew);
    // Whether the number shows the new mark.
    bool isNew() const { return m_isNew; }
    void setDate(const QString &date);
    void setSize(const QString &size);
    void setFormat(const QString &format);
    void setFileType(int type);
    // index + 1, with a leading "0" up to 9.
    void setIndex(int index);
    void showQuality(bool show);
    void setQuality(const QString &quality);
    void showCC(bool show);
    void setCCShowLrc();
    // Hidden when empty or "00:00".
    void setDuration(const QString &duration);
    // A link (cached, or downloaded into the cache) or a local file.
    void setSnapshot(const QString &source);
    // The picture letterboxed into the 124 x 70 thumbnail.
    void setSnapshot(const QPixmap &picture);
    void setFavicon(const QString &source);
    // Call last: fits the title to the width the badges leave.
    void setTitle(const QString &title);

    QListWidget *listWidget() const;
    void show(bool show);
    bool isShow() const;
    void setStatusText(const QString &text, bool show);
    void refreshOperateBtn(const QString &image);
    void setCurOperate(PROGRESS_STATE operate);
    void setFileId(int fileId);

    // The call ids of the running picture downloads; -1 before the first.
    int snapshotCallId() const { return m_snapshot.callId; }
    int faviconCallId() const { return m_favicon.callId; }

signals:
    void sPlayItem(int fileId);
    void sOpenFileLocation(int fileId);
    void sCopyLink(int fileId);
    void sOpenLinkInBrowser(int fileId);
    void sRemoveItem(int fileId);
    void sClickedItem(int fileId);
    void sRightClickedItem(int fileId);
    void sAddPlaylist(int fileId);
    void oprateBtnClicked(int fileId, int type);

public slots:
    void onMoreBtnClicked();
    void onMenu(QPoint pt);
    void onFileLocation();
    void onCopyLink();
    void onOpenLinkInBrowser();
    void onDelete();
    void onAddPlaylist();
    void onOpenLrcLink();
    void onOpenID3Link();
    void onMenuClose();
    void onStateChange(int fileId);
    void onDownloadDone(int callbackId, int threadIdx);
    void onDownloadBegin(int callbackId, int httpCode, int totoalSize);
    void onSDownloadOperateState(int callbackId, int operatecode);
    void onTimerShowTimeout();
    void onHarluneMenuClicked();
    void onHarluneMenu(QPoint pt);
    void onHarluneMenu(int index);
    void fileErrorTip();
    void onPlay();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateTooltips();
    // Whether the file is there; the failure toast when it is not.
    bool fileOrTip();
    // With the file present the line becomes current and the new mark goes.
    bool selectPresentFile();
    // sPlayItem for a present file.
    void play();
    // Requests the picture again after a failure report of `callbackId`,
    // within the bound.
    void reRequest(int callbackId, bool snapshot);
    // Shows a picture file (letterboxed, or as the favicon) once the shared
    // picture thread has read it; `unreadable` runs instead when it does not
    // load or is refused. Only the latest picture of each kind asked for the
    // row's record shows.
    void showSnapshotFile(const QString &path, std::function<void()> unreadable = {});
    void showFaviconFile(const QString &path, std::function<void()> unreadable = {});

    LibraryItemPtr m_item;
    QWidget *m_owner = nullptr;
    QListWidgetItem *m_listItem = nullptr;
    PROGRESS_STATE m_curOperate = PROGRESS_STATE(0);
    int m_fileId = -1;
    int m_fileType = 0;
    QString m_title;
    int m_titleWidth = 0;
    int m_titleShownWidth = 0;
    RowPicture m_snapshot;
    RowPicture m_favicon;
    // Count the pictures asked for; a read picture shows only when it is
    // the latest of its kind.
    int m_snapshotTicket = 0;
    int m_faviconTicket = 0;
    QTimer m_timer;
    bool m_showQuality = false;
    bool m_showCC = false;
    bool m_isNew = false;
    // Set by rebind(): the next title is fitted as a new row fits it.
    bool m_rebound = false;
    // The play button shows the picture icon (a JPG record).
    bool m_photoIcon = false;

    QLabel *m_index = nullptr;
    QLabel *m_snapshotLabel = nullptr;
    QPushButton *m_playBtn = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_faviconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
    QWidget *m_dataLine = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_formatIcon = nullptr;
    QLabel *m_formatLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_locationBtn = nullptr;
    QWidget *m_moreContainer = nullptr;
    QPushButton *m_moreBtn = nullptr;
};
