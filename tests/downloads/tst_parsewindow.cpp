// The older paste-link dialog: its layouts and setters, the formats and
// qualities the opener supplies, and Download with its line splitting, link
// filter, playlist hand-over, repeat test, library records and parse
// requests. Real settings and library database, the real download model,
// our scriptable fake of the download library (its recorded parse calls show
// what was asked for), the folder-chooser seam and questions answered
// through ModalAnswer.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "downloads/ParseWindow.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdCheckIconButton.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// One recorded parseUrl call with its arguments under names, so a test can compare values instead
// of argument positions.
struct Parse
{
    // As the tests expect it: 2 for a video format, 1 for audio, 4 for photos.
    int type = 0;
    QString url;
    int quality = 0;
    QString subtitleFormat;
    QString language;
    QString folder;
    // The id travels as text; the tests turn it back with toInt() to find the library record that
    // belongs to the request.
    QString rowId;
};

// The value is any JSON value, not just text, because qualityLists() also feeds numbers and an
// array through here.
QJsonObject quality(const QString &name, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

// The type text decides which quality the dialog preselects; the name is what ends up, in lower
// case, as the format of the record.
QJsonObject format(const QString &name, const QString &type, const QJsonArray &qualities)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("type"), type},
                       {QStringLiteral("quality"), qualities}};
}

// What an opener supplies: MP4 (720, 360), MP3 (320, 128) and photos whose
// first size is too large to preselect.
QJsonArray formats()
{
    // Tests pick rows by number, so the order matters: row 0 is MP4, 1 is MP3, 2 is Photo, and
    // quality row 1 of MP4 is 360. For Photo, 99999 lies above the limit of 65535, so 4096 is the
    // preselected size.
    return QJsonArray{
        format(QStringLiteral("MP4"), QStringLiteral("video"),
               QJsonArray{quality(QStringLiteral("720p"), QStringLiteral("720")),
                          quality(QStringLiteral("360p"), QStringLiteral("360"))}),
        format(QStringLiteral("MP3"), QStringLiteral("audio"),
               QJsonArray{quality(QStringLiteral("320k"), QStringLiteral("320")),
                          quality(QStringLiteral("128k"), QStringLiteral("128"))}),
        format(QStringLiteral("Photo"), QStringLiteral("photo"),
               QJsonArray{quality(QStringLiteral("Huge"), QStringLiteral("99999")),
                          quality(QStringLiteral("Large"), QStringLiteral("4096")),
                          quality(QStringLiteral("Small"), QStringLiteral("1024"))}),
    };
}

// The host is taken from the program's own site table, so the link matches whatever the dialog is
// built to recognise.
QString instagramLink(const QString &path)
{
    return QStringLiteral("https://") + QString(site_host(SiteHost::InstagramHost)) + path;
}

} // namespace

// The settings, database, model and fake live for the whole run. init() therefore only clears
// recorded calls and lists and sets back what a test may have changed. The item started by
// repeatedDownloads() is not removed again; no other test uses its link.
class TestParseWindow : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Must be built after the fake's table is installed and dropped before the table is taken
    // away; see initTestCase() and cleanupTestCase().
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Not owned: the pointer to the singleton, invalid once DataManage::DeleteInstance() has run.
    DataManage *m_model = nullptr;
    QTemporaryDir m_dir;
    // Filled by the answerer and emptied by init(), not by download(), so several downloads in one
    // test add up here and in m_messages.
    QStringList m_shown;    // class names of the modal windows, in order
    QStringList m_messages; // texts of the message boxes

    // The slash at the end counts: request folders are compared with this text exactly, while the
    // program's location is compared through cleanPath().
    QString saveFolder() const { return m_dir.filePath(QStringLiteral("save")) + QLatin1Char('/'); }

    // Decodes the fake's recorded calls anew each time, so after fake.clearCalls() it starts from
    // an empty list again. It does not wait for anything; the tests read it as soon as the dialog
    // has returned.
    QList<Parse> parses() const
    {
        QList<Parse> list;
        for (const FakeQuarrioCall &call : fake.calls("parseUrl")) {
            Parse parse;
            parse.type = call.number(0);
            parse.url = QString::fromUtf8(call.text(1));
            parse.quality = call.number(2);
            parse.subtitleFormat = QString::fromUtf8(call.text(3));
            parse.language = QString::fromUtf8(call.text(4));
            parse.folder = QString::fromUtf8(call.text(5));
            // The id is argument 8; arguments 6 and 7 are not kept.
            parse.rowId = QString::fromUtf8(call.text(8));
            list << parse;
        }
        return list;
    }

    // Repeated links are kept, so a link requested twice would show up twice and fail the
    // comparison.
    QStringList parsedLinks() const
    {
        QStringList links;
        for (const Parse &parse : parses())
            links << parse.url;
        return links;
    }

    // A dialog set up as an opener does, with the text pasted; Download
    // pressed in it as it runs. Its result (42: still open afterwards); what
    // it handed back is in m_lastSearched.
    int download(const QString &text, const std::function<void(ParseWindow *)> &setup = {})
    {
        ParseWindow dialog;
        dialog.setFormat(formats());
        // The setup runs after the formats are in, so it can choose a format or quality row, and
        // before the text is pasted.
        if (setup)
            setup(&dialog);
        dialog.setUrls(text);
        // The signal is sent while the dialog runs, so the spy has to be attached before exec.
        QSignalSpy searched(&dialog, &ParseWindow::sSearchUrl);
        // Control passes to the answerer from initTestCase(), which presses Download and makes
        // sure the dialog ends.
        const int result = ModalAnswer::exec(&dialog);
        m_lastSearched.clear();
        for (const QList<QVariant> &args : searched)
            m_lastSearched << args.at(0).toString();
        return result;
    }
    // Holds the links of the last download() only, as each call clears it first.
    QStringList m_lastSearched;

    // Gives null for an unknown object name; the callers use the result without a test, so the
    // names must match those in the dialog.
    static QComboBox *combo(ParseWindow &dialog, const char *name)
    {
        return dialog.findChild<QComboBox *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(saveFolder());
        fake.reset();
        // The table goes in before the wrapper is constructed, so the wrapper finds the fake and
        // not a real library.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        // As start-up does once the wrapper exists.
        connectCoreToDownloadLibrary();
        HightSpeedManage::Instance();
        m_model = DataManage::Instance();
        // Signal spies and queued connections can only carry types the meta-object system knows by
        // name.
        qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
        // Called for each modal window. A message box opened by the Download handler is answered
        // from within pressButton(), so this function is entered a second time before the first
        // call has finished; that is why ParseWindow comes first in m_shown.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            m_shown << name;
            if (name == QLatin1String("ParseWindow")) {
                // A failed QVERIFY here leaves only this function, not the running test, though
                // the test is still marked as failed.
                QVERIFY(ModalAnswer::pressButton(dialog, QStringLiteral("parseDownloadBtn")));
                // Download closes the dialog itself when it succeeds. If it is still open, 42 ends
                // it with a result that is neither Accepted (1) nor Rejected (0), so a test can
                // tell "stayed open" from both.
                if (dialog->isVisible())
                    dialog->done(42);
                return;
            }
            if (auto *text = dialog->findChild<QLabel *>(QStringLiteral("msgText")))
                m_messages << text->text();
            // Any other window is closed at once, so the Download handler waiting for it can go
            // on.
            dialog->accept();
        });
    }

    void init()
    {
        // Waiting comes before clearing; otherwise a late call from the previous test could be
        // recorded after the list was emptied and be counted in this one.
        fake.waitIdle();
        fake.clearCalls();
        // Links with "list=" are playlists.
        fake.setHandler("isSearchlistUrl",
                        [](const FakeQuarrioCall &call) { return call.text(0).contains("list=") ? 1 : 0; });
        // Put back for every test, since subtitlesAndThumbnails() sets the language to "none".
        Config::Instance()->setSettingSubtitleLanguage(QStringLiteral("en"));
        Config::Instance()->setSettingSubtitleFormat(QStringLiteral("srt"));
        m_shown.clear();
        m_messages.clear();
    }

    void cleanup()
    {
        // An answer may refer to a local of the test that set it, as in folderChoice(). Removing
        // it here also covers a test that stopped early at a failed check.
        FolderChooser::setFolderAnswer({});
        // Objects given to deleteLater() normally wait for an event loop; sending the events here
        // destroys them before the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        // The answerer captures this object, so it must not outlive the run.
        ModalAnswer::setAnswerer({});
        QVERIFY(Database::Instance()->flush(30000));
        fake.reset();
        // Taken down in the reverse order of the set-up: the model first, then the wrapper, and
        // the function table last.
        DataManage::DeleteInstance();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Lines split at line breaks only, trimmed (CRLF included), empty lines
    // and words that are no links skipped, a link twice gives one task, a
    // playlist link on a later line is dropped without a word; no record is
    // announced to the downloading list.
    void singleLinks()
    {
        // Attached before the dialog runs, to prove that the records are made without being
        // announced.
        QSignalSpy announced(m_model, &DataManage::sInsertLibraryItem);
        // Seven lines: link a with blanks around it, two empty lines, a word, link b, a playlist
        // and link a again. Two requests remain, a and b. The quotes and %41 must arrive as typed,
        // not escaped and not decoded to "A".
        const QString text = QStringLiteral("  https://media.example/a?x=\"q\"&p=%41 \r\n\r\n\nhello\n"
                                            "https://media.example/b\r\nhttps://media.example/list?list=PL1\n"
                                            "https://media.example/a?x=\"q\"&p=%41\n");
        QCOMPARE(download(text), int(QDialog::Accepted));
        QCOMPARE(parsedLinks(), (QStringList{QStringLiteral("https://media.example/a?x=\"q\"&p=%41"),
                                             QStringLiteral("https://media.example/b")}));
        // The dialog alone was shown, so no message box spoke of the dropped lines.
        QCOMPARE(m_shown, QStringList{QStringLiteral("ParseWindow")});
        QCOMPARE(announced.count(), 0);
        // The playlist was not the first link, so it is not handed back either.
        QVERIFY(m_lastSearched.isEmpty());

        // The records hold what was asked for.
        QVERIFY(Database::Instance()->flush(30000));
        // Each request leads to its own record through the row id. The check of the links above
        // has already shown that there are two, so the loop cannot pass by being empty.
        for (const Parse &parse : parses()) {
            const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(parse.rowId.toInt());
            QVERIFY(row);
            QCOMPARE(row->sourceUrl, parse.url);
            QCOMPARE(row->title, parse.url);
            QCOMPARE(row->format, QStringLiteral("mp4"));
            // The first format and its first quality are preselected, here MP4 at 720.
            QCOMPARE(row->quality, 720);
            QCOMPARE(row->medialocation, int(FILE_DOWNLOADING_VIDEO));
            QCOMPARE(row->show_snapshot, 1);
            QCOMPARE(parse.type, 2);
            QCOMPARE(parse.quality, 720);
            QCOMPARE(parse.folder, saveFolder());
            QCOMPARE(parse.subtitleFormat, QStringLiteral("srt"));
            QCOMPARE(parse.language, QStringLiteral("en"));
        }
    }

    // Only the first link decides: a playlist or Instagram link goes back
    // to the opener and every other line is dropped.
    void firstLinkHandedBack_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("playlist") << "https://media.example/watch?list=PL9";
        QTest::newRow("instagram") << instagramLink(QStringLiteral("/p/abc/"));
    }

    void firstLinkHandedBack()
    {
        QFETCH(QString, first);
        // A plain word comes before the link, so it is the first link that decides and not the
        // first line.
        const QString text = QStringLiteral("not a link\n") + first
                             + QStringLiteral("\nhttps://media.example/c\nhttps://media.example/list?list=PL2");
        QCOMPARE(download(text), int(QDialog::Accepted));
        // Exactly one signal: the second playlist, PL2, is not handed back.
        QCOMPARE(m_lastSearched, QStringList{first});
        QVERIFY(parses().isEmpty());
    }

    void nothingToDownload_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("message");
        // Empty text is turned down without a message, whereas text holding only blank lines gets
        // one.
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("no link") << "hello\r\n\r\nworld" << false << "Please use a valid URL";
        QTest::newRow("blank lines") << "\n\n \n" << false << "Please use a valid URL";
        QTest::newRow("no check string") << "https://media.example/a" << true << "Please use a valid URL";
    }

    void nothingToDownload()
    {
        QFETCH(QString, text);
        QFETCH(bool, check);
        QFETCH(QString, message);
        const int result = download(text, [check](ParseWindow *dialog) {
            dialog->setIsNeedCheckUrl(check);
            // The link contains neither entry. The number 12 is no text and must not count as a
            // match.
            dialog->setCheckUrls(QJsonArray{QStringLiteral("other.example"), 12});
        });
        QCOMPARE(result, 42); // the dialog stays
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(parses().isEmpty());
    }

    // A link containing two check strings is still one task; links that
    // contain none are left out.
    void checkStrings()
    {
        // The first link contains both strings, the second neither, so one request is expected and
        // not two or three.
        const QString text = QStringLiteral("https://media.example/clip/1\nhttps://other.example/2");
        QCOMPARE(download(text,
                          [](ParseWindow *dialog) {
                              dialog->setIsNeedCheckUrl(true);
                              dialog->setCheckUrls(QJsonArray{QStringLiteral("media.example"),
                                                              QStringLiteral("/clip/")});
                          }),
                 int(QDialog::Accepted));
        QCOMPARE(parsedLinks(), QStringList{QStringLiteral("https://media.example/clip/1")});
    }

    // A link downloading already with the same format and quality is
    // skipped; none left is said, and the dialog stays. Another quality is
    // another download.
    void repeatedDownloads()
    {
        const QString link = QStringLiteral("https://media.example/repeat");
        // Makes the record directly through the model and starts it, so that a download with this
        // link, format and quality is running before the dialog opens.
        const LibraryItemPtr running = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 720, 0, 0, link, 1000, QString(), QStringLiteral("https://cdn.example/repeat.mp4"),
            link, QStringLiteral("mp4"), saveFolder(), FILE_DOWNLOADING_VIDEO, 1, QString(), false, QString());
        m_model->downloadItem(running);
        // Makes sure of the starting point; without a running download the refusals below would
        // prove nothing.
        QVERIFY(m_model->isDownloading(link, QString(), QStringLiteral("mp4"), 720));
        // Starting the item may itself have reached the library, so counting begins afresh here.
        fake.clearCalls();

        QCOMPARE(download(link + QStringLiteral("\n") + link), 42);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please do not download repeatedly")});
        QVERIFY(parses().isEmpty());

        // download() does not empty this list, and the last check of the test needs it to hold
        // only messages from here on.
        m_messages.clear();
        // One repeated link among others is skipped silently; the message appears only when
        // nothing is left.
        QCOMPARE(download(link + QStringLiteral("\nhttps://media.example/fresh/1")), int(QDialog::Accepted));
        QCOMPARE(parsedLinks(), QStringList{QStringLiteral("https://media.example/fresh/1")});
        fake.clearCalls();
        // Row 1 of MP4 is 360, while the running download has 720, so the two do not count as the
        // same.
        const auto lowerQuality = [](ParseWindow *dialog) { combo(*dialog, "parseQualityCombo")->setCurrentIndex(1); };
        QCOMPARE(download(link, lowerQuality), int(QDialog::Accepted));
        QCOMPARE(parses().size(), 1);
        QCOMPARE(parses().first().quality, 360);
        QVERIFY(m_messages.isEmpty());
    }

    // Expected per format row: the type in the request, the format and kind in the record, and the
    // preselected quality. For Photo that is 4096, since 99999 is over the limit.
    void mediaSettings_data()
    {
        QTest::addColumn<int>("formatRow");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("quality");
        QTest::newRow("video") << 0 << 2 << "mp4" << int(FILE_DOWNLOADING_VIDEO) << 720;
        QTest::newRow("audio") << 1 << 1 << "mp3" << int(FILE_DOWNLOADING_MUSIC) << 320;
        QTest::newRow("photo") << 2 << 4 << "photo" << int(FILE_DOWNLOADING_PHOTO) << 4096;
    }

    void mediaSettings()
    {
        QFETCH(int, formatRow);
        QFETCH(int, type);
        QFETCH(QString, extension);
        QFETCH(int, kind);
        QFETCH(int, quality);
        // A separate link for each row, so no row can be taken for a repeat of the one before.
        const QString link = QStringLiteral("https://media.example/kind/%1").arg(formatRow);
        // Changing the row refills the quality list, so the quality asked for is the one
        // preselected for that format. Row 0 is current already and relies on what setFormat()
        // filled in.
        const auto pick = [formatRow](ParseWindow *dialog) {
            combo(*dialog, "parseFormatCombo")->setCurrentIndex(formatRow);
        };
        QCOMPARE(download(link, pick), int(QDialog::Accepted));
        const QList<Parse> asked = parses();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().type, type);
        QCOMPARE(asked.first().quality, quality);
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(asked.first().rowId.toInt());
        QVERIFY(row);
        QCOMPARE(row->format, extension);
        QCOMPARE(row->medialocation, kind);
        QCOMPARE(row->quality, quality);
    }

    // The subtitle setting "none" sends no language and no format, whatever
    // the box shows; a ticked hide-thumbnails box hides the record's
    // snapshot.
    void subtitlesAndThumbnails()
    {
        // Set before the dialog is made; init() puts "en" back for the next test.
        Config::Instance()->setSettingSubtitleLanguage(QStringLiteral("none"));
        QCOMPARE(download(QStringLiteral("https://media.example/subtitles"),
                          [](ParseWindow *dialog) {
                              dialog->setHasSubtitle(true);
                              dialog->findChild<StdCheckIconButton *>(QStringLiteral("parseHideThumbnails"))
                                  ->setChecked(true);
                          }),
                 int(QDialog::Accepted));
        const QList<Parse> asked = parses();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().language, QString());
        QCOMPARE(asked.first().subtitleFormat, QString());
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(asked.first().rowId.toInt());
        QVERIFY(row);
        // singleLinks() shows the opposite case: 1 when the box is left alone.
        QCOMPARE(row->show_snapshot, 0);
    }

    // Qualities: video and audio preselect the first, photos the first not
    // above 65535, an unknown type the first not above 0; a list with wrong
    // types or no "quality" array leaves the quality list empty.
    void qualityLists()
    {
        // This dialog is never run; its boxes react to index changes without being shown.
        ParseWindow dialog;
        QComboBox *formatsBox = combo(dialog, "parseFormatCombo");
        QComboBox *qualities = combo(dialog, "parseQualityCombo");
        // Values may be text or numbers. In Odd, 5 is above 0 and 0 is not, so row 1 is chosen. In
        // Photo, 70000 is above 65535, and 65535 itself is still allowed, so again row 1.
        dialog.setFormat(QJsonArray{
            format(QStringLiteral("Odd"), QStringLiteral("other"),
                   QJsonArray{quality(QStringLiteral("a"), QStringLiteral("5")), quality(QStringLiteral("b"), 0)}),
            format(QStringLiteral("Photo"), QStringLiteral("photo"),
                   QJsonArray{quality(QStringLiteral("x"), 70000), quality(QStringLiteral("y"), 65535)}),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("No qualities")}, {QStringLiteral("type"), 3}},
            QStringLiteral("not an object"),
            format(QStringLiteral("Bad values"), QStringLiteral("audio"),
                   QJsonArray{12, quality(QStringLiteral("z"), QJsonArray())}),
        });
        // Every entry gets a row, even the one that is no object, so row numbers keep matching
        // positions in the array.
        QCOMPARE(formatsBox->count(), 5);
        QCOMPARE(formatsBox->currentIndex(), 0);
        QCOMPARE(qualities->count(), 2);
        QCOMPARE(qualities->currentIndex(), 1);
        formatsBox->setCurrentIndex(1);
        QCOMPARE(qualities->currentIndex(), 1);
        formatsBox->setCurrentIndex(2);
        QCOMPARE(qualities->count(), 0);
        formatsBox->setCurrentIndex(3);
        QCOMPARE(qualities->count(), 0);
        formatsBox->setCurrentIndex(4);
        // Entries of the wrong type still take up a row each, and audio picks the first whatever
        // its value.
        QCOMPARE(qualities->count(), 2);
        QCOMPARE(qualities->currentIndex(), 0);
        // Called directly with a row that does not exist: the old qualities must go rather than
        // stay behind.
        dialog.onFormatIndexChange(99);
        QCOMPARE(qualities->count(), 0);
        dialog.setFormat(QJsonArray());
        QCOMPARE(formatsBox->count(), 0);
    }

    void layouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("options");
        // The name is compared with regard to case: only "instagram" in small letters gets the
        // short layout, while "Instagram" is treated like any other name.
        QTest::newRow("Instagram") << "Instagram" << 540 << true;
        QTest::newRow("instagram") << "instagram" << 347 << false;
        QTest::newRow("other") << "site" << 540 << true;
    }

    void layouts()
    {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(bool, options);
        ParseWindow dialog;
        dialog.setName(name);
        QCOMPARE(dialog.height(), height);
        // Shown, the short layout is as short as its content allows (the
        // shadow included, 347 cannot hold it); Download stays whole.
        dialog.show();
        QVERIFY(dialog.height() >= height);
        // Under 400 for the short layout only; the full one of 540 is excused by the second
        // condition.
        QVERIFY(dialog.height() < 400 || height == 540);
        auto *download = dialog.findChild<QWidget *>(QStringLiteral("parseDownloadBtn"));
        // Moves the button's rectangle into dialog coordinates, since its own position is relative
        // to its parent.
        const QRect inDialog(download->mapTo(&dialog, QPoint(0, 0)), download->size());
        QVERIFY(dialog.rect().contains(inDialog));
        // isHidden() tells whether the widget itself was hidden, regardless of its parents.
        QCOMPARE(!dialog.findChild<QWidget *>(QStringLiteral("optionsWidget"))->isHidden(), options);
        QCOMPARE(!dialog.findChild<QWidget *>(QStringLiteral("saveFolderWidget"))->isHidden(), options);
    }

    void setters()
    {
        ParseWindow dialog;
        auto *notice = dialog.findChild<QLabel *>(QStringLiteral("parseNoticeLink"));
        auto *arrow = dialog.findChild<QLabel *>(QStringLiteral("parseNoticeLink_2"));
        // The dialog is not shown in this test, so isVisible() would be false for everything;
        // isHidden() still tells what the setters did.
        QVERIFY(notice->isHidden());
        QCOMPARE(arrow->text(), QStringLiteral(" "));
        dialog.setNotice(QStringLiteral("How to"), QStringLiteral("https://help.example/"));
        QVERIFY(!notice->isHidden());
        QCOMPARE(arrow->text(), QStringLiteral(">"));
        dialog.setNotice(QString(), QString());
        QCOMPARE(arrow->text(), QStringLiteral(" "));

        dialog.setTitle(QStringLiteral("Site downloader"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("parseTipsLabel"))->text(),
                 QStringLiteral("Site downloader"));
        dialog.setExamples(QStringLiteral("https://site.example/watch/..."));
        QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("parseUrlTextEdit"))->placeholderText(),
                 QStringLiteral("https://site.example/watch/..."));
        // Box and label are separate widgets, and both must go.
        dialog.setHideSubtitle(true);
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("parseSubtitlesCheck"))->isHidden());
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("parseSubtitlesCheckLabel"))->isHidden());
        dialog.setHideAdvancedSetting(true);
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("label_4"))->isHidden());
        dialog.setHasThumbnails(true);
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("parseHideThumbnails"))->isHidden());
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("widget_10"))->isHidden());

        // A press on a label ticks its box.
        auto *subtitles = dialog.findChild<StdCheckIconButton *>(QStringLiteral("parseSubtitlesCheck"));
        const bool before = subtitles->isChecked();
        // A press without a release is enough, as the label reacts to the press.
        QTest::mousePress(dialog.findChild<QLabel *>(QStringLiteral("parseSubtitlesCheckLabel")), Qt::LeftButton);
        QCOMPARE(subtitles->isChecked(), !before);
    }

    // The folder comes from the chooser; a chosen folder becomes the
    // program's download location and the requests' folder, a cancelled
    // choice changes nothing.
    void folderChoice()
    {
        const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
        QDir().mkpath(chosen);
        QString asked;
        // An empty answer stands for a cancelled choice; the caption is kept to check what the
        // user was asked.
        FolderChooser::setFolderAnswer([&asked](QWidget *, const QString &caption, const QString &) {
            asked = caption;
            return QString();
        });
        {
            // The block ends this dialog before the next answer is set.
            ParseWindow dialog;
            dialog.onLocationBtnClicked();
            QCOMPARE(asked, QStringLiteral("Select Save Location"));
            QCOMPARE(QDir::cleanPath(StoragePath::Instance()->locationDir()), QDir::cleanPath(saveFolder()));
        }
        // Captures the folder by value, so the answer stays valid even if it is kept until
        // cleanup().
        FolderChooser::setFolderAnswer([chosen](QWidget *, const QString &, const QString &) { return chosen; });
        QCOMPARE(download(QStringLiteral("https://media.example/folder"),
                          [](ParseWindow *dialog) { dialog->onLocationBtnClicked(); }),
                 int(QDialog::Accepted));
        // The chooser's path has no slash at the end; the request's folder does.
        QCOMPARE(parses().first().folder, chosen + QLatin1Char('/'));
        QCOMPARE(QDir::cleanPath(StoragePath::Instance()->locationDir()), QDir::cleanPath(chosen));
        // The location is shared by the whole program, and other tests compare with saveFolder(),
        // so it is put back.
        StoragePath::Instance()->useLocationAndGetId(saveFolder());
    }

    // Ten thousand lines, every tenth a link.
    void manyLines()
    {
        QStringList lines;
        // Links at 0, 10, 20 up to 9990 make 1000. Each carries its own number, so none is dropped
        // as a repeat and the count must be exact.
        for (int i = 0; i < 10000; ++i)
            lines << (i % 10 == 0 ? QStringLiteral("https://media.example/many/%1").arg(i) : QStringLiteral("word"));
        QCOMPARE(download(lines.join(QStringLiteral("\r\n"))), int(QDialog::Accepted));
        QCOMPARE(parses().size(), 1000);
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included below it.
SONGVANE_TEST_MAIN(TestParseWindow)
#include "tst_parsewindow.moc"
