/*
 * Pictures post rows by feeding JSON hits to the search-page fixture. The sample hits store their
 * thumbnails in the cache as they are built, so the pictures are there before any row asks for
 * them. One shared routine then fills the page, waits for the thumbnails, runs an optional step
 * that puts rows into the wanted state, and fits the window to the rows. The public functions
 * differ just in the hits and the step they pass to it.
 */
#include "tools/screengrab/PostRowScreens.h"

#include "core/StoragePath.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
#include "tools/screengrab/PreviewPlayer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

constexpr int kPageWidth = 860;

// A thumbnail of our own in the thumbnail cache under the URL, as if
// fetched before: a gradient with a round sun over a field.
QString cachedThumbnail(const QString &name, QSize size, QColor from, QColor to)
{
    // The .invalid domain is reserved and never resolves, so the picture can come only from the
    // cache; the name keeps each post's entry apart.
    const QString url = QStringLiteral("http://thumbnails.invalid/post-%1.jpg").arg(name);
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, from);
    sky.setColorAt(1, to);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 240, 190));
    // Both radii come from the width, so the sun stays round in any format: at 720 x 1280 it is
    // centred at (360, 512) with a radius of 86.4.
    painter.drawEllipse(QPointF(size.width() * 0.5, size.height() * 0.4), size.width() * 0.12, size.width() * 0.12);
    painter.setBrush(QColor(40, 90, 60));
    painter.drawRect(QRectF(0, size.height() * 0.72, size.width(), size.height() * 0.28));
    painter.end();
    // Naming the format makes the file a PNG whatever suffix the cache path has; otherwise the
    // suffix would decide.
    picture.save(StoragePath::urlSnapshotPath(url), "PNG");
    return url;
}

// Hit 0 is the square photo and hit 1 the upright video; callers pick them by these indexes, so
// the order must stay. Each call draws and saves both thumbnails again.
QJsonArray sampleHits()
{
    return QJsonArray{
        QJsonObject{{"title", "Golden hour over the lake, shot from the old pier"},
                    {"url", "https://www.instagram.com/p/lake01/"},
                    {"bit", 4},
                    {"isParsed", true},
                    {"ext", "jpg"},
                    {"publishedAt", "2 days ago"},
                    {"download_info", QJsonObject{{"images", QJsonArray{QJsonObject{{"ext", "jpg"}}}}}},
                    {"thumbnail", cachedThumbnail(QStringLiteral("lake"), QSize(640, 640), QColor(250, 170, 90),
                                                  QColor(120, 60, 140))}},
        QJsonObject{{"title", "Street band playing in the rain - a very long caption that the row has to shorten "
                              "before it reaches the buttons"},
                    {"url", "https://www.instagram.com/reel/band02/"},
                    {"bit", 2},
                    {"isParsed", true},
                    {"ext", "mp4"},
                    {"publishedAt", "5 weeks ago"},
                    {"download_info", QJsonObject{{"videos", QJsonArray{QJsonObject{{"ext", "mp4"}}}}}},
                    {"thumbnail", cachedThumbnail(QStringLiteral("band"), QSize(720, 1280), QColor(40, 70, 140),
                                                  QColor(20, 20, 40))}},
    };
}

// The cast is unchecked: it holds only for a tab filled with insRowKind(). The result can be null
// while a row has no widget, which the wait in postPage allows for.
SearchInsListItemWd *postRow(SearchCache *tab, int index)
{
    return static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, index));
}

// Runs in a fixed order: cache the hits, fill the tab, show, wait for thumbnails, call `prepare`,
// then measure. Timeouts are reported but do not stop the picture.
QWidget *postPage(const QJsonArray &hits, const std::function<void(SearchPageFixture &, SearchCache &)> &prepare = {})
{
    auto *page = new SearchPageFixture(Search::SiteInstagram);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setStyleSheet(QStringLiteral("SearchPageFixture, QListWidget { background: white; border: 0; }"));
    SearchCache *tab = page->addTab(QStringLiteral("Posts"));
    page->cacheHits(tab, hits, QStringLiteral("Posts"));
    page->fillWindow(tab, insRowKind());
    page->resize(kPageWidth, 600);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        std::fprintf(stderr, "songvane-screens: the post rows did not show\n");
    const int rows = tab->list->count();
    // Each round fetches the rows anew and stops at the first one without a thumbnail. An empty
    // list passes at once.
    const bool arrived = QTest::qWaitFor(
        [tab, rows] {
            for (int index = 0; index < rows; ++index) {
                SearchInsListItemWd *row = postRow(tab, index);
                if (!row || row->localThumbnail.isEmpty())
                    return false;
            }
            return true;
        },
        5000);
    if (!arrived)
        std::fprintf(stderr, "songvane-screens: post row thumbnails did not arrive\n");
    // Called before the heights are added up, so a row that grows here, by a detail panel or
    // quality list, is still shown whole.
    if (prepare)
        prepare(*page, *tab);
    QTest::qWait(100);
    int height = 0;
    for (int index = 0; index < rows; ++index)
        height += tab->list->item(index)->sizeHint().height();
    // Two rows with hints of 100 each would give a window 204 high; the width stays as it was
    // during layout, so the rows do not reflow.
    page->resize(kPageWidth, height + 4);
    // Lays the items out at once for the new size instead of leaving it to a delayed layout.
    tab->list->doItemsLayout();
    QTest::qWait(200);
    return page;
}

} // namespace

QWidget *postRows(MainWindow &)
{
    return postPage(sampleHits());
}

QWidget *postRowsBatch(MainWindow &)
{
    return postPage(sampleHits(), [](SearchPageFixture &page, SearchCache &tab) {
        page.setBatchMode(true);
        // Row 0 is the photo post; the video post stays unchecked, so both states show.
        postRow(&tab, 0)->onChecked(true);
    });
}

QWidget *postRowDetail(MainWindow &)
{
    // The video post is hit 1 of the samples but the only one passed on, so its row has index 0.
    return postPage(QJsonArray{sampleHits().at(1)}, [](SearchPageFixture &, SearchCache &tab) {
        SearchInsListItemWd *row = postRow(&tab, 0);
        row->initUiDetail();
        // The height is set before the parse result is shown and the button's enter handler runs;
        // no real parse takes place.
        row->detailHeight = 120;
        row->showParseSuccess(true);
        row->onDownloadBtnEnter();
    });
}

QWidget *postRowQualityList(MainWindow &)
{
    // A video post whose hit carries three variants, the first one HD.
    QJsonObject post = sampleHits().at(1).toObject();
    QJsonArray variants;
    // The two arrays run in parallel: index 0 gives 1080p with 48.2m and is the only one marked
    // HD, index 2 gives 480p with 9.3m.
    const char *notes[] = {"1080p", "720p", "480p"};
    const char *sizes[] = {"48.2m", "21.7m", "9.3m"};
    for (int i = 0; i < 3; ++i)
        variants.append(QJsonObject{{"ext", "mp4"},
                                    {"fileSize", QLatin1String(sizes[i])},
                                    {"formatNote", QLatin1String(notes[i])},
                                    {"url", QStringLiteral("https://media.invalid/band-%1.mp4").arg(notes[i])},
                                    {"hd", i == 0},
                                    {"audio_exist", true}});
    // Inserting under an existing key replaces its value, so the sample's single video entry gives
    // way to the three variants.
    post.insert(QStringLiteral("download_info"), QJsonObject{{"videos", variants}});
    return postPage(QJsonArray{post}, [](SearchPageFixture &, SearchCache &tab) {
        SearchInsListItemWd *row = postRow(&tab, 0);
        row->showParseSuccess(true);
        row->onDownloadBtnEnter();
    });
}

QWidget *postRowPlaying(MainWindow &)
{
    // The samples are swapped so that the video post is row 0 and the photo post stands below it.
    return postPage(QJsonArray{sampleHits().at(1), sampleHits().at(0)}, [](SearchPageFixture &page, SearchCache &tab) {
        // Without the player page the rows are still pictured, just not playing.
        if (!loadPreviewPlayer(page))
            return;
        SearchInsListItemWd *row = postRow(&tab, 0);
        // The markup must be in place before the click, which starts the preview through the row's
        // own button.
        row->setPlayer(previewMarkup());
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("searchItemPlayBtn")), Qt::LeftButton);
        // Gives the video time to load and show frames before the page is measured and pictured.
        QTest::qWait(2500);
    });
}
