#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "downloads/RowPicture.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class StdLabel;

// The row of one download task in the downloading list: thumbnail with
// duration, favicon, number, title with its badges, a status line (a state,
// or an error with Retry, Report or Login) or a data line (speed, size,
// format), the progress, and the End Download, state and delete buttons.
// The list pushes every change of the task in through the setters; the row
// turns clicks into request codes (oprateBtnClicked) and delete requests
// (sRemoveItem), both carrying the task's id. It fetches its own thumbnail
// and favicon through the download library into the thumbnail cache.
// GUI thread.
class DownloadingOperateWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    DownloadingOperateWd(int fileId, int state, QListWidgetItem *item, LibraryItemPtr record, QWidget *owner);
    ~DownloadingOperateWd() override;

    int fileId() const { return m_fileId; }
    int state() const { return m_state; }
    int errorCode() const { return m_errorCode; }

    void setTitle(const QString &title);
    // The number, with a leading "0" up to 9.
    void setIndex(int index);
    // Hidden when empty or "00:00".
    void setDuration(const QString &duration);
    void setQuality(const QString &quality);
    void showQuality(bool show);
    void showCC(bool show);
    void setCCShowLrc();
    void setFormat(const QString &format);
    void setSpeed(const QString &speed);
    void setFileSize(const QString &size);
    void setProgress(int percent);
    void setState(int state);
    void setSourceUrl(QString url);
    void setRedirectUrl(const QString &url);
    void setErrorCode(int code);
    void setFileType(int type);
    void setHttpLive(bool isHttpLive);
    // A link: the cached picture, or a download of it into the cache.
    void setSnapshot(const QString &url);
    // Shows the picture one second later.
    void setSnapshot(const QPixmap &picture);
    void setFavicon(const QString &url);
    void setStatusText(const QString &text, bool isError);
    // The untranslated text of the status line, translated again on a
    // language change (the list sets it after setStatusText).
    void setStatusSourceText(const QString &text) { m_statusSource = text; }
    // The status line (true) or the data line.
    void showStatusText(bool show);
    void setLibraryItemPtr(LibraryItemPtr record);
    void refreshTitle(const QString &title);
    void setIsNew(bool isNew);

    // The call ids of the running picture downloads; -1 before the first.
    int snapshotCallId() const { return m_snapshot.callId; }
    int faviconCallId() const { return m_favicon.callId; }

    void onLanguageChangedNotify() override;

signals:
    void oprateBtnClicked(int fileId, PROGRESS_STATE type);
    void sRemoveItem(int fileId);

public slots:
    void onOperateBtnClicked();
    void onEraseBtnClicked();
    void onDownloadingStatusClicked();
    void onCopyLink();
    void onOpenLinkInBrowser();
    void onMenuClose();
    void onEndDownloadClicked();
    void onPrivateVideoLoginClicked();
    void onDownloadDone(int callbackId, int threadIdx);
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onSDownloadOperateState(int callbackId, int operatecode);
    void onTimerShowTimeout();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildForm();
    void refreshOperateBtnStyleSheet();
    void refreshOperateBtn(const QString &normal, const QString &hover);
    void setPixmap(const QString &path);
    void showTitle(int space);
    int badgeSpace(const QLabel *badge) const;
    // Requests the picture again after a failure report of `callbackId`,
    // within the bound.
    void reRequest(int callbackId, bool snapshot);
    // Shows a picture file (letterboxed, or as the favicon) once the shared
    // picture thread has read it; `unreadable` runs instead when it does not
    // load or is refused, `shown` after the thumbnail is shown. Only the
    // latest picture of each kind asked for the row's record shows.
    void showSnapshotFile(const QString &path, std::function<void()> unreadable = {},
                          std::function<void()> shown = {});
    void showFaviconFile(const QString &path, std::function<void()> unreadable = {});

    int m_fileId = -1;
    int m_state = 0;
    LibraryItemPtr m_record;
    QWidget *m_owner = nullptr;
    QListWidgetItem *m_listItem = nullptr;
    int m_errorCode = 0;
    int m_fileType = 0;
    QString m_title;
    int m_titleWidth = 0;
    QString m_sourceUrl;
    QString m_redirectUrl;
    QString m_duration;
    QString m_statusSource;
    RowPicture m_snapshot;
    bool m_snapshotDone = false;
    RowPicture m_favicon;
    // Count the pictures asked for; a read picture shows only when it is
    // the latest of its kind.
    int m_snapshotTicket = 0;
    int m_faviconTicket = 0;
    QTimer m_imageTimer;

    QLabel *m_index = nullptr;
    QLabel *m_snapshotLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_faviconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_liveLabel = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
    StdLabel *m_statusLabel = nullptr;
    QPushButton *m_loginBtn = nullptr;
    QWidget *m_dataLine = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_formatIcon = nullptr;
    QLabel *m_formatLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_progressText2 = nullptr;
    QPushButton *m_endBtn = nullptr;
    QPushButton *m_operateBtn = nullptr;
    QPushButton *m_eraseBtn = nullptr;

    // Reloads by the image timer, shared by every downloading row.
    static int s_snapshotReloads;
    static int s_faviconReloads;
};
