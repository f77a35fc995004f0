// The wrapper's requests against the fake library: what each operation sends
// to the library, the ids it hands back, and a library that lacks functions.
#include "browser/CookiesManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// The same object serves the whole program, so calls and handlers of one test would be visible to
// the next if init did not reset it.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// Gives the arguments of the newest recorded call. Without such a call the list is empty, so a
// comparison of whole lists fails with a readable difference; callers that index into the result
// need the call to have happened.
QVariantList argsOf(const QByteArray &function)
{
    const QList<FakeQuarrioCall> calls = fake().calls(function);
    return calls.isEmpty() ? QVariantList() : calls.last().args;
}

} // namespace

// Each test gets a new wrapper bound to the fake's function table. The wrapper turns Qt values
// into the library's C arguments, the fake records them with the id it hands out, and the test
// compares that record with what it passed in. Answers travel the other way: the fake fires a
// registered callback on its own thread, which is why tests call waitIdle before they look at the
// effect.
class TestQuarrioutilWrapper : public QObject
{
    Q_OBJECT

private:
    // Owned by the running test. A test may delete it, but must then leave a null pointer or a new
    // wrapper here, because cleanup deletes whatever it finds.
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void init()
    {
        fake().reset();
        // The table has to be in place before the wrapper is constructed, since the constructor
        // already registers its callbacks through it.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanup()
    {
        // Callbacks that are still on their way finish while the wrapper exists. Deleting it first
        // would change what they meet.
        fake().waitIdle();
        delete m_wrapper;
        m_wrapper = nullptr;
        Quarrioutil::setLibraryFunctions(nullptr);
        // The manager is a singleton that outlives the wrapper, so its flag is put back for the
        // next test.
        HightSpeedManage::Instance()->m_bHightSpeed = false;
    }

    void constructionRecordsInstanceAndRegistersCallbacks()
    {
        QCOMPARE(Quarrioutil::Instance(), m_wrapper);
        QVERIFY(m_wrapper->isLibraryLoaded());
        const FakeQuarrioCallbacks callbacks = fake().callbacks();
        // One registration for each of the 14 pointers checked below. The number also shows a
        // callback that was registered twice, which the pointers alone would not.
        QCOMPARE(callbacks.registrations, 14);
        QVERIFY(callbacks.begin && callbacks.done && callbacks.downloading && callbacks.state && callbacks.parse
                && callbacks.search && callbacks.remote && callbacks.associate && callbacks.history
                && callbacks.performRemote && callbacks.convertProgress && callbacks.lyrics && callbacks.mp3
                && callbacks.sites);
    }

    void destroyedWrapperIsNoLongerTheInstance()
    {
        // The function pointers are copied while the wrapper lives, so they can still be called
        // after its deletion, as a library thread might do.
        const FakeQuarrioCallbacks callbacks = fake().callbacks();
        delete m_wrapper;
        // Keeps cleanup from deleting the same object a second time; deleting null does nothing.
        m_wrapper = nullptr;
        QCOMPARE(Quarrioutil::Instance(), nullptr);
        // A late callback from the library finds no wrapper and does nothing.
        callbacks.begin(5, 200, 10);
        callbacks.parse(5, 200, "{}");
        callbacks.search(5, 200, "{}");
    }

    void downloadUrlCut_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "http://h/a.mp3" << "http://h/a.mp3";
        QTest::newRow("quality suffix") << "http://h/a.m4a&xmlink_quality=128" << "http://h/a.m4a";
        // With the marker at position 0 a cut would leave an empty link, so the text is sent
        // unchanged.
        QTest::newRow("marker at start is kept") << "&xmlink_quality=128" << "&xmlink_quality=128";
        // Two links are joined by a semicolon and each has its own marker. The cut starts at the
        // last one: quality=160 goes, while quality=1 inside the text stays.
        QTest::newRow("cut before the last marker")
            << "http://h/v&xmlink_quality=1;http://h/a&xmlink_quality=160"
            << "http://h/v&xmlink_quality=1;http://h/a";
    }

    void downloadUrlCut()
    {
        QFETCH(QString, url);
        QFETCH(QString, sent);
        const int id = m_wrapper->DownloadFile(url, "/tmp/target.mp3", "x=1", true, 1, 128);
        // After the reset in init the fake's first id is 2, and the wrapper hands it back
        // unchanged.
        QCOMPARE(id, 2);
        // The library takes the arguments in another order than the wrapper: the text given third,
        // x=1, comes last, and the bool arrives as the number 1.
        QCOMPARE(argsOf("downloadFile"),
                 (QVariantList{sent.toLocal8Bit(), QByteArray("/tmp/target.mp3"), 1, 1, 128, QByteArray("x=1")}));
    }

    void longPathIsPassedWhole()
    {
        // The path has 5 + 3000 + 4 = 3009 characters, which shows that it does not pass through a
        // short fixed buffer on its way.
        const QString path = "/tmp/" + QString(3000, QLatin1Char('x')) + ".mp3";
        m_wrapper->DownloadFile("http://h/a", path, "", false, 1, 0);
        QCOMPARE(QString::fromLocal8Bit(argsOf("downloadFile").at(1).toByteArray()), path);
    }

    void nulInAPathIsRefused_data()
    {
        // The library reads C texts: a path with a U+0000 would reach it cut
        // at that character and name another file ("/m/a" for "/m/a\0.mp4",
        // which a conversion without keepSource would delete).
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        // What a refusal looks like depends on the operation: -1 where an id is returned, 0 for
        // the duration and for the tags.
        QTest::addColumn<int>("refused");
        const QString nul = QStringLiteral("/m/a") + QChar(0) + QStringLiteral(".mp4");
        QTest::newRow("download target") << "downloadFile" << nul << -1;
        QTest::newRow("download link") << "downloadFile link" << nul << -1;
        QTest::newRow("duration") << "getMediaDuration" << nul << 0;
        QTest::newRow("tags") << "setMediaMetadatas" << nul << 0;
        QTest::newRow("subtitles to lyrics") << "convertSubtitleToLyrics" << nul << -1;
        QTest::newRow("to MP3") << "convertVideoToMp3" << nul << -1;
        // Read as a C text this would give the intended name /m/a.mp4, yet it is refused as well:
        // the rule looks at the character, not at the damage.
        QTest::newRow("NUL at the end") << "downloadFile" << QStringLiteral("/m/a.mp4") + QChar(0) << -1;
    }

    void nulInAPathIsRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, refused);
        // The expected message has to be announced before the call. QTest fails the test if it
        // does not appear, so each refusal must also log a warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("NUL"));
        // Starts with a value that none of the rows expects, so an operation name that matches no
        // branch fails instead of passing unnoticed.
        int result = 1;
        if (operation == "downloadFile")
            result = m_wrapper->DownloadFile("http://h/a", path, "", false, 2, 0);
        else if (operation == "downloadFile link")
            result = m_wrapper->DownloadFile("http://h/a" + path, "/m/b.mp4", "", false, 2, 0);
        else if (operation == "getMediaDuration")
            result = m_wrapper->GetMediaDuration(path);
        else if (operation == "setMediaMetadatas")
            result = m_wrapper->SetMediaMetadatas(path, "{}");
        else if (operation == "convertSubtitleToLyrics")
            result = m_wrapper->ConvertSubtitleToLyrics(path);
        else if (operation == "convertVideoToMp3")
            result = m_wrapper->ConvertVideoToMp3(path, 0, 128);
        QCOMPARE(result, refused);
        QCOMPARE(fake().calls().size(), 0);
        // Kind 2 with an .mp4 path would normally be registered for high speed. A refused download
        // must not leave its -1 behind in that list.
        QVERIFY(!HightSpeedManage::Instance()->contains(result));
    }

    // Kind and path ending decide together. Kind 2 is registered for /tmp/v.mp4 but not for
    // /tmp/update.json, and the same /tmp/a.m4a is registered for kind 5 but not for kind 9.
    void highSpeedRegistration_data()
    {
        QTest::addColumn<int>("kinds");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("registered");
        QTest::newRow("video") << 2 << "/tmp/v.mp4" << true;
        QTest::newRow("audio HLS") << 5 << "/tmp/a.m4a" << true;
        QTest::newRow("audio DASH") << 9 << "/tmp/a.m4a" << false;
        QTest::newRow("plain file") << 0 << "/tmp/p.png" << false;
        QTest::newRow("manifest") << 2 << "/tmp/update.json" << false;
        QTest::newRow("installer") << 1 << "/tmp/setup.dmg" << false;
        // The excluded endings are compared with their letter case: .dmg is left out, .DMG is not
        // recognised and is treated like media.
        QTest::newRow("upper-case ending counts as media") << 1 << "/tmp/setup.DMG" << true;
    }

    void highSpeedRegistration()
    {
        QFETCH(int, kinds);
        QFETCH(QString, path);
        QFETCH(bool, registered);
        const int id = m_wrapper->DownloadFile("http://h/a", path, "", false, kinds, 0);
        QCOMPARE(HightSpeedManage::Instance()->contains(id), registered);
        // The fake starts its ids again at 2 for each row while the manager keeps its list, so a
        // leftover id would make a later row that expects false find it registered.
        HightSpeedManage::Instance()->eraseDownloadId(id);
    }

    void reuseOfARunningDownload_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("done") << "done";
        QTest::newRow("failed") << "failed";
        QTest::newRow("cancelled") << "cancelled";
    }

    void reuseOfARunningDownload()
    {
        QFETCH(QString, ending);
        const QString favicon = "http://h/favicon.ico";
        // The last argument, -2, is what makes a download open to reuse; the calls below with 0
        // start their own.
        const int first = m_wrapper->DownloadFile(favicon, "/tmp/f1.ico", "", false, 0, -2);
        const int second = m_wrapper->DownloadFile(favicon, "/tmp/f2.ico", "", false, 0, -2);
        // The second caller receives the running download's id, and its target /tmp/f2.ico is not
        // sent to the library.
        QCOMPARE(second, first);
        QCOMPARE(fake().count("downloadFile"), 1);
        // Other qualities never reuse, and another url starts its own download.
        QVERIFY(m_wrapper->DownloadFile(favicon, "/tmp/f3.ico", "", false, 0, 0) != first);
        QVERIFY(m_wrapper->DownloadFile("http://h/other.ico", "/tmp/f4.ico", "", false, 0, -2) != first);
        // One shared download plus the two that were not reused make 3 calls.
        QCOMPARE(fake().count("downloadFile"), 3);

        // Once that download has ended, the link is downloaded again.
        if (ending == "done")
            fake().fireDone(first, -1);
        else if (ending == "failed")
            fake().fireState(first, 64);
        else
            m_wrapper->CancelDownoad(first);
        // The end is reported on the fake's thread. Without this wait the next request could still
        // find the old download registered and receive its id.
        QVERIFY(fake().waitIdle());
        const int again = m_wrapper->DownloadFile(favicon, "/tmp/f5.ico", "", false, 0, -2);
        QVERIFY(again != first);
        QCOMPARE(fake().count("downloadFile"), 4);
        // The new download is open to reuse in its turn, so the replacement was recorded and not
        // just the old entry removed.
        QCOMPARE(m_wrapper->DownloadFile(favicon, "/tmp/f6.ico", "", false, 0, -2), again);
    }

    void reuseSurvivesAnEndReportedBeforeTheCallReturns()
    {
        // The library may report a quick download's end before downloadFile
        // returns; the dead id must not be kept for reuse.
        fake().setAnswerBeforeReturnMs(200);
        // The handler reports the end of its own id before returning that id, so the wrapper hears
        // of an end for a download it does not know yet.
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &call) {
            fake().fireDone(call.id, -1);
            return call.id;
        });
        const int first = m_wrapper->DownloadFile("http://h/f.ico", "/tmp/f.ico", "", false, 0, -2);
        QVERIFY(fake().waitIdle());
        QVERIFY(m_wrapper->DownloadFile("http://h/f.ico", "/tmp/f.ico", "", false, 0, -2) != first);
    }

    void searchIdsAreSharedByEveryCaller()
    {
        const int first = m_wrapper->Search("https://s/a", 1, true);
        const int second = m_wrapper->Search("https://s/b", 1, false);
        QCOMPARE(second, first + 1);
        // Ids taken directly and ids taken by searches come from one counter: if the first search
        // gets n, the second gets n + 1, this call n + 2 and the next search n + 3.
        QCOMPARE(m_wrapper->newSearchIndexId(), second + 1);
        QCOMPARE(m_wrapper->Search("https://s/c", 1, true), second + 2);
        const int time = m_wrapper->newTimeIndexId();
        QCOMPARE(m_wrapper->newTimeIndexId(), time + 1);

        // Each search call id is accepted for its answer.
        for (const FakeQuarrioCall &call : fake().calls("search"))
            QVERIFY(m_wrapper->IsExistSearchCallID(call.id));
        m_wrapper->CleanAllSearchCallID();
        QVERIFY(!m_wrapper->IsExistSearchCallID(fake().calls("search").first().id));
        // An id can be made acceptable without a search of the wrapper's own; 77 belongs to none
        // of the calls above.
        m_wrapper->AddSearchCallID(77);
        QVERIFY(m_wrapper->IsExistSearchCallID(77));
    }

    void shortLinksAndCookies()
    {
        // A site the user is logged in to: its cookie header goes along.
        fake().setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) {
            // Argument 1 is the cookie's name. Only SID counts as a log-in cookie here, so PREF
            // alone would not cause a header to be sent.
            return call.text(1) == "SID" ? 1 : 0;
        });
        const auto site = CookiesManage::Instance()->getCookieInfo("www.youtube.com");
        site->pushCookies("SID", "abc");
        site->pushCookies("PREF", "x");

        const QString shortLink = "https://youtu.be/xyz?t=1";
        const QByteArray mainLink = "https://www.youtube.com/xyz?t=1";
        m_wrapper->Search(shortLink, 2, true);
        m_wrapper->ParseUtubedlUrl(shortLink, 3, 4, false);
        m_wrapper->ParseUrl(Quarrioutil::Video, shortLink, 720, "srt", "en", "/tmp", true, "99");
        // Once one cookie marks a log-in, all cookies of the site go along. PREF stands first
        // although SID was pushed first.
        const QByteArray header = "PREF=x;SID=abc";
        // The page number and the flag given to Search do not reach the library; it gets just the
        // rewritten link and the header.
        QCOMPARE(argsOf("search"), (QVariantList{mainLink, header}));
        QCOMPARE(argsOf("parseUtubedlUrl"), (QVariantList{mainLink, header}));
        // The cookie header is inserted between the folder and the flag, Quarrioutil::Video
        // arrives as 2 and the bool as 1.
        QCOMPARE(argsOf("parseUrl"), (QVariantList{2, mainLink, 720, QByteArray("srt"), QByteArray("en"),
                                                   QByteArray("/tmp"), header, 1, QByteArray("99")}));

        // A site without a log-in cookie gets an empty header; a batch-parse
        // link is passed as it is.
        m_wrapper->RequestFromRemoteWwebServer("https://youtu.be/q\"quality*1");
        QCOMPARE(argsOf("requestFromRemoteWwebServer"),
                 (QVariantList{QByteArray("https://youtu.be/q\"quality*1"), QByteArray("")}));
        m_wrapper->Search("https://other.example/s", 2, true);
        QCOMPARE(argsOf("search"), (QVariantList{QByteArray("https://other.example/s"), QByteArray("")}));
        // The cookie store is shared by the whole program, so a log-in left here would add headers
        // to requests in later tests.
        site->removeCookies("SID");
        site->removeCookies("PREF");
    }

    void operationsReachTheLibrary()
    {
        // The accented letter takes two bytes in UTF-8, C3 A9, so a conversion to another encoding
        // on the way to the library would show in the recorded arguments.
        const QString cafe = QString::fromUtf8("Caf\xc3\xa9");
        const QByteArray cafeUtf8 = "Caf\xc3\xa9";
        fake().setHandler("getMediaDuration", [](const FakeQuarrioCall &) { return 215; });
        fake().setHandler("isUrlInSupportedSites", [](const FakeQuarrioCall &) { return 1; });

        m_wrapper->PauseDownload(11);
        m_wrapper->GoonDownload(11);
        m_wrapper->CancelDownoad(11);
        m_wrapper->StopDownload(12);
        m_wrapper->SetHightSpeedDownload(13, true);
        m_wrapper->SetDownloadTask(5);
        m_wrapper->CleanBatchParse();
        // Operations that are answered later draw from one id counter: 2 here, then 3, and 4 and 5
        // for the two conversions below. The calls in between take no id.
        QCOMPARE(m_wrapper->Associate(cafe), 2);
        QCOMPARE(m_wrapper->AssociateHistory(), 3);
        m_wrapper->SaveAssociateHistory(cafe);
        m_wrapper->EraseAssociateHistory(cafe);
        QVERIFY(m_wrapper->IsUrlInSupportedSites("http://h/" + cafe));
        QVERIFY(!m_wrapper->IsLoginCookiesTagMatched("b.c", "SID"));
        QCOMPARE(m_wrapper->GetMediaDuration("/m/" + cafe + ".mp3"), 215);
        // Empty metadata is turned away with 0 before it reaches the library, so the list of sent
        // calls holds one setMediaMetadatas, from the next line.
        QCOMPARE(m_wrapper->SetMediaMetadatas("/m/a.mp3", QString()), 0);
        m_wrapper->SetMediaMetadatas("/m/" + cafe, "{\"title\":\"" + cafe + "\"}");
        QCOMPARE(m_wrapper->ConvertSubtitleToLyrics("/m/s.vtt"), 4);
        QCOMPARE(m_wrapper->ConvertVideoToMp3("/m/v.mp4", 1, 320), 5);
        m_wrapper->SetProxyServer("socks5h://127.0.0.1:1080", "user:secret");
        m_wrapper->CheckUpdateYoutbueDl("/data\"/app/../Resources/python3.zip");
        m_wrapper->Unzipfile("/m/z.zip");
        QCOMPARE(m_wrapper->RsaEncrypt("abc"), QString("enc:0:abc"));
        QCOMPARE(m_wrapper->RsaDecrypt("xyz"), QString("dec:0:xyz"));
        m_wrapper->TerminationAll();

        QStringList sent;
        // Each record becomes one line of text, such as convertVideoToMp3(320,/m/v.mp4,1), where
        // the bit rate has moved to the front.
        for (const FakeQuarrioCall &call : fake().calls()) {
            QStringList args;
            for (const QVariant &arg : call.args)
                args << QString::fromUtf8(arg.toByteArray());
            sent << call.name + "(" + args.join(",") + ")";
        }
        const QString c = QString::fromUtf8(cafeUtf8);
        // Comparing the complete list checks order and count too: a call too many, or one left
        // out, fails just like a wrong argument.
        QCOMPARE(sent, (QStringList{
            "pauseDownload(11)", "goonDownload(11)", "cancelDownoad(11)", "stopDownload(12)",
            "setHightSpeedDownload(13,1)", "setDownloadTask(5)", "clearBatchParse()",
            "associate(" + c + ")", "associateHistory()", "saveAssociateHistory(" + c + ")",
            "eraseAssociateHistory(" + c + ")", "isUrlInSupportedSites(http://h/" + c + ")",
            "isLoginCookiesTagMatched(b.c,SID)", "getMediaDuration(/m/" + c + ".mp3)",
            "setMediaMetadatas(/m/" + c + ",{\"title\":\"" + c + "\"})", "convertSubtitleToLyrics(/m/s.vtt)",
            "convertVideoToMp3(320,/m/v.mp4,1)", "setProxyServer(socks5h://127.0.0.1:1080,user:secret)",
            "checkUpdateYoutbueDl(/data\"/app/../Resources/python3.zip)", "unzipfile(/m/z.zip)",
            "rsaEncrypt(abc)", "rsaDecrypt(xyz)", "terminationAll()"}));
    }

    void queriesPassTheLibrarysAnswer()
    {
        // The handler says yes for the exact UTF-8 bytes alone, so a true result proves the
        // encoding as well as the passing on of the answer.
        fake().setHandler("isSearchlistUrl", [](const FakeQuarrioCall &call) {
            return call.text(0) == "http://h/list?q=Caf\xc3\xa9" ? 1 : 0;
        });
        fake().setHandler("isSearchMixedUlr", [](const FakeQuarrioCall &call) {
            return call.text(0).contains("list=") ? 1 : 0;
        });
        QVERIFY(m_wrapper->IsSearchlistUrl(QString::fromUtf8("http://h/list?q=Caf\xc3\xa9")));
        QVERIFY(!m_wrapper->IsSearchlistUrl("http://h/other"));
        QVERIFY(m_wrapper->IsSearchMixedUlr("http://h/watch?v=1&list=2"));
        QVERIFY(!m_wrapper->IsSearchMixedUlr("http://h/watch?v=1"));
    }

    void missingFunctionsAreSafeNoOps()
    {
        // The wrapper from init was built on the full table. It has to go before a new one is
        // constructed on the empty table.
        delete m_wrapper;
        const QuarrioFunctions empty;
        Quarrioutil::setLibraryFunctions(&empty);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download library function missing"));
        m_wrapper = new Quarrioutil;
        QSignalSpy results(m_wrapper, &Quarrioutil::sSearchResult);
        // With no function to call, operations that return an id give -1, the yes/no queries give
        // false, duration and tags give 0, and the text functions give an empty string.
        QCOMPARE(m_wrapper->DownloadFile("http://h/a", "/tmp/a", "", false, 2, -2), -1);
        QCOMPARE(m_wrapper->Search("http://h/a", 1, true), -1);
        QCOMPARE(m_wrapper->ParseUtubedlUrl("http://h/a", 1, 1, false), -1);
        QCOMPARE(m_wrapper->ParseUrl(1, "http://h/a", 1, "", "", "", false, ""), -1);
        QCOMPARE(m_wrapper->RequestFromRemoteWwebServer("http://h/a"), -1);
        QCOMPARE(m_wrapper->Associate("a"), -1);
        QCOMPARE(m_wrapper->AssociateHistory(), -1);
        QCOMPARE(m_wrapper->ConvertSubtitleToLyrics("a"), -1);
        QCOMPARE(m_wrapper->ConvertVideoToMp3("a", 0, 0), -1);
        QVERIFY(!m_wrapper->IsSearchlistUrl("http://h/a"));
        QVERIFY(!m_wrapper->IsSearchMixedUlr("http://h/a"));
        QVERIFY(!m_wrapper->IsUrlInSupportedSites("http://h/a"));
        QVERIFY(!m_wrapper->IsLoginCookiesTagMatched("a", "b"));
        QCOMPARE(m_wrapper->GetMediaDuration("a"), 0);
        QCOMPARE(m_wrapper->SetMediaMetadatas("a", "{}"), 0);
        QCOMPARE(m_wrapper->RsaEncrypt("a"), QString());
        QCOMPARE(m_wrapper->RsaDecrypt("a"), QString());
        // These calls return nothing, so the test is that each one comes back without calling
        // through a null pointer.
        m_wrapper->PauseDownload(1);
        m_wrapper->GoonDownload(1);
        m_wrapper->CancelDownoad(1);
        m_wrapper->StopDownload(1);
        m_wrapper->SetHightSpeedDownload(1, true);
        m_wrapper->SetDownloadTask(1);
        m_wrapper->CleanBatchParse();
        m_wrapper->SaveAssociateHistory("a");
        m_wrapper->EraseAssociateHistory("a");
        m_wrapper->SetProxyServer("h:1", "");
        m_wrapper->CheckUpdateYoutbueDl("x");
        m_wrapper->Unzipfile("x");
        m_wrapper->TerminationAll();
        // A search that could not be started must not produce an answer signal either, or a page
        // would receive a result for the id -1.
        QCOMPARE(results.count(), 0);
    }
};

SONGVANE_TEST_MAIN(TestQuarrioutilWrapper)
#include "tst_quarrioutilwrapper.moc"
