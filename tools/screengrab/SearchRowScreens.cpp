/*
 * Shows search result rows, and a separate panel of quality lines, in chosen states for pictures.
 * Most functions go through rowsPage(), which fills a SearchPageFixture with sample hits, waits
 * for their thumbnails, runs a callback that puts single rows into the wanted state, and then fits
 * the window to the rows. answeredRow() builds on it by feeding a made-up parse answer to the
 * first row. searchQualityLines() works without a page and lays the line widgets out itself. Waits
 * that run out are reported on stderr, and the window is still handed back.
 */
#include "tools/screengrab/SearchRowScreens.h"

#include "core/Ad.h"
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemAudioWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemVideoWd.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tools/screengrab/PreviewPlayer.h"
#include "widgets/StdLabel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// Both resizes in rowsPage() use this width, so fitting the height does not change how the rows
// are laid out across.
constexpr int kPageWidth = 860;

// A thumbnail of our own in the thumbnail cache under the URL, as if
// fetched before: a gradient with a sun and a hill.
QString cachedThumbnail(const QString &name, QSize size, QColor from, QColor to)
{
    // The name is the key: the same name gives the same link and rewrites the same file, so
    // different pictures need different names.
    const QString url = QStringLiteral("http://thumbnails.invalid/%1.png").arg(name);
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, from);
    sky.setColorAt(1, to);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    // All positions scale with the picture. At 640 by 360 the sun is centred at about (461, 137)
    // with a radius of about 50.
    painter.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.38), size.height() * 0.14,
                        size.height() * 0.14);
    painter.setBrush(QColor(20, 40, 60, 150));
    // The centre of the hill lies below the lower edge, so only its top shows. At 640 by 360 the
    // centre is at height 396 and the vertical radius is 162, so the hill begins at 234.
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.5, size.height() * 0.45);
    painter.end();
    picture.save(StoragePath::urlSnapshotPath(url));
    return url;
}

// Other functions pick these hits by position, so their order matters: 0 is the ordinary one, 1 is
// live and has no duration, 2 has a title too long for one line. The picture sizes differ too,
// with 4:3 for the live hit and 16:9 for the others. Each call draws and saves the three
// thumbnails again.
QJsonArray sampleHits()
{
    return QJsonArray{
        QJsonObject{{"title", "Morning Walk Through the Old Harbour - Field Recording"},
                    {"url", "https://www.youtube.com/watch?v=harbour01"},
                    {"duration", "12:47"},
                    {"creator", "Quiet Places"},
                    {"viewCount", "1.2M"},
                    {"publishedAt", "3 years ago"},
                    {"thumbnail", cachedThumbnail(QStringLiteral("harbour"), QSize(640, 360), QColor(40, 110, 200),
                                                  QColor(250, 170, 120))}},
        QJsonObject{{"title", "Night Sky Radio - Live"},
                    {"url", "https://www.youtube.com/watch?v=nightsky"},
                    {"duration", ""},
                    {"creator", "Night Sky Radio"},
                    {"viewCount", "8.4K"},
                    {"publishedAt", "streaming now"},
                    {"thumbnail", cachedThumbnail(QStringLiteral("nightsky"), QSize(640, 480), QColor(20, 20, 70),
                                                  QColor(120, 60, 160))}},
        QJsonObject{{"title", "A Very Long Title Of A Lecture About The History Of Lighthouses, Their Keepers And The "
                              "Lamps They Tended Through Two Centuries"},
                    {"url", "https://www.youtube.com/watch?v=lighthouse"},
                    {"duration", "1:02:09"},
                    {"creator", "Coastal Society"},
                    {"viewCount", "56K"},
                    {"publishedAt", "8 months ago"},
                    {"thumbnail", cachedThumbnail(QStringLiteral("lighthouse"), QSize(1280, 720), QColor(200, 60, 50),
                                                  QColor(250, 220, 120))}},
    };
}

// A page of standard rows for the hits, shown in a window of its own once
// every thumbnail arrived; `prepare` runs on the rows first.
QWidget *rowsPage(const QJsonArray &hits, const std::function<void(SearchPageFixture &, SearchCache &)> &prepare = {})
{
    // The page has no parent and deletes itself on closing, so the receiver has to close it.
    auto *page = new SearchPageFixture(Search::SiteYouTube);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setStyleSheet(QStringLiteral("SearchPageFixture, QListWidget { background: white; border: 0; }"));
    SearchCache *tab = page->addTab(QStringLiteral("Videos"));
    page->cacheHits(tab, hits, QStringLiteral("Videos"));
    page->fillWindow(tab, standardRowKind());
    page->resize(kPageWidth, 600);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        std::fprintf(stderr, "songvane-screens: the search rows did not show\n");
    // Counted once, after the window was filled, and used again for the height below. A prepare
    // callback must therefore not remove rows, or the height loop would ask for items that are
    // gone.
    const int rows = tab->list->count();
    // Runs the event loop and repeats the check until every row's uuid is in the shared thumbnail
    // map, for at most five seconds. A row that does not exist counts as not arrived, and an empty
    // list passes at once.
    const bool arrived = QTest::qWaitFor(
        [tab, rows] {
            for (int index = 0; index < rows; ++index) {
                BaseSearchItemObject *row = SearchPageFixture::rowAt(tab, index);
                if (!row || !BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()))
                    return false;
            }
            return true;
        },
        5000);
    if (!arrived)
        std::fprintf(stderr, "songvane-screens: search row thumbnails did not arrive\n");
    // Runs before the heights are added up, so a row that grows in the callback, for example by
    // opening its quality list, is measured at its new size. An empty function is skipped.
    if (prepare)
        prepare(*page, *tab);
    QTest::qWait(100);
    // Adds up the size hints of the rows and leaves 4 pixels over: three rows of 100 would give a
    // window 304 high.
    int height = 0;
    for (int index = 0; index < rows; ++index)
        height += tab->list->item(index)->sizeHint().height();
    page->resize(kPageWidth, height + 4);
    // The list is laid out at once for the new size, and the wait after it lets the repaint happen
    // before the picture.
    tab->list->doItemsLayout();
    QTest::qWait(200);
    return page;
}

// The cast is unchecked and holds because rowsPage() fills the window with standardRowKind() rows.
// The index counts rows of the list, not entries of sampleHits().
SearchListItemWd *standardRow(SearchCache &tab, int index)
{
    return static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(&tab, index));
}

} // namespace

QWidget *searchRowsPlain(MainWindow &)
{
    return rowsPage(sampleHits());
}

QWidget *searchRowParsing(MainWindow &)
{
    // Only two of the hits are shown, so row 1 of this page is the long title, which is hit 2 of
    // the samples.
    return rowsPage(QJsonArray{sampleHits().at(0), sampleHits().at(2)}, [](SearchPageFixture &, SearchCache &tab) {
        SearchListItemWd *row = standardRow(tab, 0);
        row->initUiDetail();
        row->showParsing(true);
        // The handler for the mouse entering the button is called directly, so the hover state
        // does not depend on where the real pointer is.
        row->onDownloadBtnEnter();
    });
}

namespace {

// The first row while its parse runs, answered with `answer` as the
// library answers the row's own request.
QWidget *answeredRow(const QJsonObject &answer)
{
    // Turned into text because the row takes its answer as a string. The callback captures a copy
    // of that text.
    const QString text = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    return rowsPage(QJsonArray{sampleHits().at(0), sampleHits().at(2)}, [text](SearchPageFixture &, SearchCache &tab) {
        SearchListItemWd *row = standardRow(tab, 0);
        row->initUiDetail();
        row->showParsing(true);
        // No request was made, so the row has no id of its own to compare with. The number set
        // here has to equal the first argument of the call below, which presents the answer as
        // belonging to this row.
        row->parseId = 1;
        row->onParseUtubedlUrl(1, 200, text, 0, 0);
        row->onDownloadBtnEnter();
    });
}

// Builds an answer with an error code and an empty data object. The source link is that of sample
// hit 0, the hit shown in the first row.
QJsonObject failedAnswer(const char *code)
{
    return QJsonObject{{"code", QJsonObject{{"error", QLatin1String(code)},
                                            {"source_url", "https://www.youtube.com/watch?v=harbour01"},
                                            {"redirect_url", "https://accounts.google.com/ServiceLogin"}}},
                       {"data", QJsonObject()}};
}

} // namespace

QWidget *searchRowParseFailed(MainWindow &)
{
    return answeredRow(failedAnswer("10005"));
}

QWidget *searchRowParseFailedLogin(MainWindow &)
{
    // Only the code differs from searchRowParseFailed(), so any difference between the two
    // pictures comes from it.
    return answeredRow(failedAnswer("10003"));
}

QWidget *searchRowQualityList(MainWindow &)
{
    // Makes one variant as the answer lists it. The link is put together from note and extension,
    // so 1080p and mp4 end in harbour-1080p.mp4, and each pair must occur only once to keep the
    // links distinct.
    const auto entry = [](const char *ext, const char *size, const char *note, bool hd) {
        return QJsonObject{{"ext", QLatin1String(ext)},
                           {"fileSize", QLatin1String(size)},
                           {"formatNote", QLatin1String(note)},
                           {"url", QStringLiteral("https://media.invalid/harbour-%1.%2").arg(QLatin1String(note),
                                                                                              QLatin1String(ext))},
                           {"hd", hd}};
    };
    QJsonArray videos;
    for (const QJsonObject &variant : {entry("mp4", "1.2g", "2160p", false), entry("webm", "702.4m", "1440p", false),
                                       entry("mp4", "388.1m", "1080p", true), entry("mp4", "190.6m", "720p", false),
                                       entry("mp4", "61.0m", "360p", false)}) {
        // The list's entries are const, so each is copied before fields are added.
        QJsonObject line = variant;
        // False for the 2160p variant alone, which so stands for a video without sound. All
        // variants carry the link of the separate sound file.
        line.insert(QStringLiteral("audio_exist"), variant.value(QStringLiteral("formatNote")) != "2160p");
        line.insert(QStringLiteral("orgin_audio_url"), QStringLiteral("https://media.invalid/harbour-sound.m4a"));
        videos.append(line);
    }
    // A whole successful answer with sound, video and subtitle lists. The French name is split
    // into two literals because the letter a after the escape is a hex digit and would otherwise
    // be read as part of it.
    const QJsonObject answer{
        {"code", QJsonObject{{"error", "0000"}, {"source_url", "https://www.youtube.com/watch?v=harbour01"}}},
        {"data",
         QJsonObject{{"audios", QJsonArray{entry("m4a", "11.7m", "128k", true), entry("webm", "6.1m", "64k", false)}},
                     {"videos", videos},
                     {"subtitles",
                      QJsonArray{QJsonObject{{"abbr", "fr"}, {"showname", QString::fromUtf8("Fran\xc3\xa7" "ais")},
                                             {"url", "https://media.invalid/fr.vtt"}},
                                 QJsonObject{{"abbr", "en"}, {"showname", "English"},
                                             {"url", "https://media.invalid/en.vtt"}}}},
                     {"meta", QJsonObject{{"title", "Morning Walk Through the Old Harbour"}}}}},
    };
    return answeredRow(answer);
}

QWidget *searchRowsBatch(MainWindow &)
{
    return rowsPage(sampleHits(), [](SearchPageFixture &page, SearchCache &tab) {
        // Batch mode is switched on before the check marks are set, and rows 0 and 2 end up
        // checked.
        page.setBatchMode(true);
        standardRow(tab, 0)->setChecked(true);
        standardRow(tab, 1)->setChecked(false);
        standardRow(tab, 2)->setChecked(true);
    });
}

QWidget *searchRowsDownloaded(MainWindow &)
{
    return rowsPage(sampleHits(), [](SearchPageFixture &, SearchCache &tab) {
        // Row 1 is set to false explicitly, so the picture shows a plain row between two marked
        // ones.
        standardRow(tab, 0)->setRepeatDown(true);
        standardRow(tab, 1)->setRepeatDown(false);
        standardRow(tab, 2)->setRepeatDown(true);
    });
}

QWidget *searchRowsDownloadedBatch(MainWindow &)
{
    return rowsPage(sampleHits(), [](SearchPageFixture &page, SearchCache &tab) {
        // The marks are set before batch mode and the checks after it. The rows then show three
        // combinations: marked and checked, checked only, and marked but unchecked.
        standardRow(tab, 0)->setRepeatDown(true);
        standardRow(tab, 2)->setRepeatDown(true);
        page.setBatchMode(true);
        standardRow(tab, 0)->setChecked(true);
        standardRow(tab, 1)->setChecked(true);
        standardRow(tab, 2)->setChecked(false);
    });
}

QWidget *searchRowPlaying(MainWindow &)
{
    return rowsPage(QJsonArray{sampleHits().at(0), sampleHits().at(2)}, [](SearchPageFixture &page, SearchCache &tab) {
        // Without the preview player the callback stops here, and the page is still returned with
        // its rows in their plain state.
        if (!loadPreviewPlayer(page))
            return;
        SearchListItemWd *row = standardRow(tab, 0);
        // The markup must be in place before the click, because the click is what starts playing.
        // The button is found by its object name.
        row->setPlayer(previewMarkup());
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("searchItemPlayBtn")), Qt::LeftButton);
        // Time for the video to start.
        QTest::qWait(2500);
    });
}

QWidget *searchRowsBanner(MainWindow &)
{
    // The development server's advertisement picture stands in for the
    // new-product banner; the download library fetches it.
    const QString picture = Endpoints::origin(Endpoints::Backend) + QStringLiteral("/ad/home.png");
    const QJsonObject broadcast{
        {"Picture", QString()},
        {"Text", "New"},
        {"Behavior", QJsonObject{{"ClickType", "explorer"}, {"Url", "http://127.0.0.1/"}}},
        {"showBanner", true},
        {"newProductBannerUrl", picture},
    };
    // Width and height are written as strings, while the X and Y of the position are numbers.
    const QJsonObject element{
        {"Broadcasts", QJsonArray{broadcast}},
        {"BroadcastRect",
         QJsonObject{{"Bar", "SearchResultList"},
                     {"Width", "320"},
                     {"Height", "60"},
                     {"Pos", QJsonObject{{"Direction", "LeftTop"}, {"Point", QJsonObject{{"X", 16}, {"Y", 8}}}}}}},
    };
    return rowsPage(sampleHits(), [element](SearchPageFixture &, SearchCache &tab) {
        // The data is handed over when the rows already exist, since this callback runs after the
        // window was filled.
        Ad::Instance()->useAdData(QJsonArray{element});
        SearchListItemWd *row = standardRow(tab, 0);
        // The label is looked up anew on each try because it may not exist at first. Waiting ends
        // once it holds a picture, or after five seconds, and only row 0 is checked.
        const bool shown = QTest::qWaitFor(
            [row] {
                auto *banner = row->findChild<StdLabel *>(QStringLiteral("adPic"));
                return banner && !banner->pixmap(Qt::ReturnByValue).isNull();
            },
            5000);
        if (!shown)
            std::fprintf(stderr, "songvane-screens: the banner picture did not arrive\n");
    });
}

QWidget *searchQualityLines(MainWindow &)
{
    auto *panel = new QWidget;
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setStyleSheet(QStringLiteral("background: white;"));
    auto *columns = new QHBoxLayout(panel);
    columns->setContentsMargins(24, 16, 24, 16);
    columns->setSpacing(40);
    // One exclusive group spans all columns, so checking a line in one column unchecks a line in
    // another.
    auto *group = new QButtonGroup(panel);
    group->setExclusive(true);
    struct Line
    {
        int type;
        bool hd;
        const char *quality;
        const char *format;
        const char *size;
    };
    // Builds one column and adds it to the panel. The headers are created without a parent; adding
    // them to the layout makes them children of the container, which then owns them.
    const auto column = [panel, group, columns](QWidget *header, std::initializer_list<Line> lines) {
        auto *container = new QWidget(panel);
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(header);
        for (const Line &line : lines) {
            auto *quality = new SearchListItemQualityWd(container);
            quality->setFormat(QLatin1String(line.format));
            quality->setTypeAndQuality(line.type, line.hd, QLatin1String(line.quality));
            quality->setFileSize(QLatin1String(line.size));
            group->addButton(quality->getButton());
            layout->addWidget(quality);
        }
        // Takes up the free space below, so the lines of the shorter columns stay at the top.
        layout->addStretch();
        columns->addWidget(container);
        return container;
    };
    // The samples mix upper and lower case in the quality, and one has dashes in place of a size,
    // to show how a line displays each.
    column(new SearchListItemAudioWd, {{1, true, "320k", "m4a", "9.8m"}, {1, false, "128K", "webm", "3.9m"},
                                       {1, false, "64k", "m3u8", "--"}});
    column(new SearchListItemVideoWd, {{2, false, "2160p", "mp4", "1.2g"}, {2, false, "1440P", "webm", "702.4m"},
                                       {2, true, "1080p", "mpd", "388.1m"}, {2, false, "720p", "mp4", "190.6m"}});
    // An empty widget takes the place of the header here, so that the same helper can build this
    // column.
    column(new QWidget, {{4, true, "hd", "jpg", "2.1m"}});
    // The group lists its buttons in the order they were added, so position 1 is the second sound
    // line, 128K webm.
    group->buttons().at(1)->setChecked(true);
    panel->resize(kPageWidth, 200);
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel))
        std::fprintf(stderr, "songvane-screens: the quality lines did not show\n");
    return panel;
}
