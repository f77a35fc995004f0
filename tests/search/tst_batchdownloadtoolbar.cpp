// The batch-download toolbar: the format and quality lists and the type and
// quality code that "Download" sends, the one-second guard against double
// clicks, the low-disk question before a download, the folder change, the
// "Skip downloaded" box kept in step on every toolbar, the full and thin
// bars and the close button's width after a language change.
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "mainwindow/Pages.h"
#include "search/page/BatchTitleWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ConfigWrites.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Button.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdIconDropdown.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Looks the list up by object name, so renaming the widget makes findChild return null and the
// callers, which dereference the result unchecked, crash. The other lookups in these tests depend
// on object names in the same way.
StdIconDropdown *formats(BatchTitleWd &bar)
{
    return bar.findChild<StdIconDropdown *>(QStringLiteral("fmtCombox"));
}

StdIconDropdown *qualities(BatchTitleWd &bar)
{
    return bar.findChild<StdIconDropdown *>(QStringLiteral("qualityCombox"));
}

// Keeps the order of the box, so comparing the result checks the sequence of entries as well as
// their texts.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

Button *downloadButton(BatchTitleWd &bar)
{
    return bar.findChild<Button *>(QStringLiteral("batch_title_download_btn"));
}

// Milliseconds reported by the fake clock. Tests add to it instead of sleeping, which lets them
// hit the 999 and 1000 ms edges exactly.
qint64 g_now = 0;

} // namespace

// Each test builds its own toolbar, clicks its child widgets and reads the outcome from signal
// spies, the analytics list and the shared singletons. Clock, disk check, dialog answers and
// folder choice are replaced through static or global hooks that outlive a single test, so init()
// puts them back to neutral before each test function and each data row.
class TestBatchDownloadToolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ConfigWrites::install());
        // The lambda reads g_now at call time, so this one installation serves all tests and later
        // changes to g_now take effect at once.
        BatchTitleWd::setClock([] { return g_now; });
    }

    void init()
    {
        // Plenty of room, no question open, a clock far from the last click.
        set_free_space_check([](const QString &) { return true; });
        // This flag and the next setting both suppress the low-disk question, and
        // lowDiskQuestion() turns each of them on in some rows. Left set, they would keep the
        // question from opening in the rows that expect it.
        DiskFullDialog::m_bOpened = false;
        Config::Instance()->setDiskFullNeverShow(false);
        // Answerers installed by tests capture locals by reference. Replacing them with empty
        // functions before the next test keeps a dead capture from being called.
        ModalAnswer::setAnswerer({});
        FolderChooser::setFolderAnswer({});
        // Data rows all restart at this same time and each expects its first click to pass, which
        // works because the guard measures from the last click of the same toolbar, not of an
        // earlier one.
        g_now = 1000000;
    }

    // The hooks are set outside this object, and the last disk check may still refer to locals of
    // a finished test, so both are emptied here.
    void cleanupTestCase()
    {
        BatchTitleWd::setClock({});
        set_free_space_check({});
    }

    // The format column is an index into the format list, 0 for MP3 and 1 for MP4; type is the
    // number sent with the signal, 1 for MP3 and 3 for MP4. The code is the quality text in lower
    // case, except that "Best" goes out as "8640p".
    void qualityMapping_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::newRow("Best") << 1 << "Best" << 3 << "8640p";
        QTest::newRow("1080P") << 1 << "1080P" << 3 << "1080p";
        QTest::newRow("720P") << 1 << "720P" << 3 << "720p";
        QTest::newRow("360P") << 1 << "360P" << 3 << "360p";
        QTest::newRow("320K") << 0 << "320K" << 1 << "320k";
        QTest::newRow("192K") << 0 << "192K" << 1 << "192k";
        QTest::newRow("128K") << 0 << "128K" << 1 << "128k";
    }

    void qualityMapping()
    {
        QFETCH(int, format);
        QFETCH(QString, quality);
        QFETCH(int, type);
        QFETCH(QString, code);
        BatchTitleWd bar;
        QSignalSpy downloads(&bar, &BatchTitleWd::sDownload);
        // Format first: changing it refills the quality list. "1080P", for example, is missing
        // from the MP3 list and could not be selected before the switch.
        formats(bar)->setCurrentIndex(format);
        qualities(bar)->setCurrentText(quality);
        // Confirms that the text was really selected. A combo box that is not editable ignores
        // setCurrentText() for an unlisted text, and the row would then test a different quality.
        QCOMPARE(qualities(bar)->currentText(), quality);
        // The event list keeps growing across tests, so only the part added after this point is
        // compared.
        const QStringList before = analyticsEvents();
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 1);
        QCOMPARE(downloads.at(0).at(0).toInt(), type);
        QCOMPARE(downloads.at(0).at(1).toString(), code);
        // An empty third argument means that no separate folder was chosen and the general save
        // location applies.
        QCOMPARE(downloads.at(0).at(2).toString(), QString());
        QCOMPARE(analyticsEvents().mid(before.size()), QStringList{"dl_batch_download"});
    }

    void formatLists()
    {
        BatchTitleWd bar;
        QCOMPARE(items(formats(bar)), (QStringList{"MP3", "MP4"}));
        QCOMPARE(items(qualities(bar)), (QStringList{"320K", "192K", "128K"}));
        QCOMPARE(bar.getCheckedFormat(), QStringLiteral("mp3"));
        QSignalSpy repeat(&bar, &BatchTitleWd::sUpdateRepeatDownState);
        formats(bar)->setCurrentIndex(1);
        QCOMPARE(items(qualities(bar)), (QStringList{"Best", "1080P", "720P", "360P"}));
        QCOMPARE(qualities(bar)->currentText(), QStringLiteral("Best"));
        QCOMPARE(repeat.count(), 1);
        QCOMPARE(repeat.at(0).at(0).toString(), QStringLiteral("mp4"));
        QCOMPARE(bar.getCheckedFormat(), QStringLiteral("mp4"));
        // Index 2 is "720P" here and would be "128K" in the MP3 list. Ending on "320K" after the
        // switch shows that the refill selects the first entry instead of carrying the old index
        // over.
        qualities(bar)->setCurrentIndex(2);
        formats(bar)->setCurrentIndex(0);
        QCOMPARE(items(qualities(bar)), (QStringList{"320K", "192K", "128K"}));
        QCOMPARE(qualities(bar)->currentText(), QStringLiteral("320K"));
        // Two format changes give two signals; the quality change in between adds none.
        QCOMPARE(repeat.count(), 2);
        QCOMPARE(repeat.at(1).at(0).toString(), QStringLiteral("mp3"));
    }

    // The first two rows differ only in the capital letter, yet just the first starts on MP4: the
    // name is compared case-sensitively, and other names start on MP3.
    void brandStartsOnItsFormat_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("qualities");
        QTest::newRow("Nuvotta") << "Nuvotta" << QStringList{"Best", "1080P", "720P", "360P"};
        QTest::newRow("nuvotta") << "nuvotta" << QStringList{"320K", "192K", "128K"};
        QTest::newRow("this build") << "Songvane" << QStringList{"320K", "192K", "128K"};
    }

    void brandStartsOnItsFormat()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, qualities);
        const QJsonObject saved = jsInfo;
        jsInfo.insert(QStringLiteral("appName"), brand);
        BatchTitleWd bar;
        // The toolbar picks its starting format while it is constructed, so the global can be
        // restored right away. Doing it before the checks matters, because a failing QCOMPARE
        // leaves the function at once and would leave the changed name for later tests.
        jsInfo = saved;
        QCOMPARE(formats(bar)->currentIndex(), qualities.first() == QLatin1String("Best") ? 1 : 0);
        // The leading :: reaches the helper function, which the fetched variable of the same name
        // hides.
        QCOMPARE(items(::qualities(bar)), qualities);
    }

    // Only the exact text "mp3" selects MP3. Upper case, a trailing blank and an empty value all
    // end on MP4.
    void storedDownloadFormat_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("format");
        QTest::newRow("mp3") << "mp3" << "mp3";
        QTest::newRow("MP3") << "MP3" << "mp4";
        QTest::newRow("mp4") << "mp4" << "mp4";
        QTest::newRow("empty") << "" << "mp4";
        QTest::newRow("mp3 with blank") << "mp3 " << "mp4";
    }

    void storedDownloadFormat()
    {
        QFETCH(QString, stored);
        QFETCH(QString, format);
        BatchTitleWd bar;
        // Starts on the opposite of the expected format, so the test cannot pass unless
        // setDownloadFormat() really switches. For a stored "mp3" the bar begins on index 1, MP4.
        formats(bar)->setCurrentIndex(format == QLatin1String("mp3") ? 1 : 0);
        Config::Instance()->setSettingDownloadFormat(stored);
        bar.setDownloadFormat();
        QCOMPARE(bar.getCheckedFormat(), format);
    }

    // A click passes once 1000 ms have gone by since the last one that counted. An ignored click
    // does not restart the wait: clicks at 0, 999 and 1000 ms give two downloads, although the
    // third comes 1 ms after the second.
    void clickGuard()
    {
        BatchTitleWd bar;
        QSignalSpy downloads(&bar, &BatchTitleWd::sDownload);
        downloadButton(bar)->click();
        g_now += 999;
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 1);
        g_now += 1;  // 1000 ms after the first
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 2);

        // A quality outside the table sends nothing but counts as a click.
        g_now += 5000;
        // Emptying the list leaves no current text, so the lookup finds no code for it.
        qualities(bar)->clear();
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 2);
        // The first item added to an empty combo box becomes current, so the quality is valid
        // again. The next click is still refused at 999 ms, which proves that the click without a
        // result started a new wait.
        qualities(bar)->addItem(QStringLiteral("128K"));
        g_now += 999;
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 2);
        g_now += 1;
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 3);
        QCOMPARE(downloads.last().at(1).toString(), QStringLiteral("128k"));
        qualities(bar)->clear();
        qualities(bar)->addItem(QStringLiteral("320k"));  // the table is case-sensitive
        // A full second has passed, so the guard lets this click through and the missing signal
        // can only come from the lower-case "k".
        g_now += 1000;
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 3);
    }

    // Only OK stops the download, and it opens the settings page instead. "No" and closing the
    // dialog both let the download go on, as do the two rows where the question is suppressed. The
    // answer is empty where no dialog should appear.
    void lowDiskQuestion_data()
    {
        QTest::addColumn<bool>("enoughSpace");
        QTest::addColumn<bool>("oneOpen");
        QTest::addColumn<bool>("neverShow");
        QTest::addColumn<QString>("answer");  // button pressed in the question
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("enough space") << true << false << false << "" << false << false << true;
        QTest::newRow("low, OK") << false << false << false << "okBtn" << true << true << false;
        QTest::newRow("low, No") << false << false << false << "noBtn" << true << false << true;
        QTest::newRow("low, closed") << false << false << false << "close" << true << false << true;
        QTest::newRow("low, one open") << false << true << false << "" << false << false << true;
        QTest::newRow("low, never show") << false << false << true << "" << false << false << true;
    }

    void lowDiskQuestion()
    {
        QFETCH(bool, enoughSpace);
        QFETCH(bool, oneOpen);
        QFETCH(bool, neverShow);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, settings);
        QFETCH(bool, downloaded);
        QStringList checkedFolders;
        // Records each query as well as answering it. The final comparison expects exactly one
        // entry per click, even in rows where a low result leads to no question.
        set_free_space_check([&](const QString &folder) {
            checkedFolders << folder;
            return enoughSpace;
        });
        DiskFullDialog::m_bOpened = oneOpen;
        Config::Instance()->setDiskFullNeverShow(neverShow);
        QStringList questions;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            questions << QString::fromLatin1(dialog->metaObject()->className());
            // "close" skips the button search and rejects directly. A button press that reports
            // failure also ends in reject(), so the modal dialog does not stay open and block the
            // test.
            if (answer == QLatin1String("close") || !ModalAnswer::pressButton(dialog, answer))
                dialog->reject();
        });
        BatchTitleWd bar;
        QSignalSpy downloads(&bar, &BatchTitleWd::sDownload);
        QSignalSpy settingsOpened(Pages::Instance(), &Pages::sShowSettingPage);
        downloadButton(bar)->click();
        DiskFullDialog::m_bOpened = false;
        QCOMPARE(questions, asked ? QStringList{"DiskFullDialog"} : QStringList());
        QCOMPARE(settingsOpened.count(), settings ? 1 : 0);
        QCOMPARE(downloads.count(), downloaded ? 1 : 0);
        // Without a folder of its own the save location is examined.
        QCOMPARE(checkedFolders, QStringList{StoragePath::Instance()->path(false)});
    }

    // Choosing a folder changes the save location shared by the application, so a second toolbar
    // that is not clicked must show the new path too.
    void changeOfFolder()
    {
        QTemporaryDir chosen;
        QString offeredStart;
        QString offeredCaption;
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &caption, const QString &dir) {
            offeredCaption = caption;
            offeredStart = dir;
            return chosen.path();
        });
        // Taken before the click because it serves twice: as the start folder the chooser should
        // offer and as the location to restore at the end.
        const QString before = StoragePath::Instance()->path(false);
        BatchTitleWd bar;
        BatchTitleWd other;
        QSignalSpy downloads(&bar, &BatchTitleWd::sDownload);
        QStringList checkedFolders;
        set_free_space_check([&](const QString &folder) {
            checkedFolders << folder;
            return true;
        });
        const QStringList events = analyticsEvents();
        bar.findChild<QPushButton *>(QStringLiteral("batch_title_path_btn"))->click();
        QCOMPARE(offeredCaption, QStringLiteral("Change saved Folder"));
        QCOMPARE(offeredStart, before);
        QCOMPARE(analyticsEvents().mid(events.size()), QStringList{"set_chage_location_Search"});
        // The chooser returns the path without a closing slash, while the stored location and the
        // labels carry one.
        const QString folder = chosen.path() + QLatin1Char('/');
        QCOMPARE(StoragePath::Instance()->path(false), folder);
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("batch_title_path_label"))->text(), folder);
        QCOMPARE(other.findChild<QLabel *>(QStringLiteral("batch_title_path_label"))->text(), folder);
        // The new save location is where downloads go anyway.
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 1);
        QCOMPARE(downloads.at(0).at(2).toString(), QString());
        QCOMPARE(checkedFolders, QStringList{folder});
        // The save location lives in a singleton, and the temporary folder is deleted when this
        // function ends. Without the reset, later tests would start from a folder that no longer
        // exists.
        StoragePath::Instance()->useLocationAndGetId(before);
    }

    // When the chosen folder cannot become the save location, the toolbar keeps it for itself: the
    // download signal carries it as third argument and the disk check examines it in place of the
    // save location.
    void folderThatCannotBeMade()
    {
        QTemporaryDir home;
        QFile blocker(home.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent of this path is a regular file, so creating the folder fails whatever the
        // user's permissions are.
        const QString impossible = blocker.fileName() + QStringLiteral("/music");
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return impossible; });
        const QString before = StoragePath::Instance()->path(false);
        BatchTitleWd bar;
        QSignalSpy downloads(&bar, &BatchTitleWd::sDownload);
        QStringList checkedFolders;
        set_free_space_check([&](const QString &folder) {
            checkedFolders << folder;
            return true;
        });
        bar.findChild<QPushButton *>(QStringLiteral("batch_title_path_btn"))->click();
        QVERIFY(StoragePath::Instance()->path(false) != impossible + QLatin1Char('/'));
        downloadButton(bar)->click();
        QCOMPARE(downloads.count(), 1);
        QCOMPARE(downloads.at(0).at(2).toString(), impossible + QLatin1Char('/'));
        QCOMPARE(checkedFolders, QStringList{impossible + QLatin1Char('/')});
        StoragePath::Instance()->useLocationAndGetId(before);
    }

    // An empty string stands for a cancelled chooser. Label and save location stay as they were,
    // and the analytics event that a real change sends is left out.
    void cancelledFolderDialog()
    {
        FolderChooser::setFolderAnswer([](QWidget *, const QString &, const QString &) { return QString(); });
        const QString before = StoragePath::Instance()->path(false);
        BatchTitleWd bar;
        QLabel *path = bar.findChild<QLabel *>(QStringLiteral("batch_title_path_label"));
        const QString shown = path->text();
        const QStringList events = analyticsEvents();
        bar.findChild<QPushButton *>(QStringLiteral("batch_title_path_btn"))->click();
        QCOMPARE(path->text(), shown);
        QCOMPARE(StoragePath::Instance()->path(false), before);
        QCOMPARE(analyticsEvents().size(), events.size());
    }

    void skipDownloadedInStep()
    {
        // Set before the toolbars exist, because both must come up with the box already ticked.
        Config::Instance()->setSkipDownloaded(true);
        BatchTitleWd first;
        BatchTitleWd second;
        auto *firstBox = first.findChild<QCheckBox *>(QStringLiteral("skipDownCheckbox"));
        auto *secondBox = second.findChild<QCheckBox *>(QStringLiteral("skipDownCheckbox"));
        QVERIFY(firstBox->isChecked());
        QVERIFY(secondBox->isChecked());
        // Counted after the setup above, so that its own write does not enter the comparison.
        const int writes = ConfigWrites::count(QStringLiteral("skip_downloaded_new"));
        firstBox->click();
        QVERIFY(!firstBox->isChecked());
        QVERIFY(!secondBox->isChecked());
        QVERIFY(!Config::Instance()->getSkipDownloaded());
        // Exactly one more write: the second box follows the first without saving the setting
        // again. The click on the second box then checks the opposite direction.
        QCOMPARE(ConfigWrites::count(QStringLiteral("skip_downloaded_new")), writes + 1);
        secondBox->click();
        QVERIFY(firstBox->isChecked());
        QVERIFY(Config::Instance()->getSkipDownloaded());
        QCOMPARE(ConfigWrites::count(QStringLiteral("skip_downloaded_new")), writes + 2);
    }

    // The bar is not shown on screen here, so isVisible() would be false for all its children.
    // isHidden() reports whether a child itself was hidden, which is what tells the two layouts
    // apart.
    void fullAndThinBars()
    {
        BatchTitleWd bar;
        QWidget *formatRow = bar.findChild<QWidget *>(QStringLiteral("widget_2"));
        auto *secondClose = bar.findChild<Button *>(QStringLiteral("batch_title_close_btn_2"));
        auto *skip = bar.findChild<QCheckBox *>(QStringLiteral("skipDownCheckbox"));
        QCOMPARE(bar.height(), 141);
        QVERIFY(!formatRow->isHidden());
        QVERIFY(secondClose->isHidden());

        bar.showThinState(true);
        bar.setBatchStyle(BatchTitleWd::THIN_STYLE);
        QCOMPARE(bar.height(), 113);
        QVERIFY(formatRow->isHidden());
        QVERIFY(skip->isHidden());
        QVERIFY(!secondClose->isHidden());

        bar.showThinState(false);
        bar.setBatchStyle(BatchTitleWd::FULL_STYLE);
        QCOMPARE(bar.height(), 141);
        QVERIFY(!formatRow->isHidden());
        QVERIFY(!skip->isHidden());
        QVERIFY(secondClose->isHidden());

        // Either close enables "Download" again.
        QSignalSpy closed(&bar, &BatchTitleWd::sClose);
        // Disabled again before each of the two close clicks, so that the enabled state afterwards
        // can only come from that click.
        bar.setAllDownBtnEnable(false);
        QVERIFY(!downloadButton(bar)->isEnabled());
        bar.showThinState(true);
        secondClose->click();
        QCOMPARE(closed.count(), 1);
        QVERIFY(downloadButton(bar)->isEnabled());
        bar.setAllDownBtnEnable(false);
        bar.findChild<Button *>(QStringLiteral("batch_title_close_btn"))->click();
        QCOMPARE(closed.count(), 2);
        QVERIFY(downloadButton(bar)->isEnabled());
    }

    void languageChange()
    {
        BatchTitleWd bar;
        auto *close = bar.findChild<Button *>(QStringLiteral("batch_title_close_btn"));
        QCOMPARE(close->width(), 98);
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        // Lets events queued by the language change run before texts and widths are read.
        QCoreApplication::processEvents();
        auto *label = bar.findChild<QLabel *>(QStringLiteral("batch_title_close_label"));
        // Computed from the label's own text and font, so the test depends neither on the wording
        // of the translation nor on the fonts installed. Equal minimum and maximum mean that the
        // button's width is fixed at this value.
        const int expected = format_text_width(label->text(), label->font()) + 60;
        QCOMPARE(close->minimumWidth(), expected);
        QCOMPARE(close->maximumWidth(), expected);
        // Returns the shared translator to English for whatever runs next, and checks that the
        // width is worked out afresh from the new text instead of staying at the German value.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(label->text(), QStringLiteral("Close"));
        QCOMPARE(close->maximumWidth(), format_text_width(QStringLiteral("Close"), label->font()) + 60);
    }
};

SONGVANE_TEST_MAIN(TestBatchDownloadToolbar)
#include "tst_batchdownloadtoolbar.moc"
