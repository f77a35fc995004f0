#include "tools/screengrab/SearchHeaderScreens.h"

#include "engine/Search.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchTitlesWd.h"
#include "tools/screengrab/CachedPicture.h"

#include <QLabel>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int kPageWidth = 917;

// A picture of our own in the thumbnail cache under the link, as if
// fetched before: a gradient with a sun and a hill.
QString cachedPicture(const QString &name, QSize size, QColor from, QColor to)
{
    return cacheSunAndHill(QStringLiteral("http://thumbnails.invalid/header-%1.png").arg(name), size, from, to, 0.65,
                           0.16);
}

SearchTitlesWd *newHeader()
{
    auto *header = new SearchTitlesWd(nullptr);
    header->setAttribute(Qt::WA_DeleteOnClose);
    header->resize(kPageWidth, header->height());
    return header;
}

// Waits until the label shows another picture than before.
void waitForPicture(SearchTitlesWd *header, const char *labelName, const char *what)
{
    auto *label = header->findChild<QLabel *>(QLatin1String(labelName));
    const qint64 before = label->pixmap(Qt::ReturnByValue).cacheKey();
    if (!QTest::qWaitFor([label, before] { return label->pixmap(Qt::ReturnByValue).cacheKey() != before; }, 5000))
        std::fprintf(stderr, "songvane-screens: the %s picture did not arrive\n", what);
}

BatchTitleWd *newToolbar()
{
    auto *bar = new BatchTitleWd(nullptr);
    bar->setAttribute(Qt::WA_DeleteOnClose);
    bar->resize(kPageWidth, bar->height());
    return bar;
}

} // namespace

QWidget *searchHeaderNormal(MainWindow &)
{
    SearchTitlesWd *header = newHeader();
    header->createKeywordSearchTabs(Search::SiteYouTube);
    // The YouTube "Videos" tab, checked at start, brings the filter row.
    header->showVideoFilter(true);
    header->resize(kPageWidth, header->height());
    return header;
}

QWidget *searchHeaderPlaylist(MainWindow &)
{
    SearchTitlesWd *header = newHeader();
    header->switchPage(SearchTitlesWd::PLAYLIST_PAGE);
    header->resize(kPageWidth, header->height());
    header->updatePlaylistInfo(true, QStringLiteral("Songs of the Old Harbour - Field Recordings, Volume One"),
                               cachedPicture(QStringLiteral("playlist"), QSize(320, 180), QColor(38, 84, 124),
                                             QColor(239, 118, 122)),
                               QStringLiteral("27"));
    waitForPicture(header, "playlist_avatar", "playlist");
    return header;
}

QWidget *searchHeaderChannel(MainWindow &)
{
    SearchTitlesWd *header = newHeader();
    header->switchPage(SearchTitlesWd::CHANNEL_PAGE);
    header->resize(kPageWidth, header->height());
    header->setSearchUrl(QStringLiteral("https://www.youtube.com/@songvane-radio/videos"));
    header->updatePlaylistInfo(false, QStringLiteral("Songvane Radio"),
                               cachedPicture(QStringLiteral("channel"), QSize(176, 176), QColor(6, 214, 160),
                                             QColor(17, 138, 178)),
                               QStringLiteral("128"));
    header->switchChannelTabIndex(0);
    waitForPicture(header, "channel_avatar", "channel");
    return header;
}

QWidget *searchHeaderAccount(MainWindow &)
{
    SearchTitlesWd *header = newHeader();
    header->switchPage(SearchTitlesWd::ACCOUNT_PAGE);
    header->resize(kPageWidth, header->height());
    header->setSearchUrl(QStringLiteral("https://www.tiktok.com/@harbour.sessions"));
    header->updateAccountInfo(QStringLiteral("harbour.sessions"),
                              cachedPicture(QStringLiteral("account"), QSize(176, 176), QColor(255, 209, 102),
                                            QColor(239, 71, 111)),
                              QStringLiteral("56"));
    header->switchAccountTabIndex(0);
    waitForPicture(header, "account_avatar", "account");
    return header;
}

QWidget *batchToolbarFull(MainWindow &)
{
    BatchTitleWd *bar = newToolbar();
    bar->showThinState(false);
    bar->setBatchStyle(BatchTitleWd::FULL_STYLE);
    bar->resize(kPageWidth, bar->height());
    return bar;
}

QWidget *batchToolbarThin(MainWindow &)
{
    BatchTitleWd *bar = newToolbar();
    bar->showThinState(true);
    bar->setBatchStyle(BatchTitleWd::THIN_STYLE);
    bar->resize(kPageWidth, bar->height());
    return bar;
}
