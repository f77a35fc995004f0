// The paste-link dialog's form, its remembered choices, its Download button
// and folder choice, and the playlist question's form and answers, on a real
// settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "downloads/PasteUrlDialog.h"
#include "downloads/PlaylistBox.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/BubbleTipsWidget.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdIconDropdown.h"

#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

// Gives null when no combo box under the dialog has this object name. Callers use the result at
// once, so the names they pass must match the dialog's object names.
QComboBox *combo(QWidget *dialog, const char *name)
{
    return dialog->findChild<QComboBox *>(QString::fromLatin1(name));
}

// Ends the first 100 ms at once: from now on choices are stored.
void makeReady(PasteUrlDialog &dialog)
{
    // The dialog has a child timer by this name as long as it is not ready, so a second call on
    // the same dialog would fail here. A failed check leaves just this helper, and the calling
    // test runs on.
    QTimer *timer = dialog.findChild<QTimer *>(QStringLiteral("readyTimer"));
    QVERIFY(timer);
    // Has to come before start(0), which overwrites the interval.
    QCOMPARE(timer->interval(), 100);
    timer->start(0);
    // The timer's disappearance is the sign that the dialog is ready. QTRY_VERIFY runs the event
    // loop while it waits; without that the timer could not fire.
    QTRY_VERIFY(!dialog.findChild<QTimer *>(QStringLiteral("readyTimer")));
}

// A settings database on which no paste-link choice was ever made.
void forgetPasteChoices()
{
    // Deleting the rows is not the same as storing empty values: the first-opening test tells
    // "never stored" from "stored" with hasConfig(). The pattern takes in pasteurl_format,
    // pasteurl_quality and pasteurl_lang together.
    QVERIFY(Database::Instance()->exec(QStringLiteral("DELETE FROM config WHERE param LIKE 'pasteurl_%'")));
    QVERIFY(!Database::Instance()->hasConfig(QStringLiteral("pasteurl_format")));
}

// Picks an entry by its shown text, as a user would. Setting the index from code emits the change
// signals but not activated(), and choosing the entry that is already current emits nothing, so a
// test that expects a choice to be stored must move to a different entry.
void choose(QComboBox *box, const QString &text)
{
    // findText() matches the whole text with its case and gives -1 for an entry not on offer.
    // Index -1 would clear the selection, so it is stopped here and the wanted text is printed.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace

// Tests of two dialogs that share process-wide state: the Config, Database and StoragePath
// singletons, the global jsInfo and the flag PasteUrlDialog::_bOpen. Dialogs are built fresh in
// each test, and what they should find stored is written before they are constructed. Choices of
// format, quality and language that should be stored need makeReady() first. A test that changes
// shared state either puts it back or relies on cleanup() for the answerers and the locale.
class TestPasteLinkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    // Qt Test runs this after each test function and each data row, failed ones included. An
    // answerer set by a test that stopped early is therefore dropped before the next one starts;
    // the folder answers refer to local variables of their test and must not outlive it in use.
    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        FolderChooser::setFolderAnswer({});
        QLocale::setDefault(QLocale::c());
    }

    // Each row pairs a system locale with the language name the list should show and the code that
    // should be stored. Systems without a match fall back to English and "en".
    void firstOpening_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("German system") << QLocale(QLocale::German, QLocale::Germany) << "German" << "de";
        QTest::newRow("Hungarian system, no number in its row")
            << QLocale(QLocale::Hungarian, QLocale::Hungary) << "English" << "en";
        QTest::newRow("language without a row") << QLocale::c() << "English" << "en";
    }

    // A new database: MP3, its best quality and the system's subtitle
    // language; only the language is stored, also after the first 100 ms.
    void firstOpening()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QFETCH(QString, code);
        forgetPasteChoices();
        QLocale::setDefault(locale);
        // The event record is shared by the whole run, so the count is taken before the dialog
        // exists and compared as a difference. Three data rows each add one event.
        const int popups = analyticsEvents().count(QStringLiteral("paste_url_popup_MP3"));
        PasteUrlDialog dialog;
        QCOMPARE(combo(&dialog, "parseFormatCombo")->currentText(), QStringLiteral("MP3"));
        QCOMPARE(combo(&dialog, "parseQualityCombo")->currentText(), QStringLiteral("320k"));
        QCOMPARE(combo(&dialog, "parseSubtitlesLangCombo")->currentText(), language);
        QCOMPARE(combo(&dialog, "parseSubtitlesLangCombo")->count(), 185);
        // Read before makeReady(): opening stores the language itself, without waiting for the
        // first 100 ms as format and quality choices do.
        QCOMPARE(Config::Instance()->getPasteUrlLang(), code);
        makeReady(dialog);
        Database *database = Database::Instance();
        QVERIFY(!database->hasConfig(QStringLiteral("pasteurl_format")));
        QVERIFY(!database->hasConfig(QStringLiteral("pasteurl_quality")));
        // Asks the database directly, so the code is proven to be stored there and not merely
        // returned by Config as a default.
        QCOMPARE(database->configValue(QStringLiteral("pasteurl_lang")), code);
        QCOMPARE(analyticsEvents().count(QStringLiteral("paste_url_popup_MP3")), popups + 1);

        // The next opening keeps the stored language, whatever the system.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // In the German row "de" is stored by now, so this dialog shows German although the system
        // is French. A stored language goes before the locale.
        PasteUrlDialog second;
        QCOMPARE(combo(&second, "parseSubtitlesLangCombo")->currentText(), language);
    }

    // The shown columns are what the boxes display after the steps, the kept columns what the
    // settings hold. They differ on purpose: a value that cannot be shown is replaced on screen
    // but left alone in the settings. A step is written "format:" or "quality:" followed by the
    // entry's shown text.
    void rememberedChoices_data()
    {
        QTest::addColumn<QString>("storedFormat");
        QTest::addColumn<QString>("storedQuality");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownFormat");
        QTest::addColumn<QString>("shownQuality");
        QTest::addColumn<QString>("keptFormat");
        QTest::addColumn<QString>("keptQuality");

        QTest::newRow("stored MP4 and 1080")
            << "MP4" << "1080" << true << QStringList() << "MP4" << "1080p (HD)" << "MP4" << "1080";
        // 1080 is not an audio quality, so the box falls back to 320k, but that fallback is not a
        // choice and must not be stored. The next row depends on it: back at MP4, the kept 1080
        // selects "1080p (HD)" again.
        QTest::newRow("to MP3 keeps the video quality")
            << "MP4" << "1080" << true << QStringList{"format:MP3"} << "MP3" << "320k" << "MP3" << "1080";
        QTest::newRow("to MP3 and back")
            << "MP4" << "1080" << true << QStringList{"format:MP3", "format:MP4"} << "MP4" << "1080p (HD)" << "MP4"
            << "1080";
        // The stored value is the bare number, without the "k" of the shown text.
        QTest::newRow("192k stored") << "MP3" << "" << true << QStringList{"quality:192k"} << "MP3" << "192k"
                                     << "MP3" << "192";
        // The shown name and the stored value can be quite different: "8K" is kept as 4320.
        QTest::newRow("8K stored") << "MP4" << "" << true << QStringList{"quality:8K"} << "MP4" << "8K" << "MP4"
                                   << "4320";
        QTest::newRow("video quality with MP3")
            << "MP3" << "4320" << true << QStringList() << "MP3" << "320k" << "MP3" << "4320";
        // Both boxes follow the steps, yet the settings still hold MP4 and 1080, because the
        // dialog never becomes ready in this row.
        QTest::newRow("within 100 ms: shown, not stored")
            << "MP4" << "1080" << false << QStringList{"format:MP3", "quality:128k"} << "MP3" << "128k" << "MP4"
            << "1080";
        QTest::newRow("quality no number, MP3") << "MP3" << "abc" << true << QStringList() << "MP3" << "320k" << "MP3"
                                                << "abc";
        QTest::newRow("quality no number, MP4") << "MP4" << "abc" << true << QStringList() << "MP4" << "Best" << "MP4"
                                                << "abc";
        // An unknown format shows as MP3 and stays stored as FLAC. Opening the dialog must not
        // replace it; the next row shows that a real choice does.
        QTest::newRow("format not offered") << "FLAC" << "" << true << QStringList() << "MP3" << "320k" << "FLAC"
                                            << "";
        // Choosing MP4 stores the format alone. The quality box shows Best, but since nobody
        // picked it the stored quality stays empty.
        QTest::newRow("format not offered, then chosen")
            << "FLAC" << "" << true << QStringList{"format:MP4"} << "MP4" << "Best" << "MP4" << "";
    }

    void rememberedChoices()
    {
        QFETCH(QString, storedFormat);
        QFETCH(QString, storedQuality);
        QFETCH(bool, ready);
        QFETCH(QStringList, steps);
        QFETCH(QString, shownFormat);
        QFETCH(QString, shownQuality);
        QFETCH(QString, keptFormat);
        QFETCH(QString, keptQuality);
        Config *config = Config::Instance();
        // Both values go in before the dialog is constructed, since it takes its first selection
        // from them.
        config->setPasteUrlFormat(storedFormat);
        config->setPasteUrlQuality(storedQuality);
        PasteUrlDialog dialog;
        // Stopping the timer keeps the dialog in its first phase however slowly the test runs, so
        // the row does not depend on timing.
        if (ready)
            makeReady(dialog);
        else
            dialog.findChild<QTimer *>(QStringLiteral("readyTimer"))->stop();
        QComboBox *format = combo(&dialog, "parseFormatCombo");
        QComboBox *quality = combo(&dialog, "parseQualityCombo");
        // Steps run in order, because a format change refills the quality box: "quality:128k" can
        // be found only after "format:MP3".
        for (const QString &step : steps) {
            // Takes all that follows the first colon, so "quality:192k" gives "192k".
            const QString value = step.section(QLatin1Char(':'), 1);
            choose(step.startsWith(QLatin1String("format")) ? format : quality, value);
        }
        QCOMPARE(format->currentText(), shownFormat);
        QCOMPARE(quality->currentText(), shownQuality);
        // Read by its key, so the FLAC rows compare the stored text itself.
        QCOMPARE(config->getConfigValue(QStringLiteral("pasteurl_format")), keptFormat);
        QCOMPARE(config->getPasteUrlQuality(), keptQuality);
    }

    // Changing the format replaces the quality entries instead of adding to them: nine for video,
    // then three for audio.
    void qualityLists()
    {
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP4"));
        PasteUrlDialog dialog;
        QStringList shown;
        QComboBox *quality = combo(&dialog, "parseQualityCombo");
        for (int i = 0; i < quality->count(); ++i)
            shown << quality->itemText(i);
        // The order matters as well as the names. The first entry is the one shown when the stored
        // quality fits nothing in the list, here Best and below 320k.
        QCOMPARE(shown, (QStringList{"Best", "8K", "4K", "2K", "1080p (HD)", "720p (HD)", "480p", "360p", "240p"}));
        choose(combo(&dialog, "parseFormatCombo"), QStringLiteral("MP3"));
        // Without this the three audio entries would be added behind the nine video ones.
        shown.clear();
        for (int i = 0; i < quality->count(); ++i)
            shown << quality->itemText(i);
        QCOMPARE(shown, (QStringList{"320k", "192k", "128k"}));
    }

    // A translation of "Best" is a name like any other: quotes or a
    // backslash in it leave the list and its values whole.
    void formatListIsData_data()
    {
        QTest::addColumn<QString>("best");
        QTest::newRow("plain") << "Best";
        QTest::newRow("quote") << "\"Beste\"";
        QTest::newRow("backslash") << "Mejor\\";
        // In a list pasted together as JSON text, this name would end its object and array early
        // and begin a new one. Built as values, it stays a single name.
        QTest::newRow("brace and comma") << "}], {\"x";
    }

    void formatListIsData()
    {
        QFETCH(QString, best);
        // Called on the class, so the list is checked without a dialog or any stored settings.
        const QJsonArray formats = PasteUrlDialog::formatList(best);
        QCOMPARE(formats.size(), 2);
        const QJsonObject mp3 = formats.at(0).toObject();
        const QJsonObject mp4 = formats.at(1).toObject();
        QCOMPARE(mp3.value("name").toString(), QStringLiteral("MP3"));
        QCOMPARE(mp3.value("type").toString(), QStringLiteral("audio"));
        QCOMPARE(mp4.value("type").toString(), QStringLiteral("video"));
        const QJsonArray video = mp4.value("quality").toArray();
        QCOMPARE(video.size(), 9);
        QCOMPARE(video.at(0).toObject().value("name").toString(), best);
        // The values must be JSON strings: toString() gives an empty string for a JSON number, so
        // a change of type fails here too. Best has its own value, 8640, above the 4320 of 8K.
        QCOMPARE(video.at(0).toObject().value("value").toString(), QStringLiteral("8640"));
        QCOMPARE(video.at(8).toObject().value("value").toString(), QStringLiteral("240"));
    }

    void languageChoice()
    {
        Config *config = Config::Instance();
        config->setPasteUrlLang(QStringLiteral("en"));
        PasteUrlDialog dialog;
        QComboBox *languages = combo(&dialog, "parseSubtitlesLangCombo");
        QCOMPARE(languages->currentText(), QStringLiteral("English"));
        choose(languages, QStringLiteral("German"));
        // The event loop has not run since the dialog was built, so the first 100 ms cannot have
        // ended: German is shown, and "en" is still stored.
        QCOMPARE(config->getPasteUrlLang(), QStringLiteral("en"));
        makeReady(dialog);
        // The box already stands on German, and choosing it again would emit no change. Going to
        // None first makes the later choice of German a real one.
        choose(languages, QStringLiteral("None"));
        // Choosing no subtitles is stored as the word "none", so it differs from a language that
        // was never stored.
        QCOMPARE(config->getPasteUrlLang(), QStringLiteral("none"));
        choose(languages, QStringLiteral("German"));
        QCOMPARE(config->getPasteUrlLang(), QStringLiteral("de"));
    }

    void downloadNeedsALink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("notice");

        // Empty text disables the button without a notice; white space alone, two rows below, does
        // bring the notice up.
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("words") << "hello world" << false << "No valid URL";
        QTest::newRow("white space only") << " \n\t " << false << "No valid URL";
        QTest::newRow("host without scheme") << "example.org/a" << false << "No valid URL";
        QTest::newRow("words and a link") << "hello world\nhttps://example.org/a" << true << "";
        QTest::newRow("www") << "www.example.org" << true << "";
        QTest::newRow("ftp") << "ftp://files.example/a" << true << "";
        QTest::newRow("quotes and percent") << "https://a.example/\"x\"%41'y'" << true << "";
        QTest::newRow("non-ASCII") << "https://例え.example/ü" << true << "";
        // The full-width comma must separate pieces as a space does. Otherwise "x" and the link
        // would form one piece that does not begin with a scheme.
        QTest::newRow("separated by a full-width comma") << "x，https://a.example/1" << true << "";
    }

    // Download is enabled exactly when a piece of the text is a link; text
    // without one says so in red.
    void downloadNeedsALink()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, notice);
        PasteUrlDialog dialog;
        auto *download = dialog.findChild<QPushButton *>(QStringLiteral("parseDownloadBtn"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("parseNoticeLink_1"));
        // The starting state: with no text the button is disabled and no notice shows, so what is
        // checked after setUrls() comes from that call.
        QVERIFY(!download->isEnabled());
        QCOMPARE(label->text(), QString());
        dialog.setUrls(text);
        QCOMPARE(download->isEnabled(), enabled);
        QCOMPARE(label->text(), notice);
        if (!notice.isEmpty())
            QVERIFY(label->styleSheet().contains(QLatin1String("color: #FF5555")));

        // Typing a link under it clears the notice; the red stays for later.
        dialog.findChild<QTextEdit *>(QStringLiteral("parseUrlTextEdit"))
            ->append(QStringLiteral("https://example.org/typed"));
        // append() begins a new paragraph, so "hello world" is followed by the link on a line of
        // its own. In rows that already had a link the button simply stays enabled.
        QVERIFY(download->isEnabled());
        QCOMPARE(label->text(), QString());
    }

    void folderChoice()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A subfolder with a known name, because the temporary folder's own name is random and the
        // label's ending is compared below.
        const QString chosen = dir.filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        PasteUrlDialog dialog;
        auto *shown = dialog.findChild<QLabel *>(QStringLiteral("parseLocationEdit"));
        // This path ends with a slash, which the comparisons below add to or expect from the other
        // paths.
        const QString before = StoragePath::Instance()->path(false);
        // The current folder without its slash, at most 240 pixels of it.
        QVERIFY(!shown->text().isEmpty());
        QVERIFY(!shown->text().endsWith(QLatin1Char('/')));
        // Measured with the label's own font, since the limit is in pixels and not in characters.
        QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= 240);

        QString askedTitle;
        QString askedStart;
        // Answers in place of the folder window and records what it was asked. An empty answer
        // means the user cancelled, after which the save location must be unchanged.
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &caption, const QString &start) {
            askedTitle = caption;
            askedStart = start;
            return QString();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("parseLocationBtn"))->click();
        QCOMPARE(askedTitle, QStringLiteral("Select Save Location"));
        QCOMPARE(askedStart + QLatin1Char('/'), before);
        QCOMPARE(StoragePath::Instance()->path(false), before);

        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return chosen; });
        dialog.findChild<QPushButton *>(QStringLiteral("parseLocationBtn"))->click();
        QCOMPARE(StoragePath::Instance()->path(false), chosen + QLatin1Char('/'));
        // The end of the path stays readable when a long path is shortened, so the user still sees
        // the folder just chosen. After a choice the label does end with a slash, unlike at
        // opening.
        QVERIFY(shown->text().endsWith(QLatin1String("chosen/")));

        // The next choice starts where this one ended.
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &start) {
            askedStart = start;
            return QString();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("parseLocationBtn"))->click();
        QCOMPARE(askedStart, chosen + QLatin1Char('/'));
        // StoragePath is shared with the other tests, and the chosen folder is deleted with the
        // temporary one when this test ends, so the old location is set again.
        StoragePath::Instance()->useLocationAndGetId(before);
    }

    void autoCheckLabelTogglesTheBox()
    {
        // The setting is the negative of the box: false means links are detected, so the box
        // starts checked.
        Config::Instance()->setPasteUrlNoAutoClipboard(false);
        PasteUrlDialog dialog;
        auto *box = dialog.findChild<QPushButton *>(QStringLiteral("parseAutoCheck"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("parseAutoCheckLabel"));
        QCOMPARE(label->text(), QStringLiteral("Auto-detect URL on clipboard  "));
        QVERIFY(box->isChecked());
        // Sends a press without a release, so the label has to act on the press itself. Box and
        // setting must change together.
        QTest::mousePress(label, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(Config::Instance()->getPasteUrlNoAutoClipboard());
        QTest::mousePress(label, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QVERIFY(!Config::Instance()->getPasteUrlNoAutoClipboard());
    }

    void form()
    {
        PasteUrlDialog dialog;
        // The mask leaves the window type and drops hint flags, which are not compared here.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        auto *frame = dialog.findChild<QFrame *>(QStringLiteral("baseMainFrame"));
        QCOMPARE(frame->minimumSize(), QSize(660, 596));
        dialog.show();
        dialog.resize(760, 700);
        // The button keeps its distance from the right edge: at a width of 760 it stands at x =
        // 685. The dialog is shown before it is resized because Qt holds back a hidden widget's
        // resize event until it is shown.
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), QPoint(760 - 75, 15));
        for (const char *name : {"parseTipsLabel", "parseNoticeLink_1", "down_titlelabel", "help_btn", "label_2",
                                 "label_3", "parseSubtitlesCheckLabel", "label_4", "parseLocationEdit",
                                 "parseLocationBtn", "parseDownloadBtn", "optionsWidget", "widget_9"})
            QVERIFY2(dialog.findChild<QWidget *>(QString::fromLatin1(name)), name);
        // combo() finds any QComboBox, so the cast is what proves that the styled class is in use.
        for (const char *name : {"parseFormatCombo", "parseQualityCombo", "parseSubtitlesLangCombo"})
            QVERIFY2(qobject_cast<StdIconDropdown *>(combo(&dialog, name)), name);
        QCOMPARE(combo(&dialog, "parseFormatCombo")->size(), QSize(180, 28));
        // isHidden() tells whether the block itself was hidden, whatever the state of its parents.
        // The test of the dialog without subtitles can therefore use it without showing anything.
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("widget_9"))->isHidden());

        // The quality tip shows while the pointer is over the help button.
        auto *tips = dialog.findChild<BubbleTipsWidget *>(QStringLiteral("qualityTips"));
        QVERIFY(tips);
        QWidget *help = dialog.findChild<QWidget *>(QStringLiteral("help_btn"));
        // The event is sent straight to the button, so the result does not depend on where the
        // real pointer is. sendEvent() returns after it is handled, so the tip can be checked at
        // once.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(help, &enter);
        QVERIFY(tips->isVisible());
        QVERIFY(tips->findChild<QLabel *>()->text().startsWith(QLatin1String("If the selected quality")));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(help, &leave);
        QVERIFY(!tips->isVisible());
    }

    void nuvottaHasNoSubtitleBlock()
    {
        const QJsonObject saved = jsInfo;
        jsInfo.insert(QStringLiteral("appName"), QStringLiteral("Nuvotta"));
        PasteUrlDialog dialog;
        // The name is needed only while the dialog is constructed. It is put back before the
        // check, because a failed QVERIFY returns at once and would leave the changed name to
        // later tests.
        jsInfo = saved;
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("widget_9"))->isHidden());
    }

    void openFlagSpansTheDialogsLife()
    {
        QVERIFY(!PasteUrlDialog::_bOpen);
        {
            // The inner block ends the dialog's life, so the flag can be checked straight after
            // its destructor.
            PasteUrlDialog first;
            QVERIFY(PasteUrlDialog::_bOpen);
            first.setUrls(QStringLiteral("see https://a.example/x\nhttps://b.example/y"));
            // The text box keeps the text as given, words and line break included; the links are
            // not cut out of it.
            QCOMPARE(first.findChild<QTextEdit *>(QStringLiteral("parseUrlTextEdit"))->toPlainText(),
                     QStringLiteral("see https://a.example/x\nhttps://b.example/y"));
            first.setAnimationStartPos(QPoint(50, 15));
            QCOMPARE(first.animationStartPos(), QPoint(50, 15));
        }
        QVERIFY(!PasteUrlDialog::_bOpen);

        // Closing does not clear it: only the end of the dialog does.
        auto *dialog = new PasteUrlDialog;
        // Set before exec(), since nothing else here would close the dialog. It lives on the heap
        // so that closing and destruction are two separate moments.
        ModalAnswer::setAnswerer([](QDialog *shown) { QVERIFY(ModalAnswer::pressButton(shown, "closeBtn")); });
        QCOMPARE(ModalAnswer::exec(dialog), int(QDialog::Rejected));
        ModalAnswer::setAnswerer({});
        QVERIFY(PasteUrlDialog::_bOpen);
        delete dialog;
        QVERIFY(!PasteUrlDialog::_bOpen);
    }

    void autoClipboardBoxStoresTheOpposite_data()
    {
        QTest::addColumn<bool>("storedNoAuto");
        QTest::newRow("pop-up off") << true;
        QTest::newRow("pop-up on") << false;
    }

    void autoClipboardBoxStoresTheOpposite()
    {
        QFETCH(bool, storedNoAuto);
        Config::Instance()->setPasteUrlNoAutoClipboard(storedNoAuto);
        PasteUrlDialog dialog;
        auto *box = dialog.findChild<QPushButton *>(QStringLiteral("parseAutoCheck"));
        QCOMPARE(box->isChecked(), !storedNoAuto);
        // Opening wrote nothing.
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), storedNoAuto);
        // There is no makeReady() in this test: unlike format, quality and language, this box
        // stores its state even before the dialog is ready. The second click checks the way back,
        // so both directions run for both stored values.
        box->click();
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), !storedNoAuto);
        box->click();
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), storedNoAuto);
    }

    void playlistAnswers_data()
    {
        // The button's object name and the number exec() must return: 1 for the whole playlist and
        // 0 for the clip, the same numbers as QDialog::Accepted and QDialog::Rejected.
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("whole playlist") << "showPlaylistBtn" << 1;
        QTest::newRow("clip") << "showClipBtn" << 0;
    }

    // Callers run the question with exec() itself.
    void playlistAnswers()
    {
        QFETCH(QString, pressed);
        QFETCH(int, result);
        PlaylistBox box;
        box.setUrl(QStringLiteral("https://www.corvantis.example/watch?v=a&list=b"));
        // exec() blocks, so the click is queued beforehand and happens once its event loop runs.
        // With the box as context the click is dropped if the box is gone.
        QTimer::singleShot(0, &box, [&box, pressed]() {
            box.findChild<QPushButton *>(pressed)->click();
        });
        QCOMPARE(box.exec(), result);
    }

    void playlistForm()
    {
        PlaylistBox box;
        auto *frame = box.findChild<QFrame *>(QStringLiteral("baseMainFrame"));
        QCOMPARE(frame->width(), 552);
        QVERIFY(frame->styleSheet().contains(QLatin1String("background: #FAFAFA;")));
        // The style rule names the frame, which ties the background to it. Renaming the frame
        // without changing the rule would lose the colour.
        QVERIFY(frame->styleSheet().contains(frame->objectName()));
        QCOMPARE(box.findChild<QWidget *>(QStringLiteral("widget"))->maximumHeight(), 20);
        auto *buttons = box.findChild<QFrame *>(QStringLiteral("frame"));
        QVERIFY(buttons);
        QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("showPlaylistBtn"))->parentWidget(), buttons);
        QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("showClipBtn"))->parentWidget(), buttons);
        QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("showClipBtn"))->height(), 40);
        QCOMPARE(box.windowModality(), Qt::WindowModal);
        // The card really is grey where nothing covers it.
        box.resize(box.sizeHint());
        const QImage picture = frame->grab().toImage();
        // The style sheet's text does not prove that it is applied, so one drawn pixel is
        // compared: halfway across and 3 rows from the top, above the contents.
        QCOMPARE(QColor(picture.pixel(picture.width() / 2, 3)), QColor(QStringLiteral("#FAFAFA")));
    }

    void playlistQuestionForOneOrSeveralLinks()
    {
        PlaylistBox box;
        auto *link = box.findChild<QLabel *>(QStringLiteral("urlText"));
        auto *message = box.findChild<QLabel *>(QStringLiteral("msgText"));
        // Kept before the first setUrl(), to show that a single link leaves the question as it
        // was.
        const QString oneLinkQuestion = message->text();
        // 347 characters, far too long for the label, with a distinct beginning and end so that
        // the shortening can be seen to take the middle.
        const QString longLink = QStringLiteral("https://www.corvantis.example/watch?v=") + QString(300, QLatin1Char('a'))
            + QStringLiteral("&list=end");
        box.setUrl(longLink);
        // Only the label is shortened; url() still returns the full link.
        QCOMPARE(box.url(), longLink);
        QVERIFY(!link->isHidden());
        QVERIFY(link->text().startsWith(QStringLiteral("https://")));
        QVERIFY(link->text().endsWith(QStringLiteral("list=end")));
        QVERIFY(link->text().contains(QChar(0x2026)));
        QCOMPARE(message->text(), oneLinkQuestion);

        // An empty link stands for several links at once: the link label is hidden and the
        // question changes.
        box.setUrl(QString());
        QVERIFY(link->isHidden());
        QVERIFY(message->text().startsWith(QStringLiteral("Some links are individual videos")));
        // The empty call changes what is shown but does not replace the link set before it.
        QCOMPARE(box.url(), longLink);
    }
};

SONGVANE_TEST_MAIN(TestPasteLinkDialogs)
#include "tst_pastelinkdialogs.moc"
