/*
 * Sets up the batch page with fixed search hits for a screenshot. hit() puts a drawn thumbnail
 * into the cache and returns a hit that refers to it; batchPageThreeRows gives three of these to
 * the page, clicks two of its checkboxes and runs the event loop until the pictures have reached
 * the labels. The hits are built before setData, so the pictures are already cached when the page
 * gets them.
 */
#include "tools/screengrab/BatchPageScreens.h"

#include "search/page/BatchPage.h"
#include "tools/screengrab/CachedPicture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

namespace {

// The name has to differ between hits, since it goes into both the picture's cache address and the
// clip's: "tide" gives "batch-tide.png" and "watch?v=tide".
QJsonObject hit(const char *name, const char *title, const char *views, const char *published, const char *duration,
                QColor from, QColor to)
{
    const QString thumbnail = cacheSunAndHill(QStringLiteral("http://thumbnails.invalid/batch-%1.png").arg(name),
                                              QSize(320, 180), from, to, 0.7, 0.14);
    return QJsonObject{{"title", QLatin1String(title)},
                       {"viewCount", QLatin1String(views)},
                       {"publishedAt", QLatin1String(published)},
                       {"duration", QLatin1String(duration)},
                       {"thumbnail", thumbnail},
                       {"url", QStringLiteral("https://www.youtube.com/watch?v=%1").arg(name)}};
}

} // namespace

QWidget *batchPageThreeRows(MainWindow &)
{
    auto *page = new BatchPage(nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    QJsonArray hits{
        hit("harbour", "Songs of the Old Harbour - Evening Session", "1.2M", "3 weeks ago", "04:12",
            QColor(38, 84, 124), QColor(239, 118, 122)),
        hit("lighthouse", "The Lighthouse Keeper's Waltz (Live)", "87K", "1 day ago", "03:05", QColor(6, 214, 160),
            QColor(17, 138, 178)),
        hit("tide", "Low Tide Lullaby", "5", "2 years ago", "12:48", QColor(255, 209, 102), QColor(239, 71, 111)),
    };
    page->setData(&hits);
    page->show();
    // Two ticked, the middle one not.
    for (int row : {0, 2})
        if (auto *box = page->rowWidget(row)->findChild<QPushButton *>(QStringLiteral("batchItemCheckbox")))
            box->click();
    const bool arrived = QTest::qWaitFor(
        [page] {
            for (int row = 0; row < 3; ++row) {
                auto *snapshot = page->rowWidget(row)->findChild<QLabel *>(QStringLiteral("batchItemSnapshot"));
                // The pictures from hit() are 320 wide, so the width tells a thumbnail that has
                // arrived from what the label showed before; a label with no picture gives 0.
                // Change it together with the size in hit().
                if (snapshot->pixmap(Qt::ReturnByValue).width() != 320)
                    return false;
            }
            return true;
        },
        5000);
    // A timeout is only reported; the page is handed back all the same.
    if (!arrived)
        std::fprintf(stderr, "songvane-screens: the batch page's thumbnails did not arrive\n");
    return page;
}
