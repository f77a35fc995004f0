#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

// The header above a results page's list, with one face per kind of result
// (the index of its stacked widget): the keyword search-type tabs with
// "Bulk Download" and, for YouTube videos, the "Filters" pill; a playlist
// (or hashtag) with its thumbnail, title and count; a YouTube channel and a
// TikTok account with round avatar, title, count and their own tabs, which
// rewrite the page's search link. Keyword tab presses go to every page and
// header through Search::sChangeSearchType. GUI thread.
class SearchTitlesWd : public QWidget
{
    Q_OBJECT
public:
    enum SEACH_PAGE_TYPE {
        NORMAL_PAGE = 0,
        PLAYLIST_PAGE = 1,
        CHANNEL_PAGE = 2,
        ACCOUNT_PAGE = 3,
    };
    Q_ENUM(SEACH_PAGE_TYPE)

    explicit SearchTitlesWd(QWidget *parent = nullptr);

    // Shows that face and fixes the height for it.
    void switchPage(SEACH_PAGE_TYPE page);
    void showVideoFilter(bool show);
    bool isShowVideoFilter() const;
    // Fixes the height: 168 for the channel and account faces, 122 for the
    // playlist face, 120 or 60 for the normal face with or without the
    // filter row, 110 for anything else.
    void resizeHeight();
    void showTabs(bool show);
    // Rebuilds the keyword tabs of the site from the brand's source
    // configuration (none for a site it does not list).
    void createKeywordSearchTabs(int searchSiteType);
    // The link that the channel and account tabs rewrite.
    void setSearchUrl(QString url);
    void setPlaylistBtnText(QString text);
    // Fills the playlist face (isPlaylist) or the channel face. An empty
    // count hides the count label, a count shows it.
    void updatePlaylistInfo(bool isPlaylist, QString title, QString coverUrl, QString videoCount);
    void updateAccountInfo(QString title, QString coverUrl, QString videoCount);
    // 0, 1, 2 check the first, second, third tab; other values nothing.
    void switchChannelTabIndex(int index);
    void switchAccountTabIndex(int index);
    void setBatchDownBtnEnable(SEACH_PAGE_TYPE page, bool enable);
    // Empty pictures in the playlist thumbnail and the channel avatar.
    void setDefaultPixmap();

    // The channel link for the tab key: the search marker and a trailing
    // tab segment ("videos", "shorts", "streams") replaced by the tab's.
    static QString channelTabUrl(const QString &url, const QString &key);
    // The account link for the tab key: the marker and every tab segment
    // replaced by the tab's segment, put before "?lang" when there is one.
    static QString accountTabUrl(const QString &url, const QString &key);
    // The segment inserted before the first "?lang", or appended.
    static QString modifyUrl(QString url, QString segment);
    // The playlist thumbnail: the picture at height 100, centred on a
    // 180 x 100 canvas. A picture without height gives a null image.
    static QImage playlistThumbnail(const QImage &image);

signals:
    void sShowBatchList(bool bAutoLoad);
    void sShowFilterWd();
    void sFilterLeave();
    void sChannelSearchTypeChange(QString searchType, QString url);

public slots:
    void onChannelSearchTypeClicked(QAbstractButton *btn);
    void onAccountSearchTypeClicked(QAbstractButton *btn);
    void onSearchTypeClicked(QAbstractButton *btn);
    void onUpdateImage(int callbackId, QImage img);
    void onSearchTypeChange(int searchSiteType, QString searchType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    QWidget *buildNormalPage();
    QWidget *buildListPage(const char *pageName, const char *prefix, bool isPlaylist, int boxWidth);
    QWidget *buildChannelTabs();
    QWidget *buildAccountTabs();
    void retranslateUi();
    // Asks the search controller for a picture; the answer's signal is
    // connected here, not at construction, so that a player bar built later
    // (which takes that signal over) does not cut this header off.
    int requestThumbnail(const QString &url);
    static void deleteAllWdByLayout(QWidget *widget);

    SEACH_PAGE_TYPE m_pageType = NORMAL_PAGE;
    bool m_showVideoFilter = false;
    QButtonGroup *m_keywordGroup = nullptr;
    QButtonGroup *m_channelGroup = nullptr;
    QButtonGroup *m_accountGroup = nullptr;
    int m_playlistThumbnailId = -1;
    int m_channelAvatarId = -1;
    int m_accountAvatarId = -1;
    QString m_searchUrl;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_tabsWd = nullptr;
    QWidget *m_videoFilterWd = nullptr;
    QWidget *m_filterBtn = nullptr;
    QLabel *m_filterText = nullptr;
    QLabel *m_filterIcon = nullptr;
    QPushButton *m_normalBatchDown = nullptr;
    QPushButton *m_playlistBatchDown = nullptr;
    QPushButton *m_channelBatchDown = nullptr;
    QPushButton *m_accountBatchDown = nullptr;
    QLabel *m_playlistAvatar = nullptr;
    QLabel *m_playlistTitle = nullptr;
    QLabel *m_playlistCount = nullptr;
    QLabel *m_channelAvatar = nullptr;
    QLabel *m_channelTitle = nullptr;
    QLabel *m_channelCount = nullptr;
    QLabel *m_accountAvatar = nullptr;
    QLabel *m_accountTitle = nullptr;
    QLabel *m_accountCount = nullptr;
    QPushButton *m_channelTabs[3] = {};
    QPushButton *m_accountTabs[3] = {};
};
