// The settings dialog's Download page against the real configuration store
// (a SQLite file in the test's home), the real storage paths and the fake
// download library: what each control stores, the two loads, the folder
// choice (answered through the folder chooser's seam) and the stored forms
// the page reads.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "data/LanguageCode.h"
#include "engine/Quarrioutil.h"
#include "settings/DownloadSetting.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/FolderChooser.h"
#include "widgets/StdIconDropdown.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const char *const kFormatKey = "settings_download_format";
const char *const kQualityKey = "settings_download_quality";

// A key that init() has cleared compares equal to QString(), since Qt treats null and empty
// strings as equal; the tests use that to say "nothing stored".
QString stored(const char *key)
{
    return Config::Instance()->getConfigValue(QLatin1String(key));
}

void store(const char *key, const QString &value)
{
    Config::Instance()->setConfigKeyValue(QLatin1String(key), value);
}

// Counts over the whole log, which is not emptied between tests, so callers take the number before
// an action and compare the difference.
int presetEvents()
{
    return analyticsEvents().count(QStringLiteral("set_dl_preset"));
}

} // namespace

// The tests share process-wide objects: configuration, storage paths, analytics log and fake
// library. init() therefore sets the keys, the folder and the recorded calls back before each
// test, and cleanup() destroys the page after it. A test that uses a further key has to add it to
// the list in init().
class TestDownloadSetting : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Lives from initTestCase() to cleanupTestCase(), so every page in between finds the library
    // object in place.
    std::unique_ptr<Quarrioutil> m_library;
    // Short, so that the folders chosen here are shown whole.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/ds-XXXXXX")};
    // The page under test; child(), reload() and shownFolder() all look into this one.
    std::unique_ptr<DownloadSetting> m_page;

    // The calls the folder chooser got, and what it answers next.
    struct ChooserCall
    {
        QWidget *parent;
        QString caption;
        QString dir;
    };
    QList<ChooserCall> m_chooserCalls;
    // Has to be set before the Change button is clicked; empty stands for a cancelled chooser.
    QString m_answer;

    // A page as the settings dialog shows it; with `reloaded` the delayed
    // second load has run.
    DownloadSetting *makePage(bool reloaded = true)
    {
        // The new page is built before the assignment destroys the old one. Pointers obtained from
        // child() belong to the old page and must be fetched again after this call.
        m_page = std::make_unique<DownloadSetting>();
        m_page->resize(488, 450);
        m_page->show();
        // Without the reload the page stays in the state after its first load, as long as the test
        // does not run the event loop for the 300 ms of the timer.
        if (reloaded)
            reload();
        return m_page.get();
    }

    // Runs the page's second load now instead of waiting for it. The timer is found by its name,
    // its real interval is checked, and then it is restarted with 0 ms. The page deletes the timer
    // once it has fired, so the QPointer turning null is the sign that the load is over.
    void reload()
    {
        QPointer<QTimer> timer = m_page->findChild<QTimer *>(QLatin1String(DownloadSetting::kReloadTimerName));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 300);
        QVERIFY(timer->isSingleShot());
        timer->start(0);
        QTRY_VERIFY(timer.isNull());
    }

    // For children that must exist. Where a missing child is a valid result, as with the repaint
    // timer, the tests call findChild() themselves.
    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }

    QString shownFolder() const { return child<QLineEdit>("downloadEdit")->text(); }

    // Chooses `folder` with the Change button (an empty text cancels).
    void choose(const QString &folder)
    {
        m_answer = folder;
        // click() runs the handler before it returns, and the chooser is answered by the function
        // set in initTestCase(), so the choice is complete on the next line without an event loop.
        child<QPushButton>("changeBtn")->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        // With no delay, the short wait in cleanup() is enough to let pending announcements out
        // before the next test.
        StoragePath::Instance()->setAnnounceDelay(0);
        Database::Instance();
        fake.reset();
        // The fake functions go in before the object that works with them is made;
        // cleanupTestCase() undoes this in reverse order.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_library = std::make_unique<Quarrioutil>();
        // Records each call and answers with m_answer, so no dialog opens. The function captures
        // this object and is therefore taken out again in cleanupTestCase().
        FolderChooser::setFolderAnswer([this](QWidget *parent, const QString &caption, const QString &dir) {
            m_chooserCalls << ChooserCall{parent, caption, dir};
            return m_answer;
        });
    }

    void cleanupTestCase()
    {
        // The page goes first, while the library object still exists, and that object goes before
        // its function table is withdrawn.
        m_page.reset();
        FolderChooser::setFolderAnswer({});
        fake.reset();
        m_library.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Empty text stands for "never stored" with these keys, so each test starts from the
        // defaults: both lyrics switches and the skip box ticked, for instance.
        for (const char *key : {kFormatKey, kQualityKey, "save_lyrics_local", "save_lyrics_tag",
                                "settings_max_download_tasks", "settings_subtitle_language",
                                "settings_is_hide_download_subtitles", "skip_downloaded_new",
                                "filter_duplicate_file"})
            store(key, QString());
        const QString folder = m_dir.path() + QStringLiteral("/start");
        QVERIFY(QDir().mkpath(folder));
        StoragePath::Instance()->useLocationAndGetId(folder);
        // Comes after the settings and the folder are reset, so that the call counts in a test
        // begin at 0 whatever the reset has caused.
        fake.clearCalls();
        m_chooserCalls.clear();
        m_answer.clear();
    }

    void cleanup()
    {
        m_page.reset();
        // Announcements still pending reach nobody but this test.
        QTest::qWait(10);
    }

    // --- what the user sees -------------------------------------------------------

    void showsTheLyricsVariant()
    {
        makePage();
        auto *stack = child<QStackedWidget>("stackedWidget");
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_songvane"));
        // Both variants stay in the stack and only one is current. That is why child() also finds
        // the controls of the hidden page, which the tests further down operate.
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page_common"));
        auto *formats = child<StdIconDropdown>("lycFormat");
        QCOMPARE(formats->count(), 3);
        QCOMPARE(formats->itemText(2), QStringLiteral("Srt"));
        QCOMPARE(child<QCheckBox>("saveLrcLocalBox")->text(), QStringLiteral("Save lyrics as local files"));
        QCOMPARE(child<QCheckBox>("saveLrcTagBox")->text(), QStringLiteral("Save Lyrics to ID3 Tags (USLT formats)"));
        QVERIFY(child<QLineEdit>("downloadEdit")->isReadOnly());

        // The hidden variant is loaded: its presets, qualities, languages
        // and tasks are there.
        auto *presets = child<StdIconDropdown>("settingFormat");
        QCOMPARE(presets->count(), 2);
        QCOMPARE(presets->itemText(0), QStringLiteral("MP4"));
        QCOMPARE(presets->itemText(1), QStringLiteral("MP3"));
        auto *qualities = child<StdIconDropdown>("settingQuality");
        QCOMPARE(qualities->count(), 9);
        QCOMPARE(qualities->itemText(0), QStringLiteral("Best Quality"));
        QCOMPARE(qualities->itemText(8), QStringLiteral("240p"));
        QCOMPARE(child<StdIconDropdown>("settingSubtitlesLang")->count(), kLanguageCodeRows);
        // Row n stands for n + 1 tasks, so index 5 reads "6 Tasks"; the stored forms tested below
        // follow the same rule.
        QCOMPARE(child<StdIconDropdown>("settingMaxDownloadTasks")->itemText(5), QStringLiteral("6 Tasks"));
        QVERIFY(child<QCheckBox>("RepeatDownbox")->isHidden());
        QVERIFY(child<QCheckBox>("start_box")->isHidden());
    }

    // The open list of lyric formats holds its three rows and no room for a
    // fourth.
    void lyricFormatListFitsItsRows()
    {
        makePage();
        auto *formats = child<StdIconDropdown>("lycFormat");
        formats->showPopup();
        // The popup is a window of its own around the view, and its height, not that of the view,
        // shows spare room.
        QWidget *list = formats->view()->window();
        QTRY_VERIFY(list->isVisible());
        const int rows = formats->view()->sizeHintForRow(0) * formats->count();
        // Half a row is left for frame and margins. With rows of 20 px, three rows make 60: a list
        // of 66 px passes, while one with room for a fourth row, 80 px, fails.
        QVERIFY2(list->height() < rows + formats->view()->sizeHintForRow(0) / 2,
                 qPrintable(QStringLiteral("list %1 px for rows of %2 px").arg(list->height()).arg(rows)));
        formats->hidePopup();
    }

    // --- lyric format ---------------------------------------------------------------

    void lyricFormatIsStoredAtOnce()
    {
        makePage();
        QSignalSpy written(Config::Instance(), &Config::sSettingDownloadFormatChanged);
        child<StdIconDropdown>("lycFormat")->setCurrentIndex(2);
        QCOMPARE(stored(kFormatKey), QStringLiteral("Srt"));
        QCOMPARE(written.size(), 1);
        // The choice was written when it was made, so save() has nothing left to do and must not
        // announce the format a second time.
        m_page->save();
        QCOMPARE(written.size(), 1);
        QVERIFY(!m_page->isNeedSave());

        child<StdIconDropdown>("lycFormat")->setCurrentIndex(0);
        QCOMPARE(stored(kFormatKey), QStringLiteral("Lrc"));
        QCOMPARE(written.size(), 2);
    }

    // The lyric format shares its key with the hidden page's preset: the
    // loads never write a preset's format over it, and a download client's
    // format shows no lyric item of its own.
    void storedFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        // What the quality key holds after the second load. A format that is no preset of the
        // hidden page leads to "8640" being stored; with "mp4" or "mp3" the key stays empty.
        QTest::addColumn<QString>("quality");
        QTest::newRow("empty") << "" << "Lrc" << "8640";
        QTest::newRow("Txt") << "Txt" << "Txt" << "8640";
        QTest::newRow("Srt") << "Srt" << "Srt" << "8640";
        QTest::newRow("mp4") << "mp4" << "Lrc" << "";
        QTest::newRow("mp3") << "mp3" << "Lrc" << "";
    }

    void storedFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, quality);
        store(kFormatKey, format);
        // Made after the test's own write, so that the spy counts only what the page writes.
        QSignalSpy written(Config::Instance(), &Config::sSettingDownloadFormatChanged);
        // Stops after the first load, because the shown item has to be right before the second
        // load as well as after it.
        makePage(false);
        QCOMPARE(child<StdIconDropdown>("lycFormat")->currentText(), shown);
        reload();
        QCOMPARE(child<StdIconDropdown>("lycFormat")->currentText(), shown);
        QCOMPARE(stored(kFormatKey), format);
        QCOMPARE(written.size(), 0);
        QCOMPARE(stored(kQualityKey), quality);
        m_page->save();
        QCOMPARE(written.size(), 0);
    }

    // --- the two loads ------------------------------------------------------------------

    void firstOpeningStoresTheBestQuality_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::newRow("none stored") << "";
        // Text that is no number is handled like a missing value and replaced by the second load.
        QTest::newRow("not a number") << "abc";
    }

    void firstOpeningStoresTheBestQuality()
    {
        QFETCH(QString, quality);
        store(kQualityKey, quality);
        const int eventsBefore = presetEvents();
        makePage(false);
        // The first load connects no handler: nothing is written.
        QCOMPARE(stored(kQualityKey), quality);
        QCOMPARE(presetEvents(), eventsBefore);
        reload();
        QCOMPARE(stored(kQualityKey), QStringLiteral("8640"));
        // The second load sends exactly one event along with the stored quality; the save() below
        // must not add another.
        QCOMPARE(presetEvents(), eventsBefore + 1);
        QVERIFY(!m_page->isNeedSave());
        m_page->save();
        QCOMPARE(presetEvents(), eventsBefore + 1);
    }

    void pageGoneBeforeTheSecondLoad()
    {
        const int eventsBefore = presetEvents();
        makePage(false);
        // The timer is watched through a QPointer, which turns null when the page takes its timer
        // along; a plain pointer would dangle.
        QPointer<QTimer> timer = m_page->findChild<QTimer *>(QLatin1String(DownloadSetting::kReloadTimerName));
        QVERIFY(timer);
        // Saving between the two loads must not write the hidden page's values either; both keys
        // are still empty at the end.
        m_page->save();
        m_page.reset();
        QVERIFY(timer.isNull());
        // Longer than the timer's 300 ms, so a load that had outlived its page would have written
        // its quality by now.
        QTest::qWait(400);
        QCOMPARE(stored(kQualityKey), QString());
        QCOMPARE(stored(kFormatKey), QString());
        QCOMPARE(presetEvents(), eventsBefore);
    }

    // --- lyrics switches ---------------------------------------------------------------

    void lyricsSwitches()
    {
        makePage();
        auto *local = child<QCheckBox>("saveLrcLocalBox");
        auto *tag = child<QCheckBox>("saveLrcTagBox");
        // The store holds the exception: "no" means off and empty text means on. With both keys
        // cleared by init() the boxes therefore start ticked, and ticking one again stores empty
        // text, not "yes".
        QVERIFY(local->isChecked());
        QVERIFY(tag->isChecked());

        local->click();
        QCOMPARE(stored("save_lyrics_local"), QStringLiteral("no"));
        // Each switch writes its own key only, so the other one is still untouched here.
        QCOMPARE(stored("save_lyrics_tag"), QString());
        tag->click();
        QCOMPARE(stored("save_lyrics_tag"), QStringLiteral("no"));
        QCOMPARE(stored("save_lyrics_local"), QStringLiteral("no"));
        QVERIFY(!Config::Instance()->getSaveLyricsAsLocal());
        QVERIFY(!Config::Instance()->getSaveLyricsAsTag());

        // Both off is kept, and shown by the next page.
        makePage();
        // Both pointers still refer to the page that makePage() has just destroyed, so they are
        // looked up again.
        local = child<QCheckBox>("saveLrcLocalBox");
        tag = child<QCheckBox>("saveLrcTagBox");
        QVERIFY(!local->isChecked());
        QVERIFY(!tag->isChecked());
        local->click();
        QCOMPARE(stored("save_lyrics_local"), QString());
        QVERIFY(Config::Instance()->getSaveLyricsAsLocal());
        tag->click();
        QCOMPARE(stored("save_lyrics_tag"), QString());
        QVERIFY(Config::Instance()->getSaveLyricsAsTag());
    }

    // --- output folder ----------------------------------------------------------------

    void cancellingTheChooserChangesNothing()
    {
        makePage();
        const QString before = StoragePath::Instance()->locationDirV2();
        QCOMPARE(shownFolder(), before);
        QSignalSpy changed(StoragePath::Instance(), &StoragePath::sGlobalLocationChange);
        choose(QString());
        QCOMPARE(m_chooserCalls.size(), 1);
        QCOMPARE(m_chooserCalls.first().parent, m_page.get());
        QCOMPARE(m_chooserCalls.first().caption, QStringLiteral("Select Save Location"));
        // The chooser opens in the folder in effect.
        QCOMPARE(m_chooserCalls.first().dir, before);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(shownFolder(), before);
        // Cancelling does not even schedule a repaint, so no timer of that name may exist.
        QVERIFY(!m_page->findChild<QTimer *>(QLatin1String(DownloadSetting::kRepaintTimerName)));
    }

    void choosingFolders()
    {
        makePage();
        StoragePath *storage = StoragePath::Instance();
        const QString first = storage->locationDirV2();
        QSignalSpy changed(storage, &StoragePath::sGlobalLocationChange);

        // The folder shown: nothing to store.
        choose(first);
        QCOMPARE(changed.size(), 0);

        const QString other = m_dir.path() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        choose(other);
        QCOMPARE(changed.size(), 1);
        // The announcement carries the folder with a slash at its end, while locationDirV2()
        // returns it without: ".../other/" here against ".../other" on the next line.
        QCOMPARE(changed.last().value(0).toString(), other + QLatin1Char('/'));
        QCOMPARE(storage->locationDirV2(), other);
        QCOMPARE(shownFolder(), other);
        QCOMPARE(m_chooserCalls.last().dir, first);

        // Going back to a folder used earlier counts as a change too, because the choice is
        // compared with the folder in effect and not with those known already. The chooser's start
        // folder has moved on to the other one.
        choose(first);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().value(0).toString(), first + QLatin1Char('/'));
        QCOMPARE(storage->locationDirV2(), first);
        QCOMPARE(shownFolder(), first);
        QCOMPARE(m_chooserCalls.last().dir, other);

        // The repaint a moment later belongs to the page.
        QPointer<QTimer> repaint = m_page->findChild<QTimer *>(QLatin1String(DownloadSetting::kRepaintTimerName));
        QVERIFY(repaint);
        QCOMPARE(repaint->interval(), 300);
        m_page.reset();
        QVERIFY(repaint.isNull());
    }

    // Folder names are used exactly as chosen.
    void unusualFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mustNotExist");
        // On Linux a backslash is an ordinary character, so this is one folder. Were it turned
        // into a separator, a folder "a" would appear next to it, which is what the second column
        // rules out.
        QTest::newRow("backslash") << "a\\b" << "a";
        QTest::newRow("trailing slash") << "trailing/" << "";
        // An apostrophe ends a text in SQL and a hash starts the fragment of a URL, so a path
        // pasted unescaped into either would break or be cut short.
        QTest::newRow("apostrophe") << "Rock 'n' Roll" << "";
        QTest::newRow("hash") << "C# Minor" << "";
        QTest::newRow("non-ASCII") << QStringLiteral("Müsik 音乐") << "";
    }

    void unusualFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, mustNotExist);
        makePage();
        const QString base = m_dir.path() + QStringLiteral("/names");
        const QString chosen = base + QLatin1Char('/') + name;
        QVERIFY(QDir().mkpath(chosen));
        QSignalSpy changed(StoragePath::Instance(), &StoragePath::sGlobalLocationChange);
        choose(chosen);
        QCOMPARE(changed.size(), 1);
        // Right after the choice the edit shows the text as chosen, including a slash at its end.
        QCOMPARE(shownFolder(), chosen);
        // The stored form has no slash at the end: ".../names/trailing/" becomes
        // ".../names/trailing". The names without one are compared unchanged.
        QString folder = chosen;
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        QCOMPARE(StoragePath::Instance()->locationDirV2(), folder);
        if (!mustNotExist.isEmpty())
            QVERIFY(!QFileInfo::exists(base + QLatin1Char('/') + mustNotExist));
        // The next page shows it as well.
        makePage();
        // A new page reads the stored form, so for the "trailing slash" row the text now differs
        // from the one shown directly after the choice.
        QCOMPARE(shownFolder(), folder);
    }

    void longFolderIsElidedInTheMiddle()
    {
        makePage();
        // Two parts of 60 characters each make the path too wide for the edit, while its beginning
        // and its end stay recognisable.
        const QString folder = m_dir.path() + QStringLiteral("/") + QString(60, QLatin1Char('x'))
            + QStringLiteral("/") + QString(60, QLatin1Char('y')) + QStringLiteral("/the end");
        QVERIFY(QDir().mkpath(folder));
        choose(folder);
        // Eliding concerns the display only; the storage keeps the full path.
        QCOMPARE(StoragePath::Instance()->locationDirV2(), folder);
        auto *edit = child<QLineEdit>("downloadEdit");
        const QString shown = edit->text();
        // U+2026 is the single ellipsis character. Together with the checks of the first four
        // characters and the last part, it proves that the cut lies in the middle.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith(m_dir.path().left(4)));
        QVERIFY(shown.endsWith(QStringLiteral("the end")));
        // Measured with the edit's own font, since the width in pixels depends on it.
        const int width = QFontMetrics(edit->font()).horizontalAdvance(shown);
        QVERIFY2(width <= DownloadSetting::kFolderElideWidth, qPrintable(QString::number(width)));
        // It fits the edit, so the whole elided text is seen.
        QVERIFY2(width < edit->contentsRect().width(), qPrintable(QString::number(width)));
    }

    void deletedFolderShowsTheDefaultSaveFolder()
    {
        const QString gone = m_dir.path() + QStringLiteral("/gone");
        QVERIFY(QDir().mkpath(gone));
        // The folder must exist when it is made current and is removed only afterwards, so the
        // page opens on a stored location that has vanished.
        StoragePath::Instance()->useLocationAndGetId(gone);
        QVERIFY(QDir(gone).removeRecursively());
        makePage();
        // The default path has one character more at its end than locationDirV2() returns, so it
        // is cut off for the comparison.
        const QString fallback = StoragePath::defaultDownloadedPath().chopped(1);
        QCOMPARE(StoragePath::Instance()->locationDirV2(), fallback);
        QVERIFY(QFileInfo(fallback).isDir());
        // Shown whole or, where the edit is too narrow, elided in the middle.
        QVERIFY(shownFolder().startsWith(fallback.left(8)));
        QVERIFY(shownFolder().endsWith(QStringLiteral("/Downloads/Songvane")));
        // The deleted folder must not be created again by falling back or by opening the page.
        QVERIFY(!QFileInfo::exists(gone));
    }

    // --- hidden variant: stored forms -------------------------------------------------

    void maxTasksStoredForms_data()
    {
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<int>("index");
        // Nothing stored, zero, a number beyond the list and text that is no number all show the
        // first row. Only a usable count selects its own: "4" gives index 3.
        QTest::newRow("none") << "" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("7") << "7" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("4") << "4" << 3;
    }

    void maxTasksStoredForms()
    {
        QFETCH(QString, tasks);
        QFETCH(int, index);
        store("settings_max_download_tasks", tasks);
        makePage();
        auto *box = child<StdIconDropdown>("settingMaxDownloadTasks");
        QCOMPARE(box->currentIndex(), index);
        // Loading only reads: even an unusable value stays in the store as it was, and the library
        // is not told about it.
        QCOMPARE(stored("settings_max_download_tasks"), tasks);
        QCOMPARE(fake.count("setDownloadTask"), 0);

        // The loads above end on index 0 or 3, so index 2 is a real change in each row; setting
        // the current index again would emit no signal. The choice stores "3" and passes 3 to the
        // library at once.
        box->setCurrentIndex(2);
        QCOMPARE(stored("settings_max_download_tasks"), QStringLiteral("3"));
        QCOMPARE(fake.count("setDownloadTask"), 1);
        QCOMPARE(fake.calls("setDownloadTask").last().number(0), 3);
        m_page->save();
        QCOMPARE(fake.count("setDownloadTask"), 1);
    }

    void subtitleLanguageStoredForms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the table") << "fr" << "French";
        // An unknown code is shown as "None" but not overwritten, so opening the page does not
        // lose the stored choice.
        QTest::newRow("not in the table") << "xx" << "None";
    }

    void subtitleLanguageStoredForms()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        store("settings_subtitle_language", code);
        makePage();
        QCOMPARE(child<StdIconDropdown>("settingSubtitlesLang")->currentText(), shown);
        QCOMPARE(stored("settings_subtitle_language"), code);
        QVERIFY(!m_page->isNeedSave());
    }

    void skipDownloadedFollowsTheStore()
    {
        makePage();
        auto *box = child<QCheckBox>("skip_box");
        QVERIFY(box->isChecked());
        QSignalSpy announced(Config::Instance(), &Config::sSkipDownloadChange);
        // Changes the setting behind the page's back, so the box has to follow the announcement.
        // If following counted as a user's click, it would write again and a second announcement
        // would be recorded.
        Config::Instance()->setSkipDownloaded(false);
        QVERIFY(!box->isChecked());
        // The page only follows: nothing is written back.
        QCOMPARE(announced.size(), 1);
        QCOMPARE(stored("skip_downloaded_new"), QStringLiteral("noSkip"));

        // A real click does write: back on is stored as empty text and brings the second
        // announcement.
        box->click();
        QCOMPARE(stored("skip_downloaded_new"), QString());
        QCOMPARE(announced.size(), 2);
    }
};

SONGVANE_TEST_MAIN(TestDownloadSetting)
#include "tst_downloadsetting.moc"
