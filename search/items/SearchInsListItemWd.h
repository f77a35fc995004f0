#pragma once

#include "core/LanguageNotify.h"
#include "search/items/BaseSearchItemObject.h"

#include <QImage>
#include <QJsonArray>
#include <QString>

class QButtonGroup;
class QEvent;
class QPaintEvent;
class QResizeEvent;
class QWidget;

namespace Ui {
class SearchInsListItemWd;
class SearchInsItemDetailInfoWd;
} // namespace Ui

// The result row of a photo or video post (the post search pages, site type
// 6, and every tab whose cache is a post list): thumbnail with a photo or
// video badge, row number, title, views line and its download buttons; a
// check box instead of the buttons in batch mode. Under the main block the
// detail form (save folder, quality list, Download button) and the preview
// player unfold by the detail state of the base.
//
// A photo post saves its picture straight into the photo folder: the save
// is handed to PhotoSaveRegistry, which files it into the download library
// when it completes, also after the row is gone; the row shows the toasts
// while it exists.
//
// Site texts (titles, views) are shown as plain text. GUI thread only.
class SearchInsListItemWd : public BaseSearchItemObject, public LanguageNotify
{
    Q_OBJECT
public:
    SearchInsListItemWd(QListWidgetItem *item, ListItemPrivateData *data, QWidget *parent);
    ~SearchInsListItemWd() override;

    // ---- display setters, in the page's order ------------------------------
    void setIsParsed(bool parsed) { isParsed = parsed; }
    void setFormatNote(const QString &value) { formatNote = value; }
    void setFileSize(const QString &value) { fileSize = value; }
    // Stores the extension and shows it in upper case on the picture button.
    void setExt(const QString &value);
    // Keeps the pre-parsed entries and builds the quality list from them:
    // one line per entry, the first one that is not HD checked (else the
    // last); the detail panel grows 30 pixels a line.
    void setDownloadInfo(QJsonArray &entries);
    // The one-click and Download buttons (`quick`) or the picture button.
    void showQuickBtn(bool quick);
    // Shows the title whole; the next resize elides it.
    void setTitle(const QString &value);
    void setViewLabel(const QString &value);
    void setDuration(const QString &value) { duration = value; }
    // Asks the thumbnail loader for the picture; it arrives in onUpdateImage.
    void setThumbnail(const QString &url);
    void setUrl(const QString &value) { url = value; }
    // Stores the player text; an Instagram embed with a poster gets its
    // poster and source addresses routed through the media proxy.
    void setPlayer(const QString &value);
    void setFormat(const QString &value) { format = value; }
    // 4: a photo post (photo icons, no arrow on the Download button);
    // anything else a video post.
    void setBit(int value);
    // The row number, two digits below 10 ("01").
    void setRow(int n);

    // True only in batch mode with the box checked.
    bool isChecked() const;

    // ---- operations of the base --------------------------------------------
    void stopPlaying() override;
    void stopParse() override;
    void initUiDetail() override;
    void resizeItem() override;
    void itemClicked() override;
    void refreshBatchState() override;
    void onLanguageChangedNotify() override;

    // Every ":"-separated part of one character gets a leading "0"
    // ("3:5" → "03:05", "1::5" → "01::05").
    static QString formatTime(const QString &time);

    // ---- photo saves ---------------------------------------------------------
    // The photo's file name: the title made one safe file name (a time-
    // stamped name when nothing is left of it) with the extension, within
    // the file-name limit; "jpeg" becomes "jpg" in a name whose extension is
    // "jpeg". No folder.
    QString getImageSaveFilename() const;
    // Asks for a save folder starting at the current save location and makes
    // the choice the current location. False when cancelled.
    bool selectSaveDir();
    // Saves the picture under its own file name into a folder chosen now.
    void saveImage();

    // The one-click download (see SearchListItemWd::quickDownload), without
    // the record's playlist keys.
    void quickDownload(int kind, int quality);
    // The global position of the one-click button's top-left corner.
    QPoint fastDownloadBtnPoint() const;

    // The full title, as given to setTitle (the labels show it shortened).
    QString titleText() const { return title; }

public slots:
    void onChecked(bool ischecked);
    void onUpdateImage(int callbackId, QImage img);
    void onDownloadBtnEnter();
    void onDownloadBtnLeave();
    void onSearchItemDownloadBtnClicked();
    void onSearchItemPlayBtnClicked();
    void onSearchItemChangeBtnClicked();
    void onSearchItemQualityDownloadBtnClicked();
    void onSearchItemTitleClicked();
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onDownloadOperateState(int callbackId, int operatecode);
    void onFastDownloadFormatChanged();
    void onQuickDownloadBtnClicked();
    void onUseLocation(int locationId, const QString &location);

signals:
    void searchKeyword(QString keyword);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The direct save of a photo post.
    void savePhoto();
    // The area of the search page in global coordinates, for the toasts.
    QRect ownerArea() const;
    void setDownloadArrow();

public:
    QWidget *ownerPage;
    QString thumbnail;
    int thumbnailCallbackId = 0;
    QString localThumbnail;
    QString title;
    QString duration;
    QString url;
    QString format;
    QString player;
    bool isParsed = false;
    QString formatNote;
    QString fileSize;
    QString ext;
    int bit = 0;
    QJsonArray downloadInfo;
    int photoCallbackId = 0;
    // Set by selectSaveDir(): the folder the row's downloads go to.
    bool isChangeLocation = false;
    QString changedLocation;

    Ui::SearchInsListItemWd *ui;
    Ui::SearchInsItemDetailInfoWd *detailUi = nullptr;
    QButtonGroup *qualityGroup;
};
