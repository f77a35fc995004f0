#pragma once

#include "core/LanguageNotify.h"

#include <QFrame>
#include <QList>
#include <QSizeF>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class SearchMusicHistoryList;

namespace Ui {
class MusicHomePage;
}

// The start page of the download client: the "How to Download?" link with
// its tip, a row of search-type buttons, the search box with its suggestion
// and history drop-down, and the popular-sites area (an application web
// page above the native sites grid, which stays hidden).
//
// The page does not search by itself: Return hands the text to its owner
// (searchKeywordOrUrl, then updateSearchKeyWord) and tells the search
// controller the selected type. The type buttons come from the brand's
// keyword-search map of the site type; the checked button's "key" property
// is the search type (getCurSearchType), "" when no button is checked.
//
// Its start-up timers (100 ms focus round, 300 ms style refresh, 5000 ms
// sites page load, which waits for the sites board's first show or the
// page's first use while the board is not shown) and the drop-down's
// delayed checks are children of the page and die with it; tests find them
// by name. GUI thread.
class MusicHomePage : public QFrame, public LanguageNotify
{
    Q_OBJECT
public:
    // Page id of the sites web page shown in the page.
    static const int kSitesPageId = 32769;
    // Scroll step of a wheel event reported by the sites web page.
    static const int kScrollStep = 25;

    explicit MusicHomePage(QWidget *parent = nullptr);
    ~MusicHomePage() override;

    // Rebuilds the type buttons for a site type (Search::SiteType); the
    // text is not used.
    void setSiteType(int type, QString);
    // The "key" of the checked type button; "" when none is checked.
    QString getCurSearchType() const;
    // Hides the error pane, shows the sites area and has the grid show its
    // data.
    void showHomeSiteData();
    // The brand's header text of the sites area.
    void youtubeTextChange();
    // Takes the type buttons out of their row and deletes the row.
    void removeOldLayout();
    // Fills the drop-down from a JSON array of texts and shows it under the
    // box; `history` tells the stored history from suggestions.
    void showAssociate(QString json, bool history);

    int siteType() const { return m_siteType; }
    QList<QPushButton *> typeButtons() const { return m_buttons; }
    SearchMusicHistoryList *dropDown() const { return m_historyList; }
    // The content size the sites web page last reported; (-1, -1) before.
    QSizeF sitesPageContentSize() const { return m_contentSize; }

    void onLanguageChangedNotify() override;

signals:
    void searchKeywordOrUrl(QString keywordOrUrl);
    void updateSearchKeyWord(QString keywordOrUrl);
    void sHomeHowToDownload();

public slots:
    void onSearchEditFocusIn();
    void onSearchEditTextChange(QString txt);
    void onSearchEditFocusOut();
    void onSearchEditReturnPressed();
    void onSearchBtnEnter();
    void onSearchBtnLeave();
    void onSearchEditClearPressed();
    void onHomeHowToDownloadBtnClicked();
    void onHowToDownloadTipClicked();
    void onPopularSitesLabelClicked();
    void onRetry();
    void onAssociate(int callbackId, QString jsonString);
    void onAssociateHistory(int callbackId, QString jsonString);
    void onUpdateEditTextChange(QString txt);
    void onSearchTypeChange(QString searchType);
    void onButtonGroupChange(QAbstractButton *btn);
    void onHistorySearchText(QString text);
    void onKillSearchText(QString txt);
    void onHideHomeAdultChange();
    void showNetworkError();
    void hideNetworkError();
    void onContentsSizeChanged(int pageId, QSizeF size);
    void onPageScrolled(int direction, int position);
    void onHidePorn();

private:
    // The text of the checked type button; "" when none is checked.
    QString checkedTypeText() const;
    // Hides the drop-down unless the box has the focus, after `msec`.
    void hideDropDownLater(int msec);
    // The page takes the focus, while it is shown; a hidden page leaves it
    // where it is.
    void takeFocusIfShown();

    Ui::MusicHomePage *ui;
    SearchMusicHistoryList *m_historyList = nullptr;
    QSizeF m_contentSize{-1, -1};
    QButtonGroup *m_buttonGroup = nullptr;
    QHBoxLayout *m_typeLayout = nullptr;
    QList<QPushButton *> m_buttons;
    int m_siteType = 0;
};
