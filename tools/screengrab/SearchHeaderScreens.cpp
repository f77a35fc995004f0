/*
 * Builds six sample widgets for the picture table: the results header in four page states and the
 * batch toolbar in two, all filled with made-up data. Each function makes a fresh parentless
 * widget, picks its state, sets the fixed width again and returns it without showing it. Where a
 * header has an avatar, the picture is painted and saved under its link's cache path before the
 * link reaches the widget, and the function then waits for the label to change. The caller gets
 * the widget and frees it by closing it.
 */
#include "tools/screengrab/SearchHeaderScreens.h"

#include "core/StoragePath.h"
#include "engine/Search.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchTitlesWd.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int kPageWidth = 917;

// A picture of our own in the thumbnail cache under the link, as if
// fetched before: a gradient with a sun and a hill.
QString cachedPicture(const QString &name, QSize size, QColor from, QColor to)
{
    // The .invalid domain never resolves, so the picture can only come from the cache. The name
    // keeps the files apart: "playlist" gives header-playlist.png.
    const QString url = QStringLiteral("http://thumbnails.invalid/header-%1.png").arg(name);
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, from);
    sky.setColorAt(1, to);
    // A new QImage holds uninitialised pixels, so the gradient has to cover the whole rectangle.
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    // Both radii come from the height, which keeps the sun round: at 320x180 the centre is (208,
    // 68.4) and the radius 28.8.
    painter.drawEllipse(QPointF(size.width() * 0.65, size.height() * 0.38), size.height() * 0.16,
                        size.height() * 0.16);
    painter.setBrush(QColor(20, 40, 60, 150));
    // The centre lies below the lower edge, so only the top of the ellipse shows: at 180 high it
    // is at y 198 with radius 81, and the hill starts at y 117.
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.5, size.height() * 0.45);
    painter.end();
    const QString path = StoragePath::urlSnapshotPath(url);
    // QImage::save creates no folders, so the cache folder has to be there first.
    QDir().mkpath(QFileInfo(path).path());
    picture.save(path);
    return url;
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
    // The wait keeps the event loop running, so the loader can deliver. A timeout only prints a
    // message, and the picture is still taken, with the old avatar.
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
    // The height is read again here, so the width is set without undoing what the tabs and the
    // filter row did to the height.
    header->resize(kPageWidth, header->height());
    return header;
}

QWidget *searchHeaderPlaylist(MainWindow &)
{
    SearchTitlesWd *header = newHeader();
    header->switchPage(SearchTitlesWd::PLAYLIST_PAGE);
    header->resize(kPageWidth, header->height());
    // The same call fills playlist and channel headers; the first argument is true for a playlist
    // and false for a channel.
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
    // The tab is chosen before the wait, so the events handled there also cover this change.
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
    // Accounts have their own update call, without the flag that tells playlists from channels.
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
    // The thin state and the style are two separate settings and have to agree: false goes with
    // FULL_STYLE, true with THIN_STYLE.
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
