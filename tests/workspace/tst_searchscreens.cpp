// Shows the lyrics search page with a result list, its no-result panel, its
// drop-down and the lyrics preview in a real window (SONGVANE_TEST_NEEDS_DISPLAY:
// run under xvfb-run), answered by the development server's catalogue, and
// saves screenshots to build/screenshots/ for the developer to look at.
#include "core/Endpoints.h"
#include "lyrics/LyricsRecorder.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "workspace/PreviewWd.h"
#include "workspace/SearchWd.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Walks one search page through its start, result, suggestion, no-result and drop-down states and
// opens two previews, saving a screenshot of each. Nothing compares the pictures; the tests fail
// only when the server cannot listen or a search is not logged in time.
class TestSearchScreens : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

    // Uses the searchLog request as the sign that a search went through. The count is taken before
    // the click, so earlier searches on the same page are not mistaken for this one. A failed
    // QVERIFY leaves only this helper, and page() carries on.
    void search(SearchWd &page, const QString &text)
    {
        const int before = m_server.requestCount(QStringLiteral("/api/win/songvane/searchLog"));
        page.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
        page.findChild<QPushButton *>(QStringLiteral("searchBtn"))->click();
        QVERIFY(m_server.waitForRequests(QStringLiteral("/api/win/songvane/searchLog"), before + 1, 15000));
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        installDevServerRoutes(m_server);
        Endpoints::setAllOrigins(m_server.url());
        // Fixes the probe's answer so that the pictures do not depend on the machine's own
        // connection.
        setNetworkProbeAnswer(true);
    }

    void page()
    {
        SearchWd page;
        page.show();
        Screenshots::save(&page, QStringLiteral("lyricssearch_start"));

        search(page, QStringLiteral("a"));
        Screenshots::save(&page, QStringLiteral("lyricssearch_results"));

        search(page, QStringLiteral("grace"));
        Screenshots::save(&page, QStringLiteral("lyricssearch_suggestion"));

        search(page, QStringLiteral("no such song"));
        Screenshots::save(&page, QStringLiteral("lyricssearch_noresults"));

        // Filled by hand, so the picture does not depend on any stored history.
        auto *list = page.findChild<SearchMusicHistoryList *>();
        list->setTexts(true, {QStringLiteral("Amazing Grace"), QStringLiteral("Auld Lang Syne"),
                              QStringLiteral("Greensleeves")});
        auto *box = page.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
        // mapTo() turns the edit's corner into page coordinates and the list goes 4 pixels below
        // its lower edge: an edit at y 100 and 36 high puts it at y 140.
        list->setGeometry(box->mapTo(&page, QPoint(0, 0)).x(), box->mapTo(&page, QPoint(0, box->height() + 4)).y(),
                          box->width(), list->height());
        list->show();
        // Lifts the list above sibling widgets that would otherwise cover it.
        list->raise();
        Screenshots::save(&page, QStringLiteral("lyricssearch_history"));
    }

    void preview()
    {
        const QJsonObject song = devServerLyricsCatalogue().first().toObject();
        PreviewWd dialog;
        dialog.setLrcInfo(LyricInfo{song.value(QStringLiteral("plainLyrics")).toString(),
                                    song.value(QStringLiteral("syncedLyrics")).toString(),
                                    song.value(QStringLiteral("song_info")).toString()});
        dialog.show();
        Screenshots::save(&dialog, QStringLiteral("lyricspreview"));

        // Gets no lyrics at all, so the loading state stays up for the picture.
        PreviewWd loading;
        loading.show();
        loading.startPreview();
        Screenshots::save(&loading, QStringLiteral("lyricspreview_loading"));
    }
};

SONGVANE_TEST_MAIN(TestSearchScreens)
#include "tst_searchscreens.moc"
