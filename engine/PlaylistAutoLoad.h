#pragma once

#include "data/LibraryItem.h"

#include <QJsonArray>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

// Reads one list link (a playlist, channel or account page) page by page
// through the download library's search and hands every page's items to
// the download model as one batch request, until the answer has no next
// page. While the first page loads, the list is one placeholder row in the
// downloading list; it is removed once a page was handed on, or marked
// failed with the library's code when the list cannot be read.
//
// GUI thread only; answers arrive queued from the library's threads.
class PlaylistAutoLoad : public QObject
{
    Q_OBJECT

public:
    // `item` is the list's row when it is loaded again from the downloading
    // list; without one, a placeholder row is made a moment later (with the
    // fly-to-list ball from `point` when `showBall`). No page is requested
    // before the row exists.
    PlaylistAutoLoad(QString url, bool showBall, QPoint point, LibraryItemPtr item,
                     QObject *parent = nullptr);
    ~PlaylistAutoLoad() override;

    // Requests the page at the current link; returns the search index id
    // (0 while the request waits for the placeholder row).
    qint64 loadPages();
    // Builds and sends one page's batch request.
    void parseItems(QJsonArray items, QString title, QString type);
    // The quality text of the batch items, from the paste-link settings.
    QString getQuality();

    // Ends reading: answers are no longer read.
    void stopPages();
    // Ends reading and reports the end.
    void loadFinish();

    void setUuid(int uuid) { m_uuid = uuid; }
    int uuid() const { return m_uuid; }
    void setPause(bool pause) { m_pause = pause; }
    bool isPaused() const { return m_pause; }
    void setQuality(int quality) { m_quality = quality; }
    void setFormat(QString format) { m_format = std::move(format); }
    bool isLoading() const { return m_loading; }
    LibraryItemPtr getItemPtr() const { return m_item; }

    // Test seam: how long after construction the placeholder row is made
    // (100 ms), in the whole application.
    static void setPlaceholderDelayMs(int ms);

signals:
    // The loader has finished, for good or bad.
    void sLoadPageFinish(int uuid);
    // Declared for the downloading list; never emitted.
    void sLoadPageError(int uuid);

public slots:
    void onSearchResult(int searchIndxId, int datetime, int searchSiteType, int httpcode,
                        QString response);
    // Reads the list again from its current link.
    void onTryAgainLoadPage();

private:
    void requestPage();
    void failItem(int code);
    void finish();

    QString m_url;
    QString m_format;
    QString m_type;
    QString m_title;
    qint64 m_requestId = 0;
    int m_uuid = 0;
    int m_quality = 0;
    bool m_loading = false;
    bool m_showBall = false;
    bool m_pause = false;
    LibraryItemPtr m_item;
    bool m_firstPage = true;

    // A page was asked for before the placeholder row existed.
    bool m_requestWhenRowReady = false;
    // The page links requested so far; a "next_page" among them ends the list.
    QSet<QString> m_requestedPages;
};
