// A result row of the lyrics search page: its texts, what Download saves
// (synchronised lyrics first), the marker's toast, and the lyrics a row
// fetches on demand for Download and Preview.
#include "core/Endpoints.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/workspace/LyricsSearchFixtures.h"
#include "workspace/PreviewWd.h"
#include "workspace/SearchResultItemWd.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

using TestSupport::ModalAnswerer;
using TestSupport::UrlCatcher;

using namespace LyricsSearchFixtures;

namespace {
// Only the synchronised text carries a time stamp, so comparing a saved file or a preview with
// these two shows which version the row picked.
const QString kSynced = QStringLiteral("[00:01.00]Hello\n");
const QString kPlain = QStringLiteral("Hello\n");
} // namespace

// Drives real result rows through their Download and Preview buttons against a local HTTP server,
// then checks the saved files, the loading signals, the dialogs that opened and the analytics
// events. Lyrics either come with the song or are served by a route the test installs before it
// clicks. Server and URL handler live for the whole run, while folder and routes are renewed
// around each test.
class TestSearchResultItemWd : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // Receives the file URLs that would otherwise open on the desktop. QDesktopServices keeps a
    // pointer to it, so it has to outlive the registration made in initTestCase().
    UrlCatcher m_folders;
    QTemporaryDir *m_folder = nullptr;

    // The name must be an object name inside the row: findChild() gives null for an unknown one,
    // and the callers use the result directly.
    static QPushButton *button(SearchResultItemWd &row, const char *name)
    {
        return row.findChild<QPushButton *>(QLatin1String(name));
    }
    static QString labelText(SearchResultItemWd &row, const char *name)
    {
        return row.findChild<QLabel *>(QLatin1String(name))->text();
    }
    // Call it inside a test, since init() clears the routes. A delay holds the answer back so that
    // the test can act while the fetch is still outstanding.
    void answerLyrics(const QByteArray &body, int delayMs = 0)
    {
        HttpResponse response = HttpResponse::json(body);
        response.delayMs = delayMs;
        m_server.route("GET", kLyricsPath, response);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        // The address is read from the server, which is why listening comes first.
        Endpoints::setAllOrigins(m_server.url());
        collectAnalytics();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_folders, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The tests compare absolute request counts, so each has to start from a clean server:
    // previewClosedEarly() expects exactly one lyrics request although earlier tests made some
    // too.
    void init()
    {
        m_folder = new QTemporaryDir;
        useLyricsFolder(m_folder->path());
        m_server.clearRoutes();
        // Put back after clearRoutes() and before draining, so that analytics posts have an
        // answer.
        m_server.route("POST", kCollectPath, HttpResponse::text(204, QByteArray()));
        drainAnalytics(m_server);
    }

    void cleanup()
    {
        // Destroying the QTemporaryDir also removes the directory and the files saved in it.
        delete m_folder;
        m_folder = nullptr;
    }

    void duration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes and seconds") << 229 << "3:49";
        // 3605 seconds are 60 * 60 + 5, shown as 60:05: minutes run past 59 and there is no hour
        // field.
        QTest::newRow("an hour stays minutes") << 3605 << "60:05";
        QTest::newRow("under a minute") << 5 << "0:05";
        QTest::newRow("nothing") << 0 << "0:00";
    }

    void duration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        SearchResultItemWd row;
        _SONG_INFO info = song(QStringLiteral("T"));
        info.durationSec = seconds;
        row.setSongInfo(info);
        QCOMPARE(labelText(row, "label_Duration"), text);
    }

    void texts()
    {
        SearchResultItemWd row;
        row.setFixedSize(747, 104);
        // Markup in a title has to come back from the label character for character.
        _SONG_INFO info = song(QStringLiteral("<i>Title</i>"));
        info.album.clear();
        row.setSongInfo(info);
        row.show();
        QCOMPARE(labelText(row, "label_TrackName"), QStringLiteral("<i>Title</i>"));
        // With the album cleared, the separator and the artists are all that remains in this
        // label.
        QCOMPARE(labelText(row, "label_ArtistName"), QStringLiteral(" - Ann, Bo"));
        QCOMPARE(button(row, "lookBtn")->text(), QStringLiteral(" Preview"));
        QCOMPARE(button(row, "downloadBtn")->text(), QStringLiteral(" Download"));
    }

    void download_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("saved");
        QTest::newRow("both: synchronised") << kPlain << kSynced << kSynced;
        // The marker in the plain field must not stop the synchronised lyrics from being saved.
        QTest::newRow("synchronised only, marker as plain") << kMarker << kSynced << kSynced;
        QTest::newRow("plain only") << kPlain << QString() << kPlain;
        // An empty third column selects the branch of download() that expects a failure box and no
        // file.
        QTest::newRow("marker: nothing") << kMarker << QString() << QString();
    }

    void download()
    {
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(QString, saved);
        SearchResultItemWd row;
        row.setSongInfo(song(QStringLiteral("Song"), plain, synced));
        QSignalSpy tips(&row, &SearchResultItemWd::sShowLoadingTip);
        // Has to exist before the click, because a dialog opened by the handler is answered before
        // click() returns.
        ModalAnswerer answerer;
        button(row, "downloadBtn")->click();

        QCOMPARE(m_server.requestCount(kLyricsPath), 0);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toBool(), false);
        if (saved.isEmpty()) {
            QCOMPARE(answerer.seen, QStringList{QStringLiteral("AutoCloseFailedBox")});
            QCOMPARE(answerer.texts, QStringList{kMarker});
            QVERIFY(filesIn(m_folder->path()).isEmpty());
            // An event that should not come cannot be polled for, so a wrongly sent one gets 100
            // ms to arrive before the count is checked.
            QTest::qWait(100);
            QCOMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_download")), 0);
        } else {
            QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("Ann, Bo - Song.lrc")});
            QCOMPARE(readAll(m_folder->path() + QStringLiteral("/Ann, Bo - Song.lrc")), kBom + saved.toUtf8());
            QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_download")), 1);
        }
    }

    void fileNameSanitised()
    {
        SearchResultItemWd row;
        row.setSongInfo(song(QStringLiteral("A/B: C?"), kPlain));
        ModalAnswerer answerer;
        button(row, "downloadBtn")->click();
        // Slash, colon and question mark each turn into one underscore and the spaces stay, so
        // "A/B: C?" becomes "A_B_ C_".
        QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("Ann, Bo - A_B_ C_.lrc")});
    }

    // Without lyrics the page's overlay goes up, the lyrics are fetched and
    // the file is saved, all from one click.
    void downloadFetchesFirst()
    {
        answerLyrics(lyricsAnswer(kPlain, kSynced));
        SearchResultItemWd row;
        row.setSongInfo(song(QStringLiteral("Song")));
        QVERIFY(!row.lyricsKnown());
        QSignalSpy tips(&row, &SearchResultItemWd::sShowLoadingTip);
        ModalAnswerer answerer;
        button(row, "downloadBtn")->click();
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toBool(), true);

        // The second signal ends the fetch. The file is read without further polling, so it must
        // be on disk once this wait returns.
        QTRY_COMPARE(tips.count(), 2);
        QCOMPARE(tips.at(1).at(0).toBool(), false);
        QCOMPARE(m_server.requestCount(kLyricsPath), 1);
        QCOMPARE(m_server.requests(kLyricsPath).first().query.queryItemValue(QStringLiteral("keyword")),
                 QStringLiteral("key-Song"));
        QCOMPARE(readAll(m_folder->path() + QStringLiteral("/Ann, Bo - Song.lrc")), kBom + kSynced.toUtf8());

        // Known now: a second Download asks for nothing.
        button(row, "downloadBtn")->click();
        QCOMPARE(m_server.requestCount(kLyricsPath), 1);
        // The second download gets a file of its own instead of overwriting the first.
        QCOMPARE(filesIn(m_folder->path()).size(), 2);
    }

    // A preview fills itself when the lyrics arrive.
    void previewFillsItself()
    {
        // The answer waits until the preview has been seen open, however
        // late a busy machine shows it.
        const auto seenOpen = std::make_shared<QSemaphore>();
        const QByteArray answer = lyricsAnswer(kPlain, kSynced);
        // The route outlives this function, so the handler shares ownership of the semaphore
        // instead of referring to a local.
        m_server.route("GET", kLyricsPath, [seenOpen, answer](const HttpRequest &) {
            // Blocks the thread running the handler, which must not be the GUI thread, as that one
            // has to reach release(). The 20 s limit lets the server go on if no preview ever
            // opens.
            seenOpen->tryAcquire(1, 20000);
            return HttpResponse::json(answer);
        });
        SearchResultItemWd row;
        row.setSongInfo(song(QStringLiteral("Song")));
        QString shown;
        bool loadingAtOpen = false;
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *overlay = modal->findChild<QWidget *>(QStringLiteral("SearchLoadingWd"));
            // Read before release(): once the answer is let go, the overlay may vanish at any
            // moment.
            loadingAtOpen = overlay && overlay->isVisible();
            seenOpen->release();
            auto *text = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"));
            const bool filled = QTest::qWaitFor([&]() { return !text->toPlainText().isEmpty(); }, 5000);
            // A timeout needs no check here, as the text then stays empty and the comparison with
            // kSynced fails.
            Q_UNUSED(filled)
            shown = text->toPlainText();
        });
        button(row, "lookBtn")->click();
        QCOMPARE(answerer.seen, QStringList{QStringLiteral("PreviewWd")});
        QVERIFY(loadingAtOpen);
        QCOMPARE(shown, kSynced);
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_preview")), 1);
    }

    // A preview closed before its lyrics arrived: the answer is kept, and the
    // next preview shows it at once without asking again.
    void previewClosedEarly()
    {
        // The 300 ms delay lets the first preview close before the answer is there.
        answerLyrics(lyricsAnswer(kPlain, QString()), 300);
        SearchResultItemWd row;
        row.setSongInfo(song(QStringLiteral("Song")));
        {
            // The inner scope ends this answerer before the second one is set up.
            ModalAnswerer answerer;
            button(row, "lookBtn")->click();
            QCOMPARE(answerer.seen.size(), 1);
        }
        QTRY_VERIFY(row.lyricsKnown());
        QCOMPARE(row.songInfo().plainLyrics, kPlain);

        QString shown;
        // Starts as true so that the check below fails if the callback never runs.
        bool loading = true;
        ModalAnswerer answerer([&](QWidget *modal) {
            shown = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
            loading = modal->findChild<QWidget *>(QStringLiteral("SearchLoadingWd"))->isVisible();
        });
        button(row, "lookBtn")->click();
        QCOMPARE(shown, kPlain);
        QVERIFY(!loading);
        QCOMPARE(m_server.requestCount(kLyricsPath), 1);
    }

    // The row and its client go while a fetch is outstanding.
    void deletedWhileFetching()
    {
        answerLyrics(lyricsAnswer(kPlain, QString()), 200);
        // On the heap, so that the test can destroy it in the middle of the fetch.
        auto *row = new SearchResultItemWd;
        row->setSongInfo(song(QStringLiteral("Song")));
        ModalAnswerer answerer;
        button(*row, "downloadBtn")->click();
        // Makes sure the request has reached the server, otherwise the row might be deleted before
        // anything is outstanding.
        QVERIFY(m_server.waitForRequests(kLyricsPath));
        delete row;
        // Longer than the 200 ms delay, so the late answer comes due while events are still
        // processed. Handling it for the deleted row could crash or leave a file behind.
        QTest::qWait(400);
        QVERIFY(filesIn(m_folder->path()).isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestSearchResultItemWd)
#include "tst_searchresultitemwd.moc"
