// The library's answers through the wrapper, fired by the fake library from a
// thread of its own: parse and search answers matched to their requests, the
// parse-result cache, the begin codes and the replay after a site log-in.
#include "browser/CookiesManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QThread>

namespace {

// One fake serves the whole process, so calls, handlers and delays set by one test would reach the
// next; init() resets it for that reason.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// A parse answer with one video entry per (formatNote, standby links).
QByteArray parseAnswer(const QString &error, const QList<QPair<QString, QStringList>> &videos)
{
    // The JSON is put together as plain text with no escaping, so notes and links must not hold
    // quotes or backslashes. An entry without links still gets an empty standby_items array. For
    // example, ("0000", {{"720p", {"a"}}}) gives one video with formatNote 720p, url "main" and
    // standby_items [{"url":"a"}].
    QStringList entries;
    for (const auto &video : videos) {
        QStringList standby;
        for (const QString &link : video.second)
            standby << QString("{\"url\":\"%1\"}").arg(link);
        entries << QString("{\"formatNote\":\"%1\",\"url\":\"main\",\"standby_items\":[%2]}")
                       .arg(video.first, standby.join(","));
    }
    // Passing both strings to a single arg() call keeps a percent sequence inside the joined
    // entries from being taken for a placeholder.
    return QString("{\"code\":{\"error\":\"%1\",\"msg\":\"\"},\"data\":{\"videos\":[%2]}}")
        .arg(error, entries.join(","))
        .toLatin1();
}

} // namespace

// A test makes a request through the wrapper or emits a replay, lets the fake fire an answer,
// calls settle() and then compares what the receivers recorded. Checks on signals belong after
// settle(), because until then an answer may still sit in the event queue.
class TestQuarrioutilAnswers : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    // Every signal as this GUI-thread receiver got it: name and arguments.
    QList<QVariantList> m_got;
    // Runs parallel to m_got, with one entry per recorded signal.
    QList<bool> m_inGuiThread;

    void record(const QVariantList &signal)
    {
        m_got << signal;
        m_inGuiThread << (QThread::currentThread() == qApp->thread());
    }

    void connectReceivers()
    {
        // Passing this as the context object matters: a signal emitted on the fake's thread is
        // then queued to the thread this object lives in. Without it the lambdas would run on the
        // emitting thread and touch m_got there.
        Quarrioutil *w = m_wrapper;
        connect(w, &Quarrioutil::sParseUtubedlUrl, this, [this](int id, int code, QString text, int page, int idx) {
            record({"parse", id, code, text, page, idx});
        });
        connect(w, &Quarrioutil::sSearchResult, this, [this](int index, int time, int site, int code, QString text) {
            record({"search", index, time, site, code, text});
        });
        connect(w, &Quarrioutil::sDownloadBegin, this, [this](int id, int code, qlonglong total, bool live) {
            record({"begin", id, code, total, live});
        });
        // Of the three byte counts just the last is kept, along with the id, the thread bits and
        // the thread index.
        connect(w, &Quarrioutil::sDownloading, this, [this](int id, int bits, int idx, qlonglong, qlonglong, qlonglong done, int) {
            record({"progress", id, bits, idx, done});
        });
        connect(w, &Quarrioutil::sDownloadDone, this, [this](int id, int idx) { record({"done", id, idx}); });
        connect(w, &Quarrioutil::sDownloadOperateState, this, [this](int id, int state) { record({"state", id, state}); });
        connect(w, &Quarrioutil::sRequestFromRemoteWwebServer, this, [this](int id, int code, QString text) {
            record({"remote", id, code, text});
        });
        connect(w, &Quarrioutil::sPerformRemoteUrl, this, [this](int id, int code, QString text) {
            record({"performRemote", id, code, text});
        });
        connect(w, &Quarrioutil::sAssociate, this, [this](int id, QString text) { record({"associate", id, text}); });
        connect(w, &Quarrioutil::sResetParseCallbackIdChange, this, [this](int newId, int oldId) {
            record({"reset", newId, oldId});
        });
        connect(w, &Quarrioutil::sReparseDownloadItem, this, [this](int id) { record({"reparse", id}); });
        connect(w, &Quarrioutil::sReparseAllItems, this, [this] { record({"reparseAll"}); });
    }

    // Lets every queued signal arrive.
    void settle()
    {
        // The wait comes first, so that the fake's thread has finished emitting before the queue
        // is emptied. Processing events earlier could miss a signal that is posted a moment later.
        QVERIFY(fake().waitIdle());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    // Returns the arguments without the leading name, in order of arrival. An empty list means
    // that no such signal came, which is how the tests prove silence.
    QList<QVariantList> got(const QString &name) const
    {
        QList<QVariantList> found;
        for (const QVariantList &signal : m_got) {
            if (signal.first().toString() == name)
                found << signal.mid(1);
        }
        return found;
    }

    // Stands in for the cookie store announcing a finished log-in. The cookie is fixed at "k=v",
    // which is why that value turns up among the library arguments below. Several tests read the
    // fake's calls straight after this without settling, so they rely on the wrapper reacting
    // within the emit.
    void replay(const QString &url, CookiesManage::QuarrioOperate op, const QString &param, int oldId = -1)
    {
        emit CookiesManage::Instance()->toQuarrioOpearate(url, "k=v", op, param, oldId);
    }

private slots:
    void init()
    {
        // The function table goes in before the wrapper is built and comes out in cleanup() after
        // it is deleted, so the wrapper's whole life falls between the two calls.
        fake().reset();
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        m_got.clear();
        m_inGuiThread.clear();
        connectReceivers();
    }

    void cleanup()
    {
        // Lets the fake's thread finish first; an answer still under way could otherwise run into
        // a wrapper that is being deleted.
        fake().waitIdle();
        delete m_wrapper;
        m_wrapper = nullptr;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void parseAnswerReachesTheAsker()
    {
        const int id = m_wrapper->ParseUtubedlUrl("https://v/1", 3, 7, false);
        // The request fails in the body while the transfer code is 200. The wrapper hands on both
        // unchanged, together with the page 3 and index 7 given by the asker.
        fake().fireParse(id, 200, "{\"code\":{\"error\":\"3008\"}}");
        settle();
        QCOMPARE(got("parse"), (QList<QVariantList>{{id, 200, "{\"code\":{\"error\":\"3008\"}}", 3, 7}}));
        // A list with a single true checks two things: one signal arrived in all, and it was
        // handled in the GUI thread.
        QCOMPARE(m_inGuiThread, QList<bool>{true});
    }

    void answerBeforeTheRequestReturned_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("parse") << false;
        QTest::newRow("search") << true;
    }

    void answerBeforeTheRequestReturned()
    {
        // The library answers on its thread while the request function has
        // not returned yet; the answer must still find its record.
        QFETCH(bool, search);
        fake().setAnswerBeforeReturnMs(300);
        // The handler fires the answer from inside the request, under the id that the request is
        // about to return. The delay leaves the answer time to arrive while the wrapper does not
        // know that id yet.
        fake().setHandler(search ? "search" : "parseUtubedlUrl", [search](const FakeQuarrioCall &call) {
            if (search)
                fake().fireSearch(call.id, 200, "{\"code\":{\"error\":\"3008\"}}");
            else
                fake().fireParse(call.id, 200, "{\"code\":{\"error\":\"3008\"}}");
            return call.id;
        });
        if (search) {
            const int index = m_wrapper->Search("https://s/1", 4, true);
            settle();
            QCOMPARE(got("search").size(), 1);
            // Search() returns the wrapper's own index, not the library's call id, and the signal
            // has to carry the former.
            QCOMPARE(got("search").first().first().toInt(), index);
        } else {
            const int id = m_wrapper->ParseUtubedlUrl("https://v/1", 1, 2, false);
            settle();
            QCOMPARE(got("parse"), (QList<QVariantList>{{id, 200, "{\"code\":{\"error\":\"3008\"}}", 1, 2}}));
        }
    }

    void unmatchedParseAnswersAreSilent()
    {
        const QByteArray answer = parseAnswer("0000", {{"720p", {"a"}}});
        fake().fireParse(999, 200, answer);  // never asked
        const int id = m_wrapper->ParseUtubedlUrl("https://v/once", 0, 0, false);
        // Unreadable text still counts as the answer: it is signalled once and uses up the record,
        // but puts nothing in the cache.
        fake().fireParse(id, 200, "not json");
        settle();
        QCOMPARE(got("parse").size(), 1);
        QCOMPARE(m_wrapper->getParseUrl(64, "https://v/once", 720), QString());

        // This answer would fill the 720 entry if it were matched, so the empty lookup below shows
        // that it was dropped before the cache as well as before the signal.
        fake().fireParse(id, 200, answer);  // answered already
        fake().fireParse(-1, 200, QByteArray());
        settle();
        QCOMPARE(got("parse").size(), 1);
        QCOMPARE(m_wrapper->getParseUrl(64, "https://v/once", 720), QString());
    }

    void searchAnswers()
    {
        const int first = m_wrapper->Search("https://s/1", 3, false);
        const int firstCall = fake().calls("search").last().id;
        // A null text arrives as an empty string and the signal is still sent. The time is 0 for a
        // search that is not a replay.
        fake().fireSearch(firstCall, 200, QByteArray());  // null text
        settle();
        QCOMPARE(got("search"), (QList<QVariantList>{{first, 0, 3, 200, QString("")}}));

        // After the downloading list was emptied every outstanding answer is
        // dropped.
        m_wrapper->Search("https://s/2", 3, true);
        const int secondCall = fake().calls("search").last().id;
        m_wrapper->CleanAllSearchCallID();
        fake().fireSearch(secondCall, 200, "{}");
        // This id was answered before the list was emptied, so it has two reasons to stay silent.
        // The count of 1 is the signal from the first half of the test.
        fake().fireSearch(firstCall, 200, "{}");
        settle();
        QCOMPARE(got("search").size(), 1);
    }

    void laterSearchUnderOneIndexIdWins()
    {
        const int index = m_wrapper->Search("https://s/1", 5, true);
        const int oldCall = fake().calls("search").last().id;
        // The first search goes out with an empty cookie, whereas the replay carries the stored
        // one.
        QCOMPARE(fake().calls("search").last().args.at(1).toByteArray(), QByteArray(""));
        // The fields are index, time and site. Reusing the index ties a second library call to the
        // same search, so the answer to the older call must be dropped and the time must come back
        // as 9.
        replay("https://s/1", CookiesManage::OpSearch, QString("%1;9;5").arg(index));
        const FakeQuarrioCall again = fake().calls("search").last();
        QVERIFY(again.id != oldCall);
        QCOMPARE(again.args, (QVariantList{QByteArray("https://s/1"), QByteArray("k=v")}));

        fake().fireSearch(oldCall, 200, "old");
        fake().fireSearch(again.id, 200, "new");
        settle();
        QCOMPARE(got("search"), (QList<QVariantList>{{index, 9, 5, 200, QString("new")}}));
    }

    void beginCodes_data()
    {
        // The rows fix where the live mark starts: 10200 is reported as 200 with live set, while
        // 10000 itself passes through unchanged and not live. The high-speed entry stays for the
        // two rows reported as 200 and goes for the others.
        QTest::addColumn<int>("libraryCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("keepsHighSpeed");
        QTest::newRow("200") << 200 << 200 << false << true;
        QTest::newRow("live 200") << 10200 << 200 << true << true;
        QTest::newRow("403") << 403 << 403 << false << false;
        QTest::newRow("10000 is not live") << 10000 << 10000 << false << false;
        QTest::newRow("transfer error") << 7 << 7 << false << false;
    }

    void beginCodes()
    {
        QFETCH(int, libraryCode);
        QFETCH(int, code);
        QFETCH(bool, live);
        QFETCH(bool, keepsHighSpeed);
        const int id = m_wrapper->DownloadFile("http://h/v", "/tmp/v.mp4", "", false, 2, 720);
        // The entry is there as soon as DownloadFile() returns, before any begin code, so its
        // absence later is the work of the begin answer.
        QVERIFY(HightSpeedManage::Instance()->contains(id));
        fake().fireBegin(id, libraryCode, 5000);
        settle();
        QCOMPARE(got("begin"), (QList<QVariantList>{{id, code, 5000LL, live}}));
        QCOMPARE(HightSpeedManage::Instance()->contains(id), keepsHighSpeed);
        // The manager is shared by the whole process, so an entry kept by a 200 row would
        // otherwise outlive the row.
        HightSpeedManage::Instance()->eraseDownloadId(id);
    }

    void signalsArriveQueuedInOrder()
    {
        const int id = m_wrapper->DownloadFile("http://h/v", "/tmp/v.mp4", "", false, 2, 720);
        fake().fireBegin(id, 200, 1000);
        // Alternates between no thread (-1) and thread 3. The wrapper turns the index into a bit:
        // 3 becomes 1 shifted left by 3, which is 8, and -1 becomes 0. For i = 3 the record is
        // bits 8, index 3, done 60.
        for (int i = 0; i < 50; ++i)
            fake().fireDownloading(id, i % 2 ? 3 : -1, 1000, 500, i * 20, 10);
        fake().fireState(id, 2);
        fake().fireRemote(8, 200, "{\"a\":1}");
        // The bytes c3 a9 are one accented letter in UTF-8; decoding them as Latin-1 would give
        // two characters and fail the comparison below.
        fake().firePerformRemote(9, 200, "Caf\xc3\xa9");
        fake().fireAssociate(10, "[\"Caf\xc3\xa9\"]");
        fake().fireDone(id, -1);
        settle();
        // One begin, 50 progress signals, then state, remote, performRemote, associate and done
        // make 56. The fixed positions below hold only if nothing is lost, doubled or reordered.
        QCOMPARE(m_got.size(), 56);
        QCOMPARE(m_got.first(), (QVariantList{"begin", id, 200, 1000LL, false}));
        for (int i = 0; i < 50; ++i) {
            const bool thread = i % 2;
            QCOMPARE(m_got.at(1 + i), (QVariantList{"progress", id, thread ? 8 : 0, thread ? 3 : -1, qlonglong(i * 20)}));
        }
        QCOMPARE(m_got.at(51), (QVariantList{"state", id, 2}));
        QCOMPARE(m_got.at(52), (QVariantList{"remote", 8, 200, "{\"a\":1}"}));
        QCOMPARE(m_got.at(53), (QVariantList{"performRemote", 9, 200, QString::fromUtf8("Caf\xc3\xa9")}));
        QCOMPARE(m_got.at(54), (QVariantList{"associate", 10, QString::fromUtf8("[\"Caf\xc3\xa9\"]")}));
        QCOMPARE(m_got.at(55), (QVariantList{"done", id, -1}));
        QVERIFY(!m_inGuiThread.contains(false));
        QVERIFY(!HightSpeedManage::Instance()->contains(id));  // done leaves the switch
    }

    void siteLogInTableReachesTheCookieStore()
    {
        // One good pair, an array that is too short and a bare number: the malformed entries are
        // passed over without costing the good one.
        fake().fireSites("[[\"youtube\",\"https://accounts.example/login\"],[\"bad\"],7]");
        settle();
        QCOMPARE(CookiesManage::Instance()->siteLoginUrls().value("youtube"), QString("https://accounts.example/login"));
        QVERIFY(!CookiesManage::Instance()->siteLoginUrls().contains("bad"));
    }

    void cacheKeepsStandbyLinksByQuality_data()
    {
        // Links of equal quality are joined with semicolons in answer order, across entries too.
        // The quality is the number in the note, so 128k gives 128, and notes without a number
        // share quality 0. A quality without links reads as empty, just like one that was never
        // stored.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("qualities");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("one quality twice")
            << parseAnswer("0000", {{"720p", {"a", "b"}}, {"720p", {"c"}}, {"480p", {}}})
            << QList<int>{720, 480} << QStringList{"a;b;c", ""};
        QTest::newRow("kinds of notes")
            << parseAnswer("0000", {{"1080p", {"hd"}}, {"128k", {"audio"}}, {"", {"none"}}, {"best", {"word"}}})
            << QList<int>{1080, 128, 0} << QStringList{"hd", "audio", "none;word"};
        QTest::newRow("refused answer stores nothing")
            << parseAnswer("10003", {{"720p", {"a"}}}) << QList<int>{720} << QStringList{""};
    }

    void cacheKeepsStandbyLinksByQuality()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, qualities);
        QFETCH(QStringList, links);
        const int id = m_wrapper->ParseUtubedlUrl("https://youtu.be/v", 0, 0, false);
        fake().fireParse(id, 200, answer);
        settle();
        for (int i = 0; i < qualities.size(); ++i) {
            // Kept under the link as it was parsed, after the rewrite.
            QCOMPARE(m_wrapper->getParseUrl(64, "https://www.youtube.com/v", qualities.at(i)), links.at(i));
            // The link as the asker typed it finds nothing, because the cache key is the rewritten
            // one.
            QCOMPARE(m_wrapper->getParseUrl(64, "https://youtu.be/v", qualities.at(i)), QString());
        }
        // The first argument takes part in the lookup: with 32 the result is empty even in the row
        // that fills quality 0 under 64.
        QCOMPARE(m_wrapper->getParseUrl(32, "https://www.youtube.com/v", 0), QString());
    }

    void replayOfASearch_data()
    {
        // The parameter must split into exactly three fields. Fields that are not numbers do not
        // stop the replay but count as 0, so "x;;3" gives index 0, time 0 and site 3.
        QTest::addColumn<QString>("param");
        QTest::addColumn<QList<QVariantList>>("answers");
        QTest::newRow("three fields") << "5;2;3" << QList<QVariantList>{{5, 2, 3, 200, QString("r")}};
        QTest::newRow("not numbers") << "x;;3" << QList<QVariantList>{{0, 0, 3, 200, QString("r")}};
        QTest::newRow("two fields") << "5;2" << QList<QVariantList>{};
        QTest::newRow("four fields") << "5;2;3;4" << QList<QVariantList>{};
    }

    void replayOfASearch()
    {
        QFETCH(QString, param);
        QFETCH(QList<QVariantList>, answers);
        // Leaves three searches unanswered, so the replayed answer has to be matched among several
        // open records.
        for (int i = 0; i < 3; ++i)
            m_wrapper->Search("https://s/other", 1, true);
        const int before = fake().count("search");
        replay("https://s/login", CookiesManage::OpSearch, param);
        QCOMPARE(fake().count("search"), before + (answers.isEmpty() ? 0 : 1));
        if (!answers.isEmpty())
            fake().fireSearch(fake().calls("search").last().id, 200, "r");
        settle();
        QCOMPARE(got("search"), answers);
    }

    void replayOfAParse_data()
    {
        // The operation travels as int, which also lets a row pass a value that the wrapper does
        // not replay.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("replayed");
        QTest::newRow("result row") << int(CookiesManage::OpParse) << "4;6" << true;
        QTest::newRow("web parse panel") << int(CookiesManage::OpWebParse) << "4;6" << true;
        QTest::newRow("three fields") << int(CookiesManage::OpParse) << "4;6;1" << false;
        QTest::newRow("one field") << int(CookiesManage::OpWebParse) << "4" << false;
        QTest::newRow("unknown operation") << 3 << "4;6" << false;
    }

    void replayOfAParse()
    {
        // The asker follows the new id before the answer reaches it.
        QFETCH(int, op);
        QFETCH(QString, param);
        QFETCH(bool, replayed);
        fake().setAnswerBeforeReturnMs(100);
        fake().setHandler("parseUtubedlUrl", [](const FakeQuarrioCall &call) {
            fake().fireParse(call.id, 200, parseAnswer("0000", {{"360p", {"s"}}}));
            return call.id;
        });
        replay("https://v/private", CookiesManage::QuarrioOperate(op), param, 41);
        settle();
        if (!replayed) {
            QCOMPARE(fake().count("parseUtubedlUrl"), 0);
            // A refused replay must not announce a new id either, or the asker would wait for an
            // answer that is not coming.
            QVERIFY(m_got.isEmpty());
            return;
        }
        const FakeQuarrioCall call = fake().calls("parseUtubedlUrl").last();
        QCOMPARE(call.args, (QVariantList{QByteArray("https://v/private"), QByteArray("k=v")}));
        QCOMPARE(m_got.size(), 2);
        // The new id comes first and the old one, 41, second. This signal has to precede the
        // answer even though the fake answers before the request returns; otherwise the asker
        // would not recognise the id.
        QCOMPARE(m_got.at(0), (QVariantList{"reset", call.id, 41}));
        QCOMPARE(m_got.at(1).mid(0, 3), (QVariantList{"parse", call.id, 200}));
        // Position 3, the answer text, is skipped. The page and index come from the two fields of
        // "4;6".
        QCOMPARE(m_got.at(1).mid(4), (QVariantList{4, 6}));
        QCOMPARE(m_wrapper->getParseUrl(64, "https://v/private", 360), QString("s"));
    }

    void replayOfAParseForDownload()
    {
        // Seven fields are needed, so the second replay, with six, is ignored and the count stays
        // at 1. The link and the cookie come from the signal itself; the cookie goes in after the
        // path, and the last field is passed on as text.
        replay("https://v/p", CookiesManage::OpParseForDownload, "2;720;srt;en;/tmp/x;1;88");
        replay("https://v/p", CookiesManage::OpParseForDownload, "2;720;srt;en;/tmp/x;1");
        QCOMPARE(fake().count("parseUrl"), 1);
        QCOMPARE(fake().calls("parseUrl").first().args,
                 (QVariantList{2, QByteArray("https://v/p"), 720, QByteArray("srt"), QByteArray("en"),
                               QByteArray("/tmp/x"), QByteArray("k=v"), 1, QByteArray("88")}));
    }

    void replayOfADownloadingItem_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("fileId");
        QTest::newRow("row id") << "42" << 42;
        // The whole field must be a number: "4x" gives 0, not 4, and both signals are still sent.
        QTest::newRow("not a number") << "4x" << 0;
    }

    void replayOfADownloadingItem()
    {
        QFETCH(QString, param);
        QFETCH(int, fileId);
        replay("https://v/p", CookiesManage::OpReparseItem, param);
        settle();
        // The single row is announced before the request to reparse all. The wrapper makes no
        // library call of its own here; it leaves the parsing to the receivers.
        QCOMPARE(m_got, (QList<QVariantList>{{"reparse", fileId}, {"reparseAll"}}));
        QVERIFY(fake().calls().isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here, after
// the class.
SONGVANE_TEST_MAIN(TestQuarrioutilAnswers)
#include "tst_quarrioutilanswers.moc"
