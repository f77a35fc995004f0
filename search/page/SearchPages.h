#pragma once

#include "search/items/BaseSearchItemObject.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWebEngineView>

class QEvent;
class QVBoxLayout;
class SearchPage;

// The nine results pages, one per site type, stacked in one column; built
// and shown or hidden by the middle area only. The container owns the one
// hidden web view that plays previews for every row of every page (its
// player page is made and loaded when first shown or first sent a preview)
// and hands it to the pages in one shared record. A source chosen in any page's source list goes to the pages of
// the site types 0 to 6; the TikTok and adult-site pages are not told.
//
// GUI thread.
class SearchPages : public QFrame
{
    Q_OBJECT
public:
    // The preview view's fixed size.
    static constexpr int kPreviewWidth = 688;
    static constexpr int kPreviewHeight = 284;

    explicit SearchPages(QWidget *parent = nullptr);
    ~SearchPages() override;

    // The site type and source-list index of a source text of the source
    // list: "youtube" 1/0, "jamendo" 5/1, "fourshared" 2/2, "soundcloud"
    // 4/3, anything else 1/0.
    static void siteOfSource(const QString &source, int *site, int *index);

    // The pages in layout order, and the page of a site type (null outside
    // 0 to 8).
    QList<SearchPage *> pagesInOrder() const;
    SearchPage *pageOf(int site) const;
    QWebEngineView *previewView() const { return webview; }
    QSharedPointer<BaseSearchItemObject::BaseItemParam> itemParam() const { return param; }

public slots:
    // Stops a playing preview first, then tells the pages of site types 0
    // to 6 (in layout order) the chosen source.
    void onUseSource(QString source);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // ---- the form, top to bottom -----------------------------------------
    QVBoxLayout *verticalLayout = nullptr;
    SearchPage *archiveSearchListWd = nullptr;
    SearchPage *foursharedSearchListWd = nullptr;
    SearchPage *instagramSearchListWd = nullptr;
    SearchPage *jamendoSearchListWd = nullptr;
    SearchPage *soundcloundSearchListWd = nullptr;
    SearchPage *unknownSearchListWd = nullptr;
    SearchPage *youtubeSearchListWd = nullptr;
    SearchPage *tiktokSearchListWd = nullptr;
    SearchPage *zorvikSearchListWd = nullptr;

private:
    void setupForm();

    QSharedPointer<BaseSearchItemObject::BaseItemParam> param;
    QPointer<QWebEngineView> webview;
};
