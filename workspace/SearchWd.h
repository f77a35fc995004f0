#pragma once

#include "lyrics/_SONG_INFO.h"

#include <QString>
#include <QWidget>

class FocusLineEdit;
class LyricsSearcher;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SearchLoadingWd;
class SearchMusicHistoryList;
class StdLoading;

// The "Lyrics Search" page of the lyrics workspace: a search box with a
// drop-down of suggestions and earlier searches, a "Search instead for" line,
// the result list (one SearchResultItemWd per song, twenty added at a time
// while the user scrolls, the next server page asked for at the end), a
// footer row that loads, offers Retry or says "No more results", and a
// no-result panel that tells an empty result from a missing connection.
// GUI thread.
class SearchWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchWd(QWidget *parent = nullptr);

    // Rows added at a time.
    static const int kRowsPerStep = 20;

    // The client the page searches with.
    LyricsSearcher *searcher() const { return client; }

    // Test seam: the delay between picking a drop-down entry and its search
    // (500 ms).
    void setPickDelayMs(int ms) { m_pickDelayMs = ms; }

public slots:
    // A search on behalf of the audio file `id` (the editor pane's): no
    // analytics event and no sSearchKeyword; the keyword enters the shared
    // search history.
    void onSearchSongArt(QString Keywords, int id);

signals:
    // The loading overlay was shown or hidden by a row waiting for lyrics,
    // or hidden when a search result arrived.
    void sLoadingShow(bool bShow);
    // A search was started from the page itself.
    void sSearchKeyword(QString text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSearchBtnClicked();
    void onSearchResult(bool accessible);
    void onLinkActivated(QString link);
    void onActionTriggered(int action);
    void onSearchEditTextChange(QString txt);
    void onHistorySearchText(QString text);
    void onAssociate(int callbackId, QString jsonString);
    void onAssociateHistory(int callbackId, QString jsonString);
    void onSuggestionResult(QString suggestion);

private:
    void initUI();
    void updateUI();
    void initConnect();
    void startSearch(QString text, int id);
    void loadMoreSongs();
    void AddItem(const _SONG_INFO &song);
    void clearListWidget();
    void startLoading();
    void stopLoading();
    void showNoPage();
    void showAssociate(QString jsonString, bool isHistory);
    void showNoResult(const QString &title, const QString &detail);
    void showLoadingOverlay(bool show);
    void onRetryClicked();
    void showTipWhenEmpty();
    void setSearchMargins(int vertical);
    QString suggestionLine(const QString &decoration) const;

    LyricsSearcher *client = nullptr;
    SearchLoadingWd *loading = nullptr;
    SearchMusicHistoryList *dropDown = nullptr;
    QLabel *tipLabel = nullptr;

    int searchId = 0;
    int shownCount = 0;
    int rowsPerStep = kRowsPerStep;
    int retryCount = 0;
    int lastScrollValue = 0;
    QString suggestion;
    QString suggestionHtml;
    QString suggestionHtmlHover;
    int m_pickDelayMs = 500;

    QWidget *m_titleWd = nullptr;
    QVBoxLayout *m_searchLayout = nullptr;
    FocusLineEdit *m_searchEdit = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QPushButton *m_searchBtn = nullptr;
    QWidget *m_suggestionWd = nullptr;
    QLabel *m_suggestionLabel = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_pageNoResults = nullptr;
    QLabel *m_noResultLab = nullptr;
    QLabel *m_contactLab = nullptr;
    QWidget *m_pageResults = nullptr;
    QListWidget *m_listWidget = nullptr;
    QWidget *m_retryWd = nullptr;
    QLabel *m_noPageLabel = nullptr;
    StdLoading *m_loadingLabel = nullptr;
    QPushButton *m_retryBtn = nullptr;
    QWidget *m_pageLoading = nullptr;
};
