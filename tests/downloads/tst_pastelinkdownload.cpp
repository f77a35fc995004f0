// The paste-link dialog's Download: the free-space gate, the text split into
// single links, playlist links and clips inside playlists (with the playlist
// question), the playlist loaders, and one library row and parse request per
// single link. Real settings and library database, the real download model
// and playlist loader, our scriptable fake of the download library (its
// recorded parse calls show what was asked for), questions answered through
// ModalAnswer.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "downloads/PasteUrlDialog.h"
#include "downloads/PlaylistBox.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistAutoLoad.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/BallWd.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The library's judgement as its rules have it: a query with "list=" and no
// "v=" is a list, one with both is a clip inside a list, and the whole-list
// marker makes any link a list.
bool isClip(const QByteArray &link)
{
    // The match is by case-sensitive substring, so the marker's "List=" does not count as "list=".
    // For example, watch?v=a&list=L is a clip, and the same link with &CorvantisList=1 added is
    // not.
    return link.contains("list=") && link.contains("v=") && !link.contains("CorvantisList=1");
}

// With isClip this splits every link three ways without overlap: the marker forces true here and
// false there, and without it the presence of "v=" decides. A link with neither "list=" nor the
// marker fails both and counts as a single link.
bool isList(const QByteArray &link)
{
    return (link.contains("list=") && !link.contains("v=")) || link.contains("CorvantisList=1");
}

// One parse request as the library got it.
struct Parse
{
    // The defaults differ from what the tests expect, so an empty Parse taken by value(0) from an
    // empty list fails the comparison instead of passing by accident. The flag starts at -1
    // because real requests are expected to carry 0.
    int type = 0;
    QString url;
    int quality = 0;
    QString subtitleFormat;
    QString language;
    QString folder;
    int flag = -1;
    QString rowId;
};

} // namespace

// Each test sets Config, registers answers for the dialogs it expects and calls download(), which
// runs a real paste dialog to its end. The outcome is then read from three sides: the fake's
// recorded calls, the rows announced by the model's sInsertLibraryItem, and the class names in
// m_shown. Qt Test runs init() and cleanup() around every data row, so rows share only what
// initTestCase() built.
class TestPasteLinkDownload : public QObject
{
    Q_OBJECT

private:
    // The fake is one shared instance, so recorded calls and handlers outlive a test; init()
    // clears the calls and installs its handlers anew.
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Owned here so that cleanupTestCase() can destroy it while the fake's function table is still
    // installed.
    std::unique_ptr<Quarrioutil> m_wrapper;
    DataManage *m_model = nullptr;
    QTemporaryDir m_dir;
    // What each question and dialog saw; answers by class name.
    QStringList m_shown;
    // Keyed by the dialog's meta-object class name. The functions often capture locals of the
    // running test by reference, so an entry must not be used after its test; init() empties the
    // map.
    QMap<QString, std::function<void(QDialog *)>> m_answers;

    // Ends with a slash because the tests compare it literally with the folder in the parse
    // request and with the stored location.
    QString saveFolder() const { return m_dir.filePath(QStringLiteral("save")) + QLatin1Char('/'); }

    QList<Parse> parses() const
    {
        // Converts the recorded calls in the order the library received them. Positions are those
        // of the parseUrl arguments; argument 6 is not copied, so no test here checks it.
        QList<Parse> list;
        for (const FakeQuarrioCall &call : fake.calls("parseUrl")) {
            Parse parse;
            parse.type = call.number(0);
            parse.url = QString::fromUtf8(call.text(1));
            parse.quality = call.number(2);
            parse.subtitleFormat = QString::fromUtf8(call.text(3));
            parse.language = QString::fromUtf8(call.text(4));
            parse.folder = QString::fromUtf8(call.text(5));
            parse.flag = call.number(7);
            parse.rowId = QString::fromUtf8(call.text(8));
            list << parse;
        }
        return list;
    }

    // Keeps request order and duplicates, so comparing it with an expected list also proves the
    // order and that no link was asked for twice.
    QStringList parsedLinks() const
    {
        QStringList links;
        for (const Parse &parse : parses())
            links << parse.url;
        return links;
    }

    static QList<LibraryItemPtr> rows(const QSignalSpy &inserted, bool placeholders)
    {
        // Splits the announced items in two: with placeholders true, only the FILE_PLAYLIST_HEAD
        // rows that stand for playlists; with false, all others, which are the single links. Order
        // of insertion is kept in both.
        QList<LibraryItemPtr> list;
        for (const QList<QVariant> &args : inserted) {
            const LibraryItemPtr item = args.at(0).value<LibraryItemPtr>();
            if ((item->medialocation == FILE_PLAYLIST_HEAD) == placeholders)
                list << item;
        }
        return list;
    }

    // A single link's row has the link itself as title until something is parsed, so titles can be
    // compared directly with the links pasted.
    static QStringList titles(const QList<LibraryItemPtr> &items)
    {
        QStringList list;
        for (const LibraryItemPtr &item : items)
            list << item->title;
        return list;
    }

    // Opens a paste-link dialog with the text and clicks Download in it, as
    // the user does; returns its result.
    int download(const QString &text, const std::function<void(PasteUrlDialog *)> &before = {})
    {
        // The dialog lives on this stack frame until exec returns, so a question raised meanwhile
        // can still find it among the top-level widgets. The hook runs after setUrls(), which lets
        // a test override state that the text has set, such as a disabled button.
        PasteUrlDialog dialog;
        dialog.setUrls(text);
        if (before)
            before(&dialog);
        // The answer is registered anew for each call and runs from the answerer once the dialog
        // shows. Code 42 is neither Accepted (1) nor Rejected (0), so a caller can tell a dialog
        // that stayed open from one that closed itself.
        m_answers.insert(QStringLiteral("PasteUrlDialog"), [](QDialog *shown) {
            QVERIFY(ModalAnswer::pressButton(shown, QStringLiteral("parseDownloadBtn")));
            // A click that hands nothing over leaves the dialog open.
            if (shown->isVisible())
                shown->done(42);
        });
        return ModalAnswer::exec(&dialog);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        // No delay here and none for the playlist placeholders below, so the tests need not sit
        // out either wait.
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(saveFolder());
        fake.reset();
        // The fake's table goes in before the wrapper is constructed, so the wrapper has the fake
        // to work with from the start. cleanupTestCase() undoes the two in reverse order.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        // As start-up does once the wrapper exists.
        connectCoreToDownloadLibrary();
        HightSpeedManage::Instance();
        PlaylistAutoLoad::setPlaceholderDelayMs(0);
        m_model = DataManage::Instance();
        // Every dialog run through ModalAnswer lands here. One without a registered answer is
        // rejected so that the run cannot hang, but its name is still in m_shown, where tests that
        // compare the whole list will notice it.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            m_shown << name;
            if (m_answers.contains(name))
                m_answers.value(name)(dialog);
            else
                dialog->reject();
        });
    }

    void init()
    {
        // Waiting comes before clearing: work still running from the previous row could otherwise
        // record a call after the list was emptied and be counted in this row.
        fake.waitIdle();
        fake.clearCalls();
        // The two handlers stand in for the library's link judgement, so the split into clips,
        // lists and single links in every test follows isClip() and isList().
        fake.setHandler("isSearchMixedUlr", [](const FakeQuarrioCall &call) { return isClip(call.text(0)) ? 1 : 0; });
        fake.setHandler("isSearchlistUrl", [](const FakeQuarrioCall &call) { return isList(call.text(0)) ? 1 : 0; });
        // Lists stay on their first page: nothing answers the search.
        fake.setHandler("search", [](const FakeQuarrioCall &call) { return call.id; });
        // The real disk must not decide the outcome, so the gate is open by default;
        // lowDiskSpace() replaces this check with its own.
        set_free_space_check([](const QString &) { return true; });
        Config *config = Config::Instance();
        // These are the defaults a test starts from. Config is shared, so whatever the previous
        // row set for format, quality, language or the never-show choice has to be overwritten
        // here.
        config->setPasteUrlFormat(QStringLiteral("MP3"));
        config->setPasteUrlQuality(QStringLiteral("192"));
        config->setPasteUrlLang(QStringLiteral("none"));
        config->setDiskFullNeverShow(false);
        m_shown.clear();
        m_answers.clear();
    }

    void cleanup()
    {
        // Playlist loaders never get an answer to their search in these tests and would stay
        // around, so they are dropped after each row.
        PlaylistLoadMananger::instance()->clearAll();
        // The check and the folder answer may be lambdas holding references to locals of the test
        // that just returned. They are removed before anything can call them again.
        set_free_space_check({});
        FolderChooser::setFolderAnswer({});
        // lowDiskSpace() may leave this static flag set to true, which would suppress the warning
        // in the rows after it.
        DiskFullDialog::m_bOpened = false;
        // Objects given to deleteLater() are destroyed now instead of lingering into the next row,
        // where searches over widgets could meet them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        // The answerer captures this object, so it must go before the object does.
        ModalAnswer::setAnswerer({});
        // Pending writes are finished first, while the model and the wrapper still exist; only
        // then are they torn down.
        QVERIFY(Database::Instance()->flush(30000));
        fake.reset();
        DataManage::DeleteInstance();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // One text with every separator, words that are no links, a link
    // twice, a short link beside its own watch link: one row and one parse
    // request per distinct link, in code-unit order.
    void pastedTextSplit()
    {
        const QString text = QStringLiteral(
            "https://b.example/2, https://a.example/1;https://b.example/2|word https://c.example/3\uFF0C"
            "https://d.example/4\u3002https://e.example/5\u3001www.f.example/6\n"
            "https://youtu.be/ID?si=X  https://www.youtube.com/watch?v=ID&si=X\tftp://g.example/7 "
            "hello example.org/x");
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        QCOMPARE(download(text), int(QDialog::Accepted));
        // youtu.be/ID?si=X is rewritten to watch?v=ID&si=X, which equals the watch link beside it,
        // so the two give one entry. b.example/2 also appears once. Sorting puts "ftp" before
        // "https" before "www", whatever the order in the text.
        const QStringList expected{"ftp://g.example/7",
                                   "https://a.example/1",
                                   "https://b.example/2",
                                   "https://c.example/3",
                                   "https://d.example/4",
                                   "https://e.example/5",
                                   "https://www.youtube.com/watch?v=ID&si=X",
                                   "www.f.example/6"};
        QCOMPARE(parsedLinks(), expected);
        QCOMPARE(titles(rows(inserted, false)), expected);
        QCOMPARE(m_shown, QStringList{"PasteUrlDialog"});
    }

    void shortLinkAlone()
    {
        // The path abc becomes v=abc, and the old query follows it with & in place of the question
        // mark.
        QCOMPARE(download(QStringLiteral("https://youtu.be/abc?si=Q1")), int(QDialog::Accepted));
        QCOMPARE(parsedLinks(), QStringList{"https://www.youtube.com/watch?v=abc&si=Q1"});
    }

    // The row holds what the request is about, read back from the database;
    // the parse request carries its id.
    void createdRecord()
    {
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP4"));
        Config::Instance()->setPasteUrlQuality(QStringLiteral("720"));
        // Quotes, an escaped letter and a non-ASCII character must come through unchanged: %41
        // must not turn into A, neither in the row nor in the request.
        const QString link = QStringLiteral("https://media.example/v/1?x=\"q\"&p=%41&t=ü");
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        QCOMPARE(download(link), int(QDialog::Accepted));
        QCOMPARE(inserted.count(), 1);
        const LibraryItemPtr task = inserted.at(0).at(0).value<LibraryItemPtr>();
        QVERIFY(task->fileId > 0);
        // Compares the shared pointers, so the model must hand out the very item it announced, not
        // an equal copy.
        QCOMPARE(m_model->getLibraryItemPtr(task->fileId, true), task);

        // The row is written in the background, so the queue has to drain before the database is
        // read; otherwise the lookup could miss the row.
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        QCOMPARE(row->title, link);
        QCOMPARE(row->sourceUrl, link);
        QCOMPARE(row->downloadUrl(), QString());
        QCOMPARE(row->format, QStringLiteral("mp4"));
        QCOMPARE(row->quality, 720);
        QCOMPARE(row->medialocation, int(FILE_DOWNLOADING_VIDEO));
        QCOMPARE(row->is_batch, 1);
        QCOMPARE(row->show_snapshot, 1);
        QCOMPARE(row->has_cc, 0);
        // No picture yet (the table keeps a blank for none).
        QCOMPARE(row->snapshot.trimmed(), QString());
        QCOMPARE(row->favicon.trimmed(), QString());
        QCOMPARE(row->filesize, qint64(0));
        // The row stores only a location id; it has to resolve back to the folder in use.
        QCOMPARE(StoragePath::Instance()->getLocation(row->locationId), saveFolder());

        const QList<Parse> asked = parses();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().url, link);
        QCOMPARE(asked.first().rowId, QString::number(task->fileId));
    }

    void parseRequest_data()
    {
        // The first three columns go into Config as text, the rest is what must come out. "kind"
        // is the row's medialocation and "type" the number sent to the library: MP3 gives 1, MP4
        // gives 2.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("askedQuality");
        QTest::addColumn<QString>("subtitleFormat");
        QTest::addColumn<QString>("askedLanguage");

        QTest::newRow("MP3, no subtitles")
            << "MP3" << "128" << "none" << 1 << int(FILE_DOWNLOADING_MUSIC) << 128 << "" << "";
        QTest::newRow("MP4, German") << "MP4" << "1080" << "de" << 2 << int(FILE_DOWNLOADING_VIDEO) << 1080 << "vtt"
                                     << "de";
        // An empty quality means the best for the format: 320 for MP3 and 8640 for MP4. Subtitles
        // follow the format too, lrc with MP3 and vtt with MP4, and the language "none" leaves
        // both subtitle fields empty.
        QTest::newRow("MP3, English") << "MP3" << "" << "en" << 1 << int(FILE_DOWNLOADING_MUSIC) << 320 << "lrc"
                                      << "en";
        QTest::newRow("MP4, best") << "MP4" << "" << "none" << 2 << int(FILE_DOWNLOADING_VIDEO) << 8640 << "" << "";
    }

    void parseRequest()
    {
        QFETCH(QString, format);
        QFETCH(QString, quality);
        QFETCH(QString, language);
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(int, askedQuality);
        QFETCH(QString, subtitleFormat);
        QFETCH(QString, askedLanguage);
        Config *config = Config::Instance();
        config->setPasteUrlFormat(format);
        config->setPasteUrlQuality(quality);
        config->setPasteUrlLang(language);
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        QCOMPARE(download(QStringLiteral("https://media.example/a")), int(QDialog::Accepted));
        const QList<Parse> asked = parses();
        // Checked before first() is called, which needs a non-empty list.
        QCOMPARE(asked.size(), 1);
        const Parse parse = asked.first();
        const LibraryItemPtr task = inserted.at(0).at(0).value<LibraryItemPtr>();
        QCOMPARE(parse.type, type);
        QCOMPARE(task->medialocation, kind);
        QCOMPARE(parse.quality, askedQuality);
        // The row and the request must carry the same quality, because both are filled from the
        // same settings.
        QCOMPARE(task->quality, askedQuality);
        QCOMPARE(parse.subtitleFormat, subtitleFormat);
        QCOMPARE(parse.language, askedLanguage);
        QCOMPARE(parse.folder, saveFolder());
        QCOMPARE(parse.flag, 0);
        QCOMPARE(parse.rowId, QString::number(task->fileId));
    }

    void folderOfTheRequest_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("chosen without slash") << "chosen";
        QTest::newRow("chosen with slash") << "chosen with blank/";
        QTest::newRow("non-ASCII and percent") << "Müsik %20";
    }

    // A folder chosen in the dialog is made and used, with forward slashes
    // and one trailing slash.
    void folderOfTheRequest()
    {
        QFETCH(QString, chosen);
        const QString folder = m_dir.filePath(chosen);
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return folder; });
        // Choosing a folder changes the shared StoragePath, so the old path is kept and put back
        // right after the download. That happens before any comparison, since a failing QCOMPARE
        // returns at once and would leave later tests with the wrong folder.
        const QString before = StoragePath::Instance()->path(false);
        const int result = download(QStringLiteral("https://media.example/f"), [](PasteUrlDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("parseLocationBtn"))->click();
        });
        StoragePath::Instance()->useLocationAndGetId(before);
        QCOMPARE(result, int(QDialog::Accepted));
        // Only a missing slash is added: "chosen" becomes "chosen/", while "chosen with blank/"
        // stays as it is and must not end in two.
        QString expected = folder;
        if (!expected.endsWith(QLatin1Char('/')))
            expected += QLatin1Char('/');
        QCOMPARE(parses().value(0).folder, expected);
        QVERIFY(QDir(expected).exists());
    }

    // A folder that cannot be made is logged; the request still goes out
    // (the engine reports the failed write on the task).
    void folderThatCannotBeMade()
    {
        const QString file = m_dir.filePath(QStringLiteral("a file"));
        // A regular file takes the place of a parent directory, so creating "a file/inside/" fails
        // on any platform without touching permissions.
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = file + QStringLiteral("/inside/");
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return folder; });
        const QString before = StoragePath::Instance()->path(false);
        // This also demands the message: Qt Test fails the test when an announced warning never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[PasteUrlDialog\\] cannot create the save folder")));
        const int result = download(QStringLiteral("https://media.example/g"), [](PasteUrlDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("parseLocationBtn"))->click();
        });
        StoragePath::Instance()->useLocationAndGetId(before);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(parses().value(0).folder, folder);
    }

    void nothingToDownload_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("white space") << " \n\t  ";
        QTest::newRow("words") << "hello world";
    }

    // Text without a link leaves the dialog open and asks nothing.
    void nothingToDownload()
    {
        QFETCH(QString, text);
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        // The button is disabled for such text; a click that still gets
        // through (a stale state) must do no harm.
        const int result = download(text, [](PasteUrlDialog *dialog) {
            // Runs after setUrls() has set the button's state for this text, so the click reaches
            // the handler although the dialog had disabled it.
            dialog->findChild<QPushButton *>(QStringLiteral("parseDownloadBtn"))->setEnabled(true);
        });
        // 42 means that the dialog was still visible after the click and was closed by download()
        // itself.
        QCOMPARE(result, 42);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(fake.count("parseUrl"), 0);
        QCOMPARE(m_shown, QStringList{"PasteUrlDialog"});
    }

    void clips_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("linkLine");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("singles");

        // Clips a and b name the same list L but differ in v=, so they count as two clips. An
        // empty linkLine means that the question shows no link; an empty answer means that no
        // question is expected.
        const QString a = QStringLiteral("https://v.example/watch?v=a&list=L");
        const QString b = QStringLiteral("https://v.example/watch?v=b&list=L");
        const QString one = QStringLiteral("https://one.example/1");
        QTest::newRow("one clip, whole playlist") << QStringList{a} << "showPlaylistBtn" << a
                                                  << QStringList{a + "&CorvantisList=1"} << QStringList();
        QTest::newRow("one clip, the clip") << QStringList{a} << "showClipBtn" << a << QStringList()
                                            << QStringList{a};
        // Closing the question counts as choosing the clip, not as cancelling the download.
        QTest::newRow("one clip, closed") << QStringList{a} << "close" << a << QStringList() << QStringList{a};
        // The repeated clip is merged before the question is chosen, so this is still the wording
        // for one clip, with its link shown.
        QTest::newRow("one clip twice, with a single link, whole playlist")
            << QStringList{a, one, a} << "showPlaylistBtn" << a << QStringList{a + "&CorvantisList=1"}
            << QStringList{one};
        // Clips keep the order of the text, b before a, unlike the sorted links of a plain paste.
        // In the next row the single link comes first, and the clips follow it in their own order.
        QTest::newRow("two clips, whole playlists")
            << QStringList{b, a} << "showPlaylistBtn" << ""
            << QStringList{b + "&CorvantisList=1", a + "&CorvantisList=1"} << QStringList();
        QTest::newRow("two clips, the clips, after a single link")
            << QStringList{b, one, a} << "showClipBtn" << "" << QStringList() << QStringList{one, b, a};
        QTest::newRow("clip with the marker is a list")
            << QStringList{a + "&CorvantisList=1"} << "" << "" << QStringList{a + "&CorvantisList=1"}
            << QStringList();
    }

    // A clip inside a playlist asks once, for all clips; the paste dialog
    // has ended (Accepted) before the question shows.
    void clips()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, answer);
        QFETCH(QString, linkLine);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, singles);
        // Both start with values that fail the checks below, so the test cannot pass if the paste
        // dialog is not found among the top-level widgets.
        int pasteResult = -1;
        bool pasteVisible = true;
        QString shownLink;
        bool linkShown = false;
        QString question;
        m_answers.insert(QStringLiteral("PlaylistBox"), [&](QDialog *dialog) {
            const auto pastes = QApplication::topLevelWidgets();
            for (QWidget *widget : pastes) {
                if (auto *open = qobject_cast<PasteUrlDialog *>(widget)) {
                    pasteResult = open->result();
                    pasteVisible = open->isVisible();
                }
            }
            auto *line = dialog->findChild<QLabel *>(QStringLiteral("urlText"));
            shownLink = static_cast<PlaylistBox *>(dialog)->url();
            // isHidden() reports whether the label itself was hidden, regardless of whether its
            // window is on screen yet.
            linkShown = !line->isHidden();
            question = dialog->findChild<QLabel *>(QStringLiteral("msgText"))->text();
            if (answer == QLatin1String("close"))
                dialog->close();
            else
                QVERIFY(ModalAnswer::pressButton(dialog, answer));
        });
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        QCOMPARE(download(links.join(QLatin1Char('\n'))), int(QDialog::Accepted));

        if (answer.isEmpty()) {
            QCOMPARE(m_shown, QStringList{"PasteUrlDialog"});
        } else {
            QCOMPARE(m_shown, (QStringList{"PasteUrlDialog", "PlaylistBox"}));
            QCOMPARE(pasteResult, int(QDialog::Accepted));
            QVERIFY(!pasteVisible);
            QCOMPARE(linkShown, !linkLine.isEmpty());
            if (!linkLine.isEmpty()) {
                QCOMPARE(shownLink, linkLine);
                QVERIFY(question.startsWith(QLatin1String("This video is a part of a playlist.")));
            } else {
                QVERIFY(question.startsWith(QLatin1String("Some links are individual videos")));
            }
        }
        QCOMPARE(titles(rows(inserted, false)), singles);
        QCOMPARE(parsedLinks(), singles);
        // Placeholder rows for lists arrive from the event loop after the dialog has returned,
        // hence the retrying comparison; rows for single links are already there. Lists appear in
        // no parse request, as the comparison above shows.
        QTRY_COMPARE(titles(rows(inserted, true)), lists);
    }

    void lowDiskSpace_data()
    {
        QTest::addColumn<int>("percentFree");
        QTest::addColumn<bool>("neverShow");
        QTest::addColumn<bool>("oneOpen");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("downloaded");

        // The limit lies at a tenth of the disk: 9 of 100 is too little, 10 of 100 is enough. In
        // the last three rows "okBtn" is never pressed, because no warning may show.
        QTest::newRow("9 %, OK") << 9 << false << false << "okBtn" << true << int(QDialog::Rejected) << false;
        QTest::newRow("9 %, No") << 9 << false << false << "noBtn" << true << int(QDialog::Accepted) << true;
        QTest::newRow("9 %, closed") << 9 << false << false << "closeBtn" << true << int(QDialog::Accepted) << true;
        QTest::newRow("10 %") << 10 << false << false << "okBtn" << false << int(QDialog::Accepted) << true;
        QTest::newRow("9 %, never show") << 9 << true << false << "okBtn" << false << int(QDialog::Accepted) << true;
        QTest::newRow("9 %, one open") << 9 << false << true << "okBtn" << false << int(QDialog::Accepted) << true;
    }

    // The free-space gate before anything is handed over: OK abandons the
    // click for the settings, anything else goes on.
    void lowDiskSpace()
    {
        QFETCH(int, percentFree);
        QFETCH(bool, neverShow);
        QFETCH(bool, oneOpen);
        QFETCH(QString, answer);
        QFETCH(bool, warned);
        QFETCH(int, result);
        QFETCH(bool, downloaded);
        QStringList asked;
        // Records the folder and feeds the row's percentage to the real rule. The folder must be
        // asked about exactly once in every row, also where the warning is suppressed.
        set_free_space_check([&](const QString &folder) {
            asked << folder;
            return isFreeSpaceEnough(percentFree, 100);
        });
        Config::Instance()->setDiskFullNeverShow(neverShow);
        DiskFullDialog::m_bOpened = oneOpen;
        m_answers.insert(QStringLiteral("DiskFullDialog"),
                         [&](QDialog *dialog) { QVERIFY(ModalAnswer::pressButton(dialog, answer)); });
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        int settings = 0;
        // One single link and one list, so that both ways of handing over are covered: a download
        // gives one parse request but two rows, the second being the list's placeholder. An
        // abandoned click gives neither.
        const int code = download(QStringLiteral("https://media.example/x https://v.example/p?list=L"),
                                  [&](PasteUrlDialog *dialog) {
                                      connect(dialog, &PasteUrlDialog::sShowSettingPage, [&]() { ++settings; });
                                  });
        QCOMPARE(code, result);
        QCOMPARE(asked, QStringList{saveFolder()});
        QCOMPARE(m_shown.contains(QStringLiteral("DiskFullDialog")), warned);
        QCOMPARE(settings, downloaded ? 0 : 1);
        QCOMPARE(fake.count("parseUrl"), downloaded ? 1 : 0);
        // Gives a late placeholder row time to arrive, so that the count of 0 after OK means
        // something.
        QTest::qWait(20);
        QCOMPARE(inserted.count(), downloaded ? 2 : 0);
    }

    // Lists go to the playlist loader, which flies the ball for the first
    // one from the dialog's start point; a dialog with only lists flies
    // none of its own. Single links get one ball of the dialog.
    void downloadBalls_data()
    {
        // dialogBalls counts the balls the dialog adds to the main window; loaderBalls has one
        // entry per ball the loader is expected to request through the model.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dialogBalls");
        QTest::addColumn<QStringList>("loaderBalls");
        QTest::newRow("only playlists") << "https://v.example/p?list=A https://v.example/p?list=B" << 0
                                        << QStringList{"https://v.example/p?list=A"};
        QTest::newRow("single links") << "https://media.example/1 https://media.example/2" << 1 << QStringList();
        QTest::newRow("both") << "https://media.example/1 https://v.example/p?list=A" << 1
                              << QStringList{"https://v.example/p?list=A"};
    }

    void downloadBalls()
    {
        QFETCH(QString, text);
        QFETCH(int, dialogBalls);
        QFETCH(QStringList, loaderBalls);
        // Has to exist before the download, since the dialog's own ball is made as a child of the
        // main window.
        MainWindow window;
        // The middle area makes its pages (and their balls) in the window's
        // first turn of the event loop: counted after it.
        QCoreApplication::processEvents();
        const QPoint start(321, 123);
        QSignalSpy balls(m_model, SIGNAL(sShowBallAnimation(QPoint)));
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        // Direct children only, so that balls belonging to the window's pages are left out.
        const auto ownBalls = [&window]() {
            return window.findChildren<BallWd *>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        // Taken as a baseline because the window may already hold balls; only the difference is
        // put down to the download.
        const int before = ownBalls();
        QCOMPARE(download(text, [&](PasteUrlDialog *dialog) { dialog->setAnimationStartPos(start); }),
                 int(QDialog::Accepted));
        QCOMPARE(ownBalls() - before, dialogBalls);
        // Waits for one placeholder per list in the text, for example two for "only playlists",
        // before the loader's balls are counted.
        QTRY_COMPARE(rows(inserted, true).size(), text.count(QLatin1String("list=")));
        QCOMPARE(balls.count(), loaderBalls.size());
        // The start point given to the dialog must reach the loader's signal unchanged.
        for (const QList<QVariant> &ball : balls)
            QCOMPARE(ball.at(0).toPoint(), start);
        if (dialogBalls) {
            // Gone once it has flown: on a busy machine it may have flown
            // already while the rows were awaited; if not, it lands now.
            const QList<BallWd *> flying = window.findChildren<BallWd *>(QString(), Qt::FindDirectChildrenOnly);
            if (flying.size() > before) {
                QTimer *timer = flying.last()->findChild<QTimer *>(QStringLiteral("deleteTimer"));
                QVERIFY(timer);
                // Restarting the ball's own timer with no delay ends the flight in the next turn
                // of the event loop, so the removal is tested without waiting for the animation.
                timer->start(0);
            }
            QTRY_COMPARE(ownBalls(), before);
        }
    }

    // A paste of 10,000 words, links among them, with quotes, percent
    // signs and non-ASCII text.
    void largeMessyPaste()
    {
        QStringList words;
        QStringList links;
        for (int i = 0; i < 10000; ++i) {
            if (i % 100 == 0) {
                // The two arg() calls fill %1 and %2, the lowest markers. "%25" is read as marker
                // 25, gets no argument and stays in the link as text: i = 300 gives
                // /3?q="300"&p=%25&t=ü.
                const QString link = QStringLiteral("https://media.example/%1?q=\"%2\"&p=%25&t=ü").arg(i / 100).arg(i);
                links << link;
                words << link;
            } else {
                words << QStringLiteral("word%1\"é%").arg(i);
            }
        }
        // Repeats the first link at the far end, so merging duplicates is tested across the whole
        // text: 101 links pasted, 100 requests expected.
        words << links.first();
        QCOMPARE(download(words.join(QLatin1Char(' '))), int(QDialog::Accepted));
        // Sorting is by code unit, not by number: "/10?" comes before "/1?" because the digit 0
        // (0x30) is lower than the question mark (0x3F).
        links.sort();
        QCOMPARE(parsedLinks(), links);
    }
};

// The test class has Q_OBJECT in a source file, so the moc output must be included below, after
// the class, or its meta-object would be undefined.
SONGVANE_TEST_MAIN(TestPasteLinkDownload)
#include "tst_pastelinkdownload.moc"
