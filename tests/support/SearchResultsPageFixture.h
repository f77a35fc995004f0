#pragma once

// The real results page (SearchPage) on the screen, for the tests that drive
// it as the search controller does: a page holder with its accessors, the
// search-response fixture files, made-up answers of numbered hits, and the
// controller's signals for a started search and its answer. GUI thread.

#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/BaseSearchItemObject.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchTitlesWd.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSharedPointer>
#include <QStackedWidget>
#include <QString>
#include <QTimer>
#include <QWebEngineView>

namespace SearchResultsPage {

// Deletes what deleteLater() left behind.
inline void flushDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text of the search-response fixture file `name`; a missing file ends
// the test.
inline QString fixture(const QString &name)
{
    QFile file(TestEnvironment::fixturesPath() + QStringLiteral("/search/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// `count` hits titled "Hit <first>", "Hit <first + 1>", ..., each a one-minute
// video with its own link; with `withIds` each also carries its number as
// "id".
inline QJsonArray hitItems(int count, int first = 1, bool withIds = false)
{
    QJsonArray items;
    for (int i = first; i < first + count; ++i) {
        QJsonObject hit{{"title", QStringLiteral("Hit %1").arg(i)},
                        {"url", QStringLiteral("https://www.youtube.com/watch?v=hit-%1").arg(i)},
                        {"duration", "1:00"},
                        {"bit", 2}};
        if (withIds)
            hit.insert("id", QString::number(i));
        items.append(hit);
    }
    return items;
}

// A good answer around `data`.
inline QString goodAnswer(const QJsonObject &data, QJsonDocument::JsonFormat format = QJsonDocument::Compact)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}}}, {"data", data}}).toJson(format));
}

// The numbers from `from` to `to`, both included.
inline QList<int> range(int from, int to)
{
    QList<int> values;
    for (int i = from; i <= to; ++i)
        values << i;
    return values;
}

// One next-page request as the page asked for it through Search's seam.
struct UrlCall
{
    QString url;
    bool isNextPage;
    bool isSearchKeyword;
    bool isFromFilter;
    int site;
    QString searchType;
    bool isLoop;
};

// The controller announces a new search of `site` with request id `id`.
inline void announceSearch(int id, int site, bool isClear, bool isKeyword, const QString &type)
{
    emit Search::Instance()->sToSource(Search::SiteType(site), isClear, isKeyword, false, type, id);
}

// The controller hands the page the answer to request `id`.
inline void deliverAnswer(int site, int id, const QString &response, bool isKeyword, const QString &type,
                          const QString &url, int datetime = 0, int httpcode = 200)
{
    emit Search::Instance()->sSearchResult(isKeyword, datetime, site, httpcode, response, type, url, id);
}

// Undoes a test case's hold on the controller: drops its search seam, stops
// what runs, deletes the library wrapper and unhooks the library.
inline void releaseSearchController(Quarrioutil *&wrapper)
{
    Search::Instance()->setBeginSearchUrlHook({});
    Search::Instance()->stop();
    delete wrapper;
    wrapper = nullptr;
    Quarrioutil::setLibraryFunctions(nullptr);
}

// The hidden preview web view every row of a page shares, of its form's size.
inline QWebEngineView *hiddenPreview(const QSharedPointer<BaseSearchItemObject::BaseItemParam> &param)
{
    auto *view = new QWebEngineView;
    view->setFixedSize(688, 284);
    view->hide();
    param->webview = view;
    return view;
}

// One results page of `site` on the screen at its form's size, with its
// shared row record; with KeywordTabs the page also has the tabs of a
// keyword search. Destroying it deletes the page and the web view and
// flushes the deletions they left.
struct OnePage
{
    enum Tabs { ListOnly, KeywordTabs };

    explicit OnePage(int site = Search::SiteYouTube, Tabs tabs = ListOnly)
        : param(new BaseSearchItemObject::BaseItemParam)
    {
        view = hiddenPreview(param);
        page = new SearchPage;
        page->setSearchPageInfo(site, param);
        page->createSearchCacheList(site);
        if (tabs == KeywordTabs)
            page->createKeywordSearchTabs(site);
        page->resize(664, 778);
        page->show();
        QCoreApplication::processEvents();
    }

    ~OnePage()
    {
        delete page;
        delete view.data();
        flushDeferredDeletions();
    }

    OnePage(const OnePage &) = delete;
    OnePage &operator=(const OnePage &) = delete;

    SearchPage *operator->() const { return page; }
    SearchCache *cache() const { return page->getCurrentCache(); }
    QListWidget *list() const { return page->getCurrentList(); }
    SearchTitlesWd *header() const { return page->searchTitleWd2; }
    // The standard row of list row `index`; null when there is none.
    SearchListItemWd *row(int index) const
    {
        QListWidgetItem *item = list()->item(index);
        return item ? qobject_cast<SearchListItemWd *>(list()->itemWidget(item)) : nullptr;
    }
    // The hit numbers ("Hit <n>") of the rows shown, top to bottom.
    QList<int> shownHits() const
    {
        QList<int> hits;
        for (int i = 0; i < list()->count(); ++i)
            hits << row(i)->title.section(QLatin1Char(' '), 1).toInt();
        return hits;
    }
    QPushButton *downloadButton() const
    {
        return page->batchTitleWd->findChild<QPushButton *>("batch_title_download_btn");
    }
    QTimer *timer(const char *name) const { return page->findChild<QTimer *>(QLatin1String(name)); }

    QSharedPointer<BaseSearchItemObject::BaseItemParam> param;
    QPointer<QWebEngineView> view;
    SearchPage *page = nullptr;
};

} // namespace SearchResultsPage
