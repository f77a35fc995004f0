// Saving downloaded lyrics as lyric files: names, formats, the byte-order
// mark, never writing over a file, the notes, the folder opening and the
// settings dialog of the first save.
#include "core/Config.h"
#include "core/StoragePath.h"
#include "lyrics/LyricFileSaving.h"
#include "lyrics/LyricTextFormats.h"
#include "settings/SettingDialog.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using TestSupport::ModalAnswerer;
using TestSupport::UrlCatcher;

namespace {

// The UTF-8 byte-order mark. The tests put it in front of the expected text and compare raw bytes,
// so a save that leaves it out or writes it twice fails.
const QByteArray kBom("\xEF\xBB\xBF");

// The same two lines of lyrics in three shapes. The stamps decide whether SubRip cues can be made:
// this text has them, kPlain has none.
const QString kLrc = QStringLiteral("[ar:Someone]\n[00:01.00]Hello\n[00:03.50]World\n");
const QString kPlain = QStringLiteral("Hello\nWorld\n");
// What converting kLrc must give. The artist tag is dropped, and a cue ends where the next one
// starts: "Hello" runs from 1.0 s to the stamp at 3.5 s. The last line has no successor and gets
// four seconds, 3.5 s to 7.5 s.
const QString kSrt = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n"
                                    "2\n00:00:03,500 --> 00:00:07,500\nWorld\n\n");

// A file that cannot be opened reads as empty. The callers compare with content that is never
// empty, so a missing file still fails the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The content is on disk when this returns, because the QFile closes as it goes out of scope. A
// failed QVERIFY is recorded but leaves only this helper: the calling test runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Files and folders alike, sorted by name. Comparing the whole listing also catches an extra file
// that a save should not have left.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test function, and each data row, runs between init() and cleanup() with an empty storage
// folder of its own. The configuration, the storage path and the "file" link handler belong to the
// whole process, so whatever a test changes there has to be put back by init() before the next one
// starts.
class TestLyricFileSaving : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that each run can get a new folder; deleting it also removes the folder
    // from disk. It is null outside init() and cleanup(), and folder() must not be called then.
    QTemporaryDir *m_folder = nullptr;
    // Takes the folder links that would otherwise reach the desktop. It must exist for as long as
    // the handler is registered.
    UrlCatcher m_catcher;

    QString folder() const { return m_folder->path(); }

    // Sets the folder where saves by bare name land. The setting outlives the test that made it,
    // which is why init() sets it again.
    static void useFolder(const QString &path) { StoragePath::Instance()->useLocationAndGetId(path); }

private slots:
    void initTestCase()
    {
        // From here on, opening a "file" link calls the catcher's openUrl slot, so no file manager
        // window appears and the tests can check which folder was asked for.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        m_folder = new QTemporaryDir;
        QVERIFY(m_folder->isValid());
        useFolder(folder());
        // With the flag set, a save by bare name goes straight to the file. Without it the
        // settings dialog would open in the middle of unrelated tests; firstSaveOpensSettings()
        // clears it on purpose.
        Config::Instance()->setNoInitDownloadLRC(true);
        // Many rows leave another format behind, so the tests that set none depend on this value.
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), QStringLiteral("Lrc"));
        m_catcher.urls.clear();
    }

    void cleanup()
    {
        delete m_folder;
        m_folder = nullptr;
    }

    // The number is one above the highest in use, the bare name counting as zero, and it goes
    // before the suffix. Gaps are not filled: with only "Song(2).lrc" present the answer is
    // "Song(3).lrc", although "Song.lrc" itself is free.
    void nextAvailableFileName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("expected");

        QTest::newRow("taken") << QStringList{"Song.lrc"} << "Song.lrc" << "Song(1).lrc";
        QTest::newRow("after the highest") << QStringList{"Song.lrc", "Song(4).lrc"} << "Song.lrc" << "Song(5).lrc";
        QTest::newRow("gap not filled") << QStringList{"Song(2).lrc"} << "Song.lrc" << "Song(3).lrc";
        QTest::newRow("empty folder") << QStringList() << "Song.lrc" << "Song.lrc";
        // "AAB (Live)(7).lrc" belongs to another song. If the plus sign were read as a pattern and
        // that file counted, the answer would be (8) instead of (3).
        QTest::newRow("pattern characters literal")
            << QStringList{"A+B (Live).lrc", "A+B (Live)(2).lrc", "AAB (Live)(7).lrc"} << "A+B (Live).lrc"
            << "A+B (Live)(3).lrc";
        // Read as a wildcard, "[1]" would stand for the single character 1, and neither of the
        // files present would be found.
        QTest::newRow("wildcard characters literal")
            << QStringList{"A[1].lrc", "A[1](2).lrc"} << "A[1].lrc" << "A[1](3).lrc";
        QTest::newRow("other letter case and suffix not counted")
            << QStringList{"song(9).lrc", "Song(5).txt", "Song(6).LRC"} << "Song.lrc" << "Song.lrc";
        // The "(1)" in the wanted name is part of its base, not a counter to raise, so a new
        // number is added behind it.
        QTest::newRow("numbered name wanted") << QStringList{"Song(1).lrc"} << "Song(1).lrc" << "Song(1)(1).lrc";
        QTest::newRow("no suffix") << QStringList{"Song"} << "Song" << "Song(1)";
    }

    void nextAvailableFileName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, wanted);
        QFETCH(QString, expected);
        for (const QString &name : present)
            writeFile(folder() + '/' + name, "x");
        QCOMPARE(getNextAvailableFileName(folder() + '/' + wanted), folder() + '/' + expected);
    }

    void sanitize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << "AC/DC: Live?" << "AC_DC_ Live_";
        // Nine forbidden characters, each replaced by one underscore, so the name keeps its
        // length.
        QTest::newRow("every forbidden character") << "a\\b*c\"d<e>f|g/h:i?" << "a_b_c_d_e_f_g_h_i_";
        QTest::newRow("blanks and dots stay") << "Mr. Blue Sky (Live) v2.0" << "Mr. Blue Sky (Live) v2.0";
    }

    void sanitize()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeForFileName(name), expected);
    }

    // The file type follows the format setting; the content follows the
    // lyrics, converted only for synchronised lyrics saved as SRT; a file's
    // name tells what it holds.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");

        // Without time stamps there is nothing to make cues from, so the SRT setting falls back to
        // an ".lrc" file with the text unchanged.
        QTest::newRow("srt, plain lyrics") << "Srt" << kPlain << "Song.lrc" << kPlain;
        QTest::newRow("srt, lrc lyrics") << "Srt" << kLrc << "Song.srt" << kSrt;
        QTest::newRow("SRT in capitals") << "SRT" << kLrc << "Song.srt" << kSrt;
        QTest::newRow("srt, subrip lyrics") << "Srt" << kSrt << "Song.srt" << kSrt;
        QTest::newRow("txt, lrc lyrics") << "Txt" << kLrc << "Song.txt" << kLrc;
        // SubRip cues go into a subtitle file only, whatever the setting.
        QTest::newRow("lrc, subrip lyrics") << "Lrc" << kSrt << "Song.srt" << kSrt;
        QTest::newRow("txt, subrip lyrics") << "Txt" << kSrt << "Song.srt" << kSrt;
        QTest::newRow("empty setting") << "" << kLrc << "Song.lrc" << kLrc;
        // The setting's key is shared with the download client's media
        // format: lyrics are never saved as a media file.
        QTest::newRow("media format mp4") << "mp4" << kLrc << "Song.lrc" << kLrc;
        QTest::newRow("media format mp3, plain lyrics") << "mp3" << kPlain << "Song.lrc" << kPlain;
        // The setting has to equal "srt" apart from letter case; merely starting with it is not
        // enough to choose subtitles.
        QTest::newRow("srt-like media name") << "srt.mp4" << kLrc << "Song.lrc" << kLrc;
        QTest::newRow("non-ASCII") << "Lrc" << QString::fromUtf8("[00:01.00]Ça va, 東京\n") << "Song.lrc"
                                   << QString::fromUtf8("[00:01.00]Ça va, 東京\n");
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QString, lyrics);
        QFETCH(QString, file);
        QFETCH(QString, content);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);

        // The timer that opens the folder is a child of this widget. It goes away with the widget
        // at the end of the test, before its two seconds are up, and cannot add a link to a later
        // test.
        QWidget widget;
        // The first flag says that the name is a full path, the second that the success note is
        // modal.
        saveLrcFile(QStringLiteral("Song"), lyrics, &widget, false, false);

        QCOMPARE(entries(folder()), QStringList{file});
        QCOMPARE(readAll(folder() + '/' + file), kBom + content.toUtf8());
    }

    // A full path is used as given, extension included, unless the file
    // would hold SubRip cues under another name: those go to the ".srt"
    // name beside it.
    void fullPath_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");

        QTest::newRow("LRC lyrics, LRC set") << "Lrc" << kLrc << "Track 1.lrc" << "Track 1.lrc" << kLrc;
        QTest::newRow("LRC lyrics into a text name") << "Txt" << kLrc << "Track 1.txt" << "Track 1.txt" << kLrc;
        QTest::newRow("LRC lyrics, SRT set") << "Srt" << kLrc << "Track 1.lrc" << "Track 1.srt" << kSrt;
        QTest::newRow("SubRip lyrics into an LRC name") << "Lrc" << kSrt << "Track 1.lrc" << "Track 1.srt" << kSrt;
        // The suffix is replaced, not added to, whatever its letter case: "Track 1.TXT" becomes
        // "Track 1.srt".
        QTest::newRow("SubRip lyrics into a text name") << "Srt" << kSrt << "Track 1.TXT" << "Track 1.srt"
                                                        << kSrt;
    }

    void fullPath()
    {
        QFETCH(QString, format);
        QFETCH(QString, lyrics);
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFETCH(QString, content);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);
        // A folder apart from the storage folder, so that the last check can show that a full path
        // leaves the storage folder untouched.
        QTemporaryDir other;
        QWidget widget;
        saveLrcFile(other.path() + '/' + target, lyrics, &widget, true, false);
        QCOMPARE(entries(other.path()), QStringList{file});
        QCOMPARE(readAll(other.path() + '/' + file), kBom + content.toUtf8());
        QVERIFY(entries(folder()).isEmpty());
    }

    // A full path ending in ".srt" is a subtitle file whatever the setting:
    // plain lyrics go to the ".lrc" name beside it (numbered when taken),
    // LRC text into it as SubRip cues, SubRip text as it is.
    void fullPathSubtitleName_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");

        QTest::newRow("plain lyrics") << "Srt" << kPlain << "Song.srt" << QStringList() << "Song.lrc" << kPlain;
        // The existing "Song.srt" causes no number here, since only the name really written,
        // "Song.lrc", has to be free.
        QTest::newRow("plain lyrics, the subtitle file there")
            << "Srt" << kPlain << "Song.srt" << QStringList{"Song.srt"} << "Song.lrc" << kPlain;
        QTest::newRow("plain lyrics, the LRC name taken")
            << "Srt" << kPlain << "Song.srt" << QStringList{"Song.srt", "Song.lrc"} << "Song(1).lrc" << kPlain;
        QTest::newRow("suffix in capitals") << "Srt" << kPlain << "Song.SRT" << QStringList() << "Song.lrc"
                                            << kPlain;
        QTest::newRow("plain lyrics, another format set")
            << "Lrc" << kPlain << "Song.srt" << QStringList() << "Song.lrc" << kPlain;
        QTest::newRow("LRC lyrics converted") << "Srt" << kLrc << "Song.srt" << QStringList{"Song.srt"}
                                              << "Song(1).srt" << kSrt;
        QTest::newRow("LRC lyrics converted, another format set")
            << "Txt" << kLrc << "Song.srt" << QStringList() << "Song.srt" << kSrt;
        QTest::newRow("SubRip lyrics as they are") << "Lrc" << kSrt << "Song.srt" << QStringList() << "Song.srt"
                                                   << kSrt;
        // Only the last suffix decides. ".txt" is last here, so the path is used as given.
        QTest::newRow("a name holding .srt elsewhere")
            << "Lrc" << kPlain << "Song.srt.txt" << QStringList() << "Song.srt.txt" << kPlain;
    }

    void fullPathSubtitleName()
    {
        QFETCH(QString, format);
        QFETCH(QString, lyrics);
        QFETCH(QString, target);
        QFETCH(QStringList, present);
        QFETCH(QString, file);
        QFETCH(QString, content);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);
        QTemporaryDir other;
        for (const QString &name : present)
            writeFile(other.path() + '/' + name, "kept");

        QWidget widget;
        saveLrcFile(other.path() + '/' + target, lyrics, &widget, true, false);

        // The new file must come on top of those present. Both lists are sorted the same way
        // because the folder's listing order may differ from that of QStringList::sort().
        QStringList expected = present + QStringList{file};
        QStringList found = entries(other.path());
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
        QCOMPARE(readAll(other.path() + '/' + file), kBom + content.toUtf8());
        for (const QString &name : present)
            QCOMPARE(readAll(other.path() + '/' + name), QByteArray("kept"));
    }

    // Existing files keep their bytes; a name the listing does not count
    // (here a folder) is stepped over when the file is created.
    void neverOverwrites()
    {
        // The first save counts "Song.lrc" and "Song(1).lrc" and arrives at number 2, which the
        // folder blocks, so it moves on to 3. The second save, by full path, then finds 3 taken
        // and uses 4.
        writeFile(folder() + QStringLiteral("/Song.lrc"), "old lyrics");
        writeFile(folder() + QStringLiteral("/Song(1).lrc"), "older lyrics");
        QVERIFY(QDir(folder()).mkdir(QStringLiteral("Song(2).lrc")));

        QWidget widget;
        saveLrcFile(QStringLiteral("Song"), kLrc, &widget, false, false);
        saveLrcFile(folder() + QStringLiteral("/Song.lrc"), kPlain, &widget, true, false);

        QCOMPARE(readAll(folder() + QStringLiteral("/Song.lrc")), QByteArray("old lyrics"));
        QCOMPARE(readAll(folder() + QStringLiteral("/Song(1).lrc")), QByteArray("older lyrics"));
        QCOMPARE(readAll(folder() + QStringLiteral("/Song(3).lrc")), kBom + kLrc.toUtf8());
        QCOMPARE(readAll(folder() + QStringLiteral("/Song(4).lrc")), kBom + kPlain.toUtf8());
        // The two old files, the folder and the two new files.
        QCOMPARE(entries(folder()).size(), 5);
    }

    // A file that cannot be created, or lyrics too large to convert: the
    // modal failure note, nothing written, no folder opened.
    void failure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFullPath");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lyrics");
        QTest::newRow("missing folder") << QStringLiteral("/missing/Song.lrc") << true << "Lrc" << kLrc;
        QTest::newRow("folder is a file") << QStringLiteral("/blocker/Song.lrc") << true << "Lrc" << kLrc;
        // The character takes two bytes in UTF-8, so the name is 600 bytes long before any suffix.
        QTest::newRow("name over 255 bytes") << QString(300, QChar(0x00E9)) << false << "Lrc" << kLrc;
        // Saving does not clean a bare name: the slash makes "AC" a folder, which does not exist
        // and is not created.
        QTest::newRow("slash in a bare name") << QStringLiteral("AC/DC") << false << "Lrc" << kLrc;
        // A hundred cues of 50 000 characters each.
        QString hundredStamps;
        // The seconds wrap at 60 to stay valid, so stamp 75 is "[00:15.00]" again. All the stamps
        // stand before one line of text, which conversion has to repeat for each: about 51 000
        // characters of lyrics grow to over five million.
        for (int i = 0; i < 100; ++i)
            hundredStamps += QStringLiteral("[00:%1.00]").arg(i % 60, 2, 10, QLatin1Char('0'));
        QTest::newRow("too large for SubRip") << QStringLiteral("Song") << false << "Srt"
                                              << hundredStamps + QString(50000, QLatin1Char('x'));
    }

    void failure()
    {
        QFETCH(QString, name);
        QFETCH(bool, isFullPath);
        QFETCH(QString, format);
        QFETCH(QString, lyrics);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);
        // Serves as the non-folder in the path of the "folder is a file" row. In every row it must
        // also be the only entry left afterwards.
        writeFile(folder() + QStringLiteral("/blocker"), "a file");
        const QString target = isFullPath ? folder() + name : name;

        ModalAnswerer answerer([](QWidget *) {});
        QWidget widget;
        // The last flag asks for a note that is not modal, yet the answerer has to see one: a
        // failure is shown modally regardless.
        saveLrcFile(target, lyrics, &widget, isFullPath, false);

        QCOMPARE(answerer.seen, QStringList{"AutoCloseFailedBox"});
        QCOMPARE(answerer.texts, QStringList{"Download Failed"});
        QCOMPARE(entries(folder()), QStringList{"blocker"});
        QVERIFY(!widget.findChild<QTimer *>(QStringLiteral("openFolderTimer")));
        // Lets the event loop run, so that a folder opening that was merely queued would show up
        // before the check.
        QTest::qWait(20);
        QVERIFY(m_catcher.urls.isEmpty());
    }

    // After a note that is only shown the folder opens 2000 ms later.
    void folderOpensAfterNote()
    {
        QWidget widget;
        saveLrcFile(QStringLiteral("Song"), kLrc, &widget, false, false);

        auto *toast = widget.findChild<QDialog *>();
        QVERIFY(toast);
        QCOMPARE(QString::fromLatin1(toast->metaObject()->className()), QStringLiteral("AutoCloseMessageBox"));
        QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("msgText"))->text(), QStringLiteral("Download successfully."));
        QVERIFY(toast->isVisible());
        QVERIFY(!toast->isModal());

        QTimer *timer = widget.findChild<QTimer *>(QStringLiteral("openFolderTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
        QTest::qWait(20);
        QVERIFY(m_catcher.urls.isEmpty());
        // Restarting the timer with no delay keeps its connection and spares the test the two
        // seconds.
        timer->start(0);
        QTRY_COMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder())});
    }

    // A modal note has closed when the call returns; the folder opens at once.
    void folderOpensAfterModalNote()
    {
        ModalAnswerer answerer([](QWidget *) {});
        QWidget widget;
        saveLrcFile(QStringLiteral("Song"), kLrc, &widget, false, true);

        QCOMPARE(answerer.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(answerer.texts, QStringList{"Download successfully."});
        QTRY_COMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder())});
    }

    // Without a widget the notes have no parent and nothing breaks.
    void withoutWidget()
    {
        saveLrcFile(QStringLiteral("Song"), kLrc, nullptr, false, false);
        QCOMPARE(readAll(folder() + QStringLiteral("/Song.lrc")), kBom + kLrc.toUtf8());
        // With no widget to own it, the timer hangs on the application object and outlives the
        // call. It is fired and awaited here so that it cannot open the folder during a later
        // test.
        QTimer *timer = QCoreApplication::instance()->findChild<QTimer *>(QStringLiteral("openFolderTimer"));
        QVERIFY(timer);
        timer->start(0);
        QTRY_COMPARE(m_catcher.urls.size(), 1);
        // No parent closes these notes either. Only dialogs are closed; other top-level widgets
        // are left alone.
        for (QWidget *toast : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(toast))
                toast->close();
    }

    // The first save by bare name opens the settings dialog on its download
    // page, with the flag already stored; a folder chosen there is used.
    void firstSaveOpensSettings()
    {
        Config::Instance()->setNoInitDownloadLRC(false);
        QTemporaryDir chosen;
        QWidget widget;

        // A save by full path does not count as the first save.
        saveLrcFile(folder() + QStringLiteral("/Full.lrc"), kLrc, &widget, true, false);
        QVERIFY(!Config::Instance()->getNoInitDownloadLRC());

        // Declared before the answerer, whose callback writes to them by reference, so that they
        // outlive it.
        QString storedFlag;
        QString page;
        ModalAnswerer answerer([&](QWidget *modal) {
            if (!qobject_cast<SettingDialog *>(modal))
                return;
            // Read while the dialog is still open, which shows that the flag is stored before the
            // dialog appears and not after it closes.
            storedFlag = Config::Instance()->getConfigValue(QStringLiteral("noInitDownloadLRC"));
            page = modal->findChild<QStackedWidget *>()->currentWidget()->objectName();
            // Stands for the user choosing a folder. The save must look up the storage folder only
            // after the dialog has closed, or the file would land in the old one.
            useFolder(chosen.path());
        });
        saveLrcFile(QStringLiteral("Song"), kLrc, &widget, false, false);
        QCOMPARE(answerer.seen, QStringList{"SettingDialog"});
        QCOMPARE(storedFlag, QStringLiteral("1"));
        QCOMPARE(page, QStringLiteral("stackDownloadPage"));
        QCOMPARE(entries(chosen.path()), QStringList{"Song.lrc"});

        saveLrcFile(QStringLiteral("Again"), kLrc, &widget, false, false);
        // The list keeps growing over the answerer's life, so a single entry means that the second
        // save opened no dialog.
        QCOMPARE(answerer.seen, QStringList{"SettingDialog"});
        QCOMPARE(entries(chosen.path()), (QStringList{"Again.lrc", "Song.lrc"}));
    }
};

SONGVANE_TEST_MAIN(TestLyricFileSaving)
#include "tst_lyricfilesaving.moc"
