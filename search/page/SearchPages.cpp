/*
 * Builds nine SearchPage widgets in one column and ties them to a single hidden web view through a
 * shared record. Construction runs in a fixed order: the form creates the pages, the record gets
 * the view, then the pages receive their site type and the record, and from there on they can be
 * looked up by site. A source picked on a page comes back as a signal, is turned into a site and a
 * list index, and is passed on to the pages of the lower site types. An event filter watches for
 * the view being shown and has the bridge load the player page if it is still waiting.
 */
#include "search/page/SearchPages.h"

#include "browser/WebBridge.h"
#include "engine/Search.h"
#include "search/page/SearchPage.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

SearchPages::SearchPages(QWidget *parent)
    : QFrame(parent)
{
    setupForm();

    // Handed out as a shared pointer, so a change to the record is seen by every holder;
    // onUseSource() reads playingItem from it.
    param = QSharedPointer<BaseSearchItemObject::BaseItemParam>(new BaseSearchItemObject::BaseItemParam);
    webview = new QWebEngineView(this);
    webview->hide();
    webview->setMinimumSize(kPreviewWidth, kPreviewHeight);
    webview->setMaximumSize(kPreviewWidth, kPreviewHeight);
    // The player page is made and loaded when a preview first needs it (the
    // view's first show or the first script for it); the settings go to
    // that page.
    if (WebBridge *bridge = WebBridge::Instance()) {
        bridge->loadUrlOnFirstUse(webview, WebBridge::kPlayerPageId, [](QWebEnginePage *page) {
            page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
            page->setBackgroundColor(Qt::black);
        });
    }
    webview->installEventFilter(this);
    param->webview = webview;

    // The layout order is not the site order; each page learns its own.
    const int sites[] = {Search::SiteArchive, Search::SiteFourShared, Search::SiteInstagram,
                         Search::SiteJamendo, Search::SiteSoundCloud, Search::SiteNone,
                         Search::SiteYouTube, Search::SiteTikTok,     Search::SiteAdult};
    const QList<SearchPage *> pages = pagesInOrder();
    // sites[i] belongs to pages.at(i), so the array must match pagesInOrder() in order and length.
    // For example, i = 3 gives SiteJamendo to jamendoSearchListWd.
    for (int i = 0; i < pages.size(); ++i)
        pages.at(i)->setSearchPageInfo(sites[i], param);
    // An explicit hide() keeps a page hidden when the container itself is shown.
    for (SearchPage *page : pages)
        page->hide();
    // pageOf() finds a page by asking for its site type, so this loop has to follow
    // setSearchPageInfo(). The result is used unchecked: sites[] must cover the whole range from
    // SiteNone to SiteAdult.
    for (int site = Search::SiteNone; site <= Search::SiteAdult; ++site) {
        SearchPage *page = pageOf(site);
        page->createSearchCacheList(site);
        page->createKeywordSearchTabs(site);
        connect(page, &SearchPage::sUseSource, this, &SearchPages::onUseSource);
    }
}

// webview is a QPointer and reads null if the view has already been destroyed along with another
// parent.
SearchPages::~SearchPages()
{
    // A row may hold the view at this point; the view goes after it.
    if (webview)
        webview->deleteLater();
    param.reset();
}

void SearchPages::setupForm()
{
    setObjectName(QStringLiteral("SearchPages"));
    resize(664, 883);
    setStyleSheet(QString());
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Takes the member by reference, so one call both fills it and appends the page; the order of
    // the calls is the order on screen.
    auto add = [this](SearchPage *&page, const char *name) {
        page = new SearchPage(this);
        page->setObjectName(QLatin1String(name));
        verticalLayout->addWidget(page);
    };
    add(archiveSearchListWd, "archiveSearchListWd");
    add(foursharedSearchListWd, "foursharedSearchListWd");
    add(instagramSearchListWd, "instagramSearchListWd");
    add(jamendoSearchListWd, "jamendoSearchListWd");
    add(soundcloundSearchListWd, "soundcloundSearchListWd");
    add(unknownSearchListWd, "unknownSearchListWd");
    add(youtubeSearchListWd, "youtubeSearchListWd");
    add(tiktokSearchListWd, "tiktokSearchListWd");
    add(zorvikSearchListWd, "zorvikSearchListWd");
}

QList<SearchPage *> SearchPages::pagesInOrder() const
{
    return {archiveSearchListWd, foursharedSearchListWd, instagramSearchListWd,
            jamendoSearchListWd, soundcloundSearchListWd, unknownSearchListWd,
            youtubeSearchListWd, tiktokSearchListWd,     zorvikSearchListWd};
}

SearchPage *SearchPages::pageOf(int site) const
{
    for (SearchPage *page : pagesInOrder()) {
        if (page->getSiteType() == site)
            return page;
    }
    return nullptr;
}

// The match is exact and case-sensitive: "soundcloud" gives SiteSoundCloud and 3, while
// "SoundCloud" falls through to SiteYouTube and 0. Both pointers are written on every path and
// must not be null.
void SearchPages::siteOfSource(const QString &source, int *site, int *index)
{
    if (source == QLatin1String("jamendo")) {
        *site = Search::SiteJamendo;
        *index = 1;
    } else if (source == QLatin1String("fourshared")) {
        *site = Search::SiteFourShared;
        *index = 2;
    } else if (source == QLatin1String("soundcloud")) {
        *site = Search::SiteSoundCloud;
        *index = 3;
    } else {
        // "youtube", "youtubeMusic" and anything unknown search YouTube.
        *site = Search::SiteYouTube;
        *index = 0;
    }
}

void SearchPages::onUseSource(QString source)
{
    int site = Search::SiteYouTube;
    int index = 0;
    siteOfSource(source, &site, &index);
    if (param && param->playingItem)
        param->playingItem->stopPlaying();
    // The cut-off below compares site types as numbers, so it depends on the order of the values
    // in Search.
    for (SearchPage *page : pagesInOrder()) {
        if (page->getSiteType() <= Search::SiteInstagram)
            page->onUseSource(Search::SiteType(site), index);
    }
}

// Only observes the view: the base class result is returned, so the Show event still reaches it.
bool SearchPages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == webview.data() && event->type() == QEvent::Show) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->loadIfWaiting(WebBridge::kPlayerPageId);
    }
    return QFrame::eventFilter(watched, event);
}

void SearchPages::changeEvent(QEvent *event)
{
    // The pages translate themselves.
    if (event->type() == QEvent::LanguageChange)
        return;
    QFrame::changeEvent(event);
}
