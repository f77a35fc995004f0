// The settings dialog's General page against the real configuration store
// (a SQLite file in the test's home), the real storage paths, the
// application's own autostart entry in the test's XDG folders and the web
// cache folders in its cache folder: what each control stores and sends, the
// folder choice (answered through the folder chooser's seam) and the cache
// line.
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "browser/WebFunctions.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "settings/GeneralSetting.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/FolderChooser.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

QString stored(const QString &key)
{
    return Config::Instance()->getConfigValue(key);
}

bool hasRow(const QString &key)
{
    return Database::Instance()->hasConfig(key);
}

void dropRow(const QString &key)
{
    Database::Instance()->exec(QStringLiteral("DELETE FROM config WHERE param = ?"), {key});
}

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString autostartEntry()
{
    return autostartFolder() + QStringLiteral("/Songvane.desktop");
}

// A file of `size` bytes that takes no room on disk.
bool makeSparseFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace

class TestGeneralSetting : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/gs-XXXXXX")};
    std::unique_ptr<GeneralSetting> m_page;
    QStringList m_scripts;
    QList<QString> m_chooserDirs;
    QString m_answer;

    GeneralSetting *makePage()
    {
        m_page = std::make_unique<GeneralSetting>();
        m_page->resize(488, 456);
        m_page->show();
        return m_page.get();
    }

    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }

    QString shownCacheLine() const { return child<QLabel>("claear_label")->text(); }

    int events(const QString &name) const { return analyticsEvents().count(name); }

    void clearCacheFolders()
    {
        QDir(WebCache::cachePath()).removeRecursively();
        QDir(WebCache::storagePath()).removeRecursively();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        Database::Instance();
        // The sites page is ready, so the adult switch reaches it as a script.
        WebBridge::initWebBridge(nullptr);
        WebBridge::Instance()->registerPage(1, new QObject(this));
        WebFunctions::setSitesPageReady(true);
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this,
                [this](int, const QString &script) { m_scripts << script; });
        FolderChooser::setFolderAnswer([this](QWidget *, const QString &, const QString &dir) {
            m_chooserDirs << dir;
            return m_answer;
        });
    }

    void cleanupTestCase()
    {
        m_page.reset();
        FolderChooser::setFolderAnswer({});
    }

    void init()
    {
        dropRow(QStringLiteral("show_adult"));
        Config::Instance()->setAutoSystemStartup(false);
        QFile::remove(autostartEntry());
        const QString folder = m_dir.path() + QStringLiteral("/start");
        QVERIFY(QDir().mkpath(folder));
        StoragePath::Instance()->useLocationAndGetId(folder);
        clearCacheFolders();
        m_scripts.clear();
        m_chooserDirs.clear();
        m_answer.clear();
    }

    void cleanup()
    {
        m_page.reset();
        QTest::qWait(10);
    }

    // --- the adult switch ----------------------------------------------------------

    // Without a row the page creates "1" (sites shown) and the switch, hidden
    // in this brand, starts unticked; ticking hides adult sites, unticking
    // shows them again without an event.
    void adultSwitch()
    {
        QVERIFY(!hasRow(QStringLiteral("show_adult")));
        makePage();
        QCOMPARE(stored(QStringLiteral("show_adult")), QStringLiteral("1"));
        auto *box = child<QCheckBox>("sdult_box");
        QVERIFY(box->isHidden());
        QVERIFY(!box->isChecked());
        QVERIFY(m_scripts.isEmpty());

        const int before = events(QStringLiteral("set_hide_adult"));
        box->setChecked(true);
        QCOMPARE(stored(QStringLiteral("show_adult")), QStringLiteral("0"));
        QCOMPARE(events(QStringLiteral("set_hide_adult")), before + 1);
        QVERIFY(!m_scripts.isEmpty());
        QCOMPARE(m_scripts.toSet(), QSet<QString>{QStringLiteral("window.hideAdult('true');")});
        m_scripts.clear();

        box->setChecked(false);
        QCOMPARE(stored(QStringLiteral("show_adult")), QStringLiteral("1"));
        QCOMPARE(events(QStringLiteral("set_hide_adult")), before + 1);
        QVERIFY(!m_scripts.isEmpty());
        QCOMPARE(m_scripts.toSet(), QSet<QString>{QStringLiteral("window.hideAdult('false');")});
    }

    // A stored "0" is loaded as it is: ticked, nothing written or sent.
    void adultSwitchLoadsStoredRow()
    {
        Config::Instance()->setSettingAdult(false);
        const QStringList before = analyticsEvents();
        makePage();
        QVERIFY(child<QCheckBox>("sdult_box")->isChecked());
        QCOMPARE(stored(QStringLiteral("show_adult")), QStringLiteral("0"));
        QCOMPARE(analyticsEvents(), before);
        QVERIFY(m_scripts.isEmpty());
    }

    // --- the download location -----------------------------------------------------

    void locationChoice()
    {
        const QString start = StoragePath::Instance()->locationDirV2();
        makePage();
        QVERIFY(!m_page->isNeedSave());
        const QString event = QStringLiteral("set_chage_location_Setting");
        const int before = events(event);

        // Cancelled: nothing changes.
        m_answer.clear();
        child<QPushButton>("settingChangeLocation")->click();
        QCOMPARE(m_chooserDirs, QStringList{start});
        QCOMPARE(StoragePath::Instance()->locationDirV2(), start);
        QCOMPARE(events(event), before);

        // The folder in effect: nothing written, nothing sent.
        m_answer = start;
        child<QPushButton>("settingChangeLocation")->click();
        QCOMPARE(StoragePath::Instance()->locationDirV2(), start);
        QCOMPARE(events(event), before);

        // Another folder is current at once, shown, and repainted later.
        const QString other = m_dir.path() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        m_answer = other;
        child<QPushButton>("settingChangeLocation")->click();
        QCOMPARE(QDir(StoragePath::Instance()->locationDirV2()).absolutePath(), QDir(other).absolutePath());
        QCOMPARE(events(event), before + 1);
        QVERIFY(!m_page->isNeedSave());
        QCOMPARE(child<QLabel>("settingDownloadLocation")->text(), other);
        QCOMPARE(m_chooserDirs.last(), start);
        QPointer<QTimer> repaint = m_page->findChild<QTimer *>(QLatin1String(GeneralSetting::kRepaintTimerName));
        QVERIFY(repaint);
        QCOMPARE(repaint->interval(), 300);

        // The next choice starts in the folder now in effect; the page goes
        // before its repaint is due, which then does nothing.
        m_answer.clear();
        child<QPushButton>("settingChangeLocation")->click();
        QCOMPARE(m_chooserDirs.last(), other);
        m_page.reset();
        QVERIFY(repaint.isNull());
        QTest::qWait(350);
    }

    // A long folder is elided in the middle to what the label shows.
    void longFolderElided()
    {
        QString deep = m_dir.path();
        for (int i = 0; i < 12; ++i)
            deep += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
        QVERIFY(QDir().mkpath(deep));
        StoragePath::Instance()->useLocationAndGetId(deep);
        makePage();
        auto *label = child<QLabel>("settingDownloadLocation");
        QTRY_VERIFY(label->text().contains(QStringLiteral("…")) || label->text().contains(QStringLiteral("...")));
        QVERIFY(format_text_width(label->text(), label->font()) <= label->contentsRect().width());
        QVERIFY(format_text_width(label->text(), label->font()) <= GeneralSetting::kFolderElideWidth);
    }

    // The output folder was deleted behind the application's back: the page
    // still opens and shows a folder.
    void deletedFolder()
    {
        const QString gone = m_dir.path() + QStringLiteral("/gone");
        QVERIFY(QDir().mkpath(gone));
        StoragePath::Instance()->useLocationAndGetId(gone);
        QVERIFY(QDir(gone).removeRecursively());
        makePage();
        QVERIFY(!child<QLabel>("settingDownloadLocation")->text().isEmpty());
        QVERIFY(!m_page->isNeedSave());
    }

    // --- the cache line ------------------------------------------------------------

    void cacheLine_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no cache folder") << qint64(-1) << QStringLiteral("0.00 MB");
        QTest::newRow("1.5 MiB") << qint64(1572864) << QStringLiteral("1.50 MB");
        // Past what 32 bits hold: the true size, never wrapped or capped.
        QTest::newRow("3 GiB") << (qint64(3) << 30) << QStringLiteral("3072.00 MB");
        QTest::newRow("2 GiB") << (qint64(2) << 30) << QStringLiteral("2048.00 MB");
    }

    void cacheLine()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        if (bytes >= 0)
            QVERIFY(makeSparseFile(WebCache::cachePath() + QStringLiteral("/Cache/data_1"), bytes));
        else
            QVERIFY(!QDir(WebCache::cachePath()).exists());
        makePage();
        const QString line = shownCacheLine();
        QVERIFY2(line.contains(shown + QStringLiteral(" of cache,")), qPrintable(line));
        // Underlined while the pointer is away, plain while it is over it.
        QVERIFY(line.contains(QStringLiteral("<u>")));
        QVERIFY(line.contains(QStringLiteral("clear now&gt;")) || line.contains(QStringLiteral("clear now>")));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(child<QLabel>("claear_label"), &enter);
        QVERIFY(!shownCacheLine().contains(QStringLiteral("<u>")));
        QVERIFY(shownCacheLine().contains(shown));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(child<QLabel>("claear_label"), &leave);
        QVERIFY(shownCacheLine().contains(QStringLiteral("<u>")));
    }

    void cacheSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("0.00");
        QTest::newRow("one byte short of 2 GiB") << qint64(2147483647) << QStringLiteral("2048.00");
        QTest::newRow("5 TiB") << (qint64(5) << 40) << QStringLiteral("5242880.00");
    }

    void cacheSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(GeneralSetting::cacheSizeText(bytes), text);
    }

    // --- the Change button ---------------------------------------------------------

    void changeButtonWidth_data()
    {
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<int>("buttonWidth");
        QTest::newRow("70") << 70 << 96;
        QTest::newRow("79") << 79 << 96;
        QTest::newRow("80") << 80 << 110;
        QTest::newRow("100") << 100 << 130;
    }

    void changeButtonWidth()
    {
        QFETCH(int, textWidth);
        QFETCH(int, buttonWidth);
        QCOMPARE(GeneralSetting::changeButtonWidth(textWidth), buttonWidth);
    }

    // The shown button follows its own text and font.
    void changeButtonFitsItsText()
    {
        makePage();
        auto *button = child<QPushButton>("settingChangeLocation");
        QTRY_COMPARE(button->width(),
                     GeneralSetting::changeButtonWidth(format_text_width(button->text(), button->font())));
        button->setText(QStringLiteral("Choose another folder for downloads"));
        m_page->resize(490, 456);
        QTRY_COMPARE(button->width(),
                     GeneralSetting::changeButtonWidth(format_text_width(button->text(), button->font())));
        QVERIFY(button->width() > 96);
    }

    // --- start at log-in -----------------------------------------------------------

    void startAtLogIn()
    {
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QString());
        makePage();
        auto *box = child<QCheckBox>("autoStartup");
        QVERIFY(!box->isChecked());

        box->setChecked(true);
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QStringLiteral("yes"));
        QVERIFY(QFile::exists(autostartEntry()));
        QVERIFY(!m_page->isNeedSave());

        box->setChecked(false);
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QString());
        QVERIFY(!QFile::exists(autostartEntry()));
    }

    // An autostart folder that cannot be made (a file holds its name, which
    // stops the owner of any account, root included): no message, no crash,
    // the choice stored as made.
    void unwritableAutostartFolder()
    {
        QDir(autostartFolder()).removeRecursively();
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        makePage();
        child<QCheckBox>("autoStartup")->setChecked(true);
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QStringLiteral("yes"));
        QVERIFY(!QApplication::activeModalWidget());
        child<QCheckBox>("autoStartup")->setChecked(false);
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QString());
        QVERIFY(QFile::remove(autostartFolder()));
    }

    // A program path with a line break cannot be named by the entry: none
    // is written, and the box and the stored setting stay off.
    void programPathWithALineBreakStaysOff()
    {
        set_login_item_path(QStringLiteral("/opt/a\nExec=/tmp/other\n/Songvane"));
        makePage();
        auto *box = child<QCheckBox>("autoStartup");
        box->setChecked(true);
        set_login_item_path(QString());
        QVERIFY(!QFile::exists(autostartEntry()));
        QVERIFY(!box->isChecked());
        QCOMPARE(stored(QStringLiteral("auto_sys_startup")), QString());
        QVERIFY(!m_page->isNeedSave());
    }
};

SONGVANE_TEST_MAIN(TestGeneralSetting)
#include "tst_generalsetting.moc"
