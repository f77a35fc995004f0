// The lyrics editor pane: what it shows for a record, editing and saving into
// the record (and the queued write), the change test, a new match after the
// title or artist changed, the search keyword, copy and download, the bubble
// tips and a language change.
#include "core/Config.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/LyricTextFormats.h"
#include "tests/support/AnalyticsQueue.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/BubbleTipsWidget.h"
#include "workspace/MakeLrcWd.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <id3v2tag.h>
#include <mpegfile.h>
#include <unsynchronizedlyricsframe.h>

// QVariant hands back a QPointer only if its type is declared as a metatype. tipOf() depends on
// this when it reads a button's "tooltip" property. The macro has to stand at global scope, ahead
// of that first use.
Q_DECLARE_METATYPE(QPointer<BubbleTipsWidget>)

namespace {

// kLrc and kPlain are the same two lines with and without stamps: "[00:12.50]First line" becomes
// "First line". The tests compare one against the other, so edit them together.
const QString kLrc = QStringLiteral("[00:12.50]First line\n[00:15.00]Second line");
const QString kPlain = QStringLiteral("First line\nSecond line");
// The times of the two cues touch at 3.5 seconds. Dropping the numbers, the times and the blank
// line between the cues leaves kSrtLines.
const QString kSrt = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n"
                                    "2\n00:00:03,500 --> 00:00:07,500\nWorld\n");
const QString kSrtLines = QStringLiteral("Hello\nWorld");

// Builds a record whose path does not exist, so a write queued for it fails instead of touching a
// real file. Tests that need files on disk replace the path before they select the record.
ID3Info record(const QString &plain, const QString &synced, const QString &srt)
{
    // The counter lives for the whole run, so no two records share an id. reportsFor() needs that
    // to tell a late report of an earlier test from the one it waits for.
    static int nextId = 1000;
    ID3Info info;
    info.id = nextId++;
    info.path = QStringLiteral("/nonexistent/Some Artist - Song.mp3");
    info.title = QStringLiteral("Song");
    info.artist = QStringLiteral("Some Artist");
    info.plainLyrics = plain;
    info.syncedLyrics = synced;
    info.srtLyrics = srt;
    return info;
}

// The write reports of one record (writes of earlier tests may still report
// meanwhile). Each entry is the write's result.
QList<int> reportsFor(const QSignalSpy &written, int id)
{
    // The first argument of the finish signal is the record id and the second the result. An empty
    // list means that nothing has been reported for this record yet.
    QList<int> results;
    for (const QList<QVariant> &report : written) {
        if (report.at(0).toInt() == id)
            results << report.at(1).toInt();
    }
    return results;
}

// Closes every toast of the pane as soon as it shows (the copy note runs
// modally) and keeps its text.
class ToastCloser : public QObject
{
public:
    // A timer does the closing because it still fires inside the event loop of a modal message,
    // while the test itself is blocked in click(). Create the closer before the click that raises
    // the message. It keeps the bare pane pointer, so it must not outlive the pane; as a local of
    // a test function it is gone before cleanup() runs.
    explicit ToastCloser(QWidget *pane)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, pane]() {
            for (AutoCloseMessageBox *toast : pane->findChildren<AutoCloseMessageBox *>()) {
                // deleteLater() only schedules the deletion, so a closed toast can still be found
                // at the next tick. Skipping hidden ones keeps its text from being recorded twice.
                if (!toast->isVisible())
                    continue;
                texts << toast->findChild<QLabel *>(QStringLiteral("msgText"))->text();
                toast->close();
                toast->deleteLater();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Swallows the file URLs that the code under test opens, so that no desktop program starts during
// a run. QDesktopServices calls the handler by its slot name, which is why the class needs
// Q_OBJECT and the slot must keep its name and signature.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void openUrl(const QUrl &) {}
};

// Marks every text it is asked for, so a re-translation shows.
class MarkingTranslator : public QTranslator
{
public:
    // QTranslator counts as empty while no translation data is loaded, and installTranslator()
    // then returns false without announcing a language change. Answering false here makes the
    // installation take effect.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // "Title:" comes back as "<Title:>", whatever the context. Text that still shows without
        // brackets after the change was not translated again.
        return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
    }
};

} // namespace

// The record manager, the configuration and the analytics queue are shared by the whole process
// and outlive each test. The tests therefore use unique record ids, reset the format setting in
// init() and compare only the new part of the queue, or the queue before and after.
class TestMakeLrcWd : public QObject
{
    Q_OBJECT

private:
    MakeLrcWd *m_pane = nullptr;
    UrlCatcher m_catcher;

    // Looks a widget up by type and object name, so both are part of what the tests expect from
    // the form. A missing child ends the whole run with its name in the message, rather than a
    // null pointer crashing later.
    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_pane->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QTextEdit *text() const { return child<QTextEdit>("textEdit"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    // isVisible() would also be false whenever a parent is not shown.
    bool shown(const char *name) const { return !child<QWidget>(name)->isHidden(); }

    // The pane as the workspace sets it up for a selected file.
    void select(ID3Info *info)
    {
        // The pane works on the caller's record through this pointer, which is why tests such as
        // save() read the results straight from their own ID3Info. Setting the record and showing
        // its lyrics are separate calls, and the second needs the first.
        m_pane->setMyEnabled(true);
        m_pane->setID3Info(info);
        m_pane->showLrcText();
    }

    void typeInto(const char *field, const QString &textToType)
    {
        // The keys go in at the cursor, which stands at position 0 after a record is loaded.
        // Typing "x" into the title "Song" gives "xSong"; a test that wants to append must press
        // End first.
        QTest::keyClicks(child<QLineEdit>(field), textToType);
    }

    QPointer<BubbleTipsWidget> tipOf(const char *name) const
    {
        return button(name)->property("tooltip").value<QPointer<BubbleTipsWidget>>();
    }

private slots:
    void initTestCase()
    {
        registerID3InfoMetaType();
        // The handler is registered for the whole process, and cleanupTestCase() takes it back
        // after the last test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Runs before each test function and each data row, so every case starts with a new pane. The
    // pane starts disabled, which bubbleTips() checks. The format goes back to "Lrc" because a row
    // before may have left "Srt" or "Txt" in the shared configuration.
    void init()
    {
        m_pane = new MakeLrcWd;
        m_pane->setMyEnabled(false);
        m_pane->show();
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), QStringLiteral("Lrc"));
    }

    // Runs after a failed test too, so edit mode, typed text and child widgets never reach the
    // next case.
    void cleanup()
    {
        delete m_pane;
        m_pane = nullptr;
    }

    // What a record shows, and the time-stamp switch checked and unchecked.
    void display_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<bool>("switchRow");     // "checkWd" visible
        QTest::addColumn<bool>("switchEnabled");
        // The last two columns are compared only when the switch is enabled. The empty strings in
        // the rows with a disabled switch are fillers.
        QTest::addColumn<QString>("checkedText");
        QTest::addColumn<QString>("uncheckedText");

        QTest::newRow("plain and synced") << kPlain << kLrc << "" << kPlain << true << true << kLrc << kPlain;
        // The pane has to derive the plain lines itself here, since the record holds only the
        // stamped text.
        QTest::newRow("synced only, shown without stamps")
            << "" << kLrc << "" << kPlain << true << true << kLrc << kPlain;
        // SubRip text shows its lines; the switch adds the cue numbers and times.
        QTest::newRow("SubRip only") << "" << "" << kSrt << kSrtLines << true << true << kSrt << kSrtLines;
        QTest::newRow("no lyrics") << "" << "" << "" << "" << true << false << "" << "";
        const QString markup = QStringLiteral("<b>bold</b> &amp; <i>more</i>");
        // If the pane read this as HTML, toPlainText() would give "bold & more" instead of the
        // characters as stored.
        QTest::newRow("markup stays text") << markup << "" << "" << markup << true << false << "" << "";
        QStringList lines;
        for (int i = 0; i < 10000; ++i)
            lines << QStringLiteral("Line %1 of a long song").arg(i);
        QTest::newRow("10,000 lines") << lines.join('\n') << "" << "" << lines.join('\n') << true << false << ""
                                      << "";
    }
    void display()
    {
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(QString, srt);
        QFETCH(QString, shownText);
        QFETCH(bool, switchRow);
        QFETCH(bool, switchEnabled);
        QFETCH(QString, checkedText);
        QFETCH(QString, uncheckedText);
        ID3Info info = record(plain, synced, srt);

        select(&info);

        QCOMPARE(text()->toPlainText(), shownText);
        QVERIFY(text()->isReadOnly());
        QVERIFY(!shown("widget_Bottom"));
        QVERIFY(!shown("matchLyBtn"));
        QCOMPARE(shown("checkWd"), switchRow);
        auto *box = child<QCheckBox>("checkBox");
        QVERIFY(!box->isChecked());
        QCOMPARE(box->isEnabled(), switchEnabled);
        // Both buttons follow the text that is shown, so a record with only synced or only SubRip
        // lyrics enables them as well.
        QCOMPARE(button("copyBtn")->isEnabled(), !shownText.isEmpty());
        QCOMPARE(button("downloadBtn")->isEnabled(), !shownText.isEmpty());
        QCOMPARE(text()->placeholderText(), QStringLiteral("No Lyrics Available"));
        QCOMPARE(child<QLineEdit>("lineEditTitle")->text(), info.title);
        QCOMPARE(child<QLineEdit>("lineEditArtist")->text(), info.artist);
        // QLineEdit::setText() leaves the cursor at the end, so the pane has to move it back to
        // the start. typeInto() builds on this position.
        QCOMPARE(child<QLineEdit>("lineEditTitle")->cursorPosition(), 0);
        if (!shownText.isEmpty())
            QCOMPARE(text()->document()->firstBlock().blockFormat().lineHeight(), 130.0);

        if (switchEnabled) {
            // The first click checks the box and the second unchecks it. The second comparison
            // proves that the stamps go away again and that the view was not changed for good.
            box->click();
            QCOMPARE(text()->toPlainText(), checkedText);
            box->click();
            QCOMPARE(text()->toPlainText(), uncheckedText);
        }
    }

    // Edit offers the LRC text first; the pane reports changes only while
    // it is in edit mode.
    void editAndChangeTest_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("offered");
        // False in each row: opening the editor is no change in itself. In the first row the view
        // shows kPlain while the editor offers kLrc, so the pane must compare with the text it
        // offered, not with the text it showed before.
        QTest::addColumn<bool>("changedAtOnce");

        QTest::newRow("plain and synced") << kPlain << kLrc << "" << kLrc << false;
        QTest::newRow("plain only") << kPlain << "" << "" << kPlain << false;
        QTest::newRow("SubRip only") << "" << "" << kSrt << kSrt << false;
        QTest::newRow("no lyrics") << "" << "" << "" << "" << false;
    }
    void editAndChangeTest()
    {
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(QString, srt);
        QFETCH(QString, offered);
        QFETCH(bool, changedAtOnce);
        ID3Info info = record(plain, synced, srt);
        QVERIFY(!m_pane->getIsChange());   // no record
        select(&info);
        QVERIFY(!m_pane->getIsChange());   // read-only

        button("editBtn")->click();

        QCOMPARE(text()->toPlainText(), offered);
        QVERIFY(!text()->isReadOnly());
        QVERIFY(shown("widget_Bottom"));
        QVERIFY(!shown("checkWd"));
        QCOMPARE(m_pane->getIsChange(), changedAtOnce);
        // Typing happens at the cursor. Moving to the end first makes the result exactly the
        // offered text plus "x".
        text()->moveCursor(QTextCursor::End);
        QTest::keyClicks(text(), QStringLiteral("x"));
        QVERIFY(m_pane->getIsChange());
        QCOMPARE(m_pane->getLyrics(), offered + "x");

        // Cancel puts the stored lyrics back.
        button("cancelBtn")->click();
        QVERIFY(text()->isReadOnly());
        QVERIFY(!shown("widget_Bottom"));
        QVERIFY(shown("checkWd"));
        // SubRip lyrics return as their cue lines, everything else as the plain text. Looking at
        // plain is enough because the one row with synced lyrics has plain lyrics too.
        QCOMPARE(text()->toPlainText(), srt.isEmpty() ? plain : kSrtLines);
        QVERIFY(!m_pane->getIsChange());
        // The typed "x" must not have reached the record: all three forms still hold what was
        // passed in.
        QCOMPARE(info.plainLyrics, plain);
        QCOMPARE(info.syncedLyrics, synced);
        QCOMPARE(info.srtLyrics, srt);
    }

    // Save stores the text by its form, marks the record as saved from the
    // editor, queues its write and returns to viewing.
    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("srt");

        // The text replaces the lyrics before in every form.
        QTest::newRow("two-line LRC") << kLrc << kLrc << kPlain << "";
        // Synced keeps the text as typed, with its spaces and line end. For plain, [00:01] and
        // [00:03.500] are removed, while [00:02.5] with its single fraction digit and [1:02.00]
        // with its single minute digit stay as text. The leading spaces and the final line end go
        // too, which leaves "a [00:02.5]b c [1:02.00]d".
        QTest::newRow("stamps of every width, anywhere in a line")
            << "  [00:01]a [00:02.5]b [00:03.500]c [1:02.00]d\n" << "  [00:01]a [00:02.5]b [00:03.500]c [1:02.00]d\n"
            << "a [00:02.5]b c [1:02.00]d" << "";
        QTest::newRow("plain text goes into both") << kPlain << kPlain << kPlain << "";
        // SubRip text fills its own field and empties the other two, so no lyrics from before the
        // edit remain beside it.
        QTest::newRow("SubRip text alone") << kSrt << "" << "" << kSrt;
        QTest::newRow("markup kept literally") << "<b>x</b> &amp;" << "<b>x</b> &amp;" << "<b>x</b> &amp;" << "";
    }
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(QString, synced);
        QFETCH(QString, plain);
        QFETCH(QString, srt);
        // All three forms start as "old", so a field that the save forgets to replace or empty
        // shows up in the comparisons.
        ID3Info info = record(QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old"));
        // A state other than the default shows that saving lyrics leaves the record's state alone.
        info.state = StateFailed;
        // The spy is connected before the save, because a report sent earlier than the connection
        // would be lost.
        QSignalSpy written(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        select(&info);
        button("editBtn")->click();
        text()->setPlainText(typed);

        button("saveBtn")->click();

        QCOMPARE(info.syncedLyrics, synced);
        QCOMPARE(info.plainLyrics, plain);
        QCOMPARE(info.srtLyrics, srt);
        QCOMPARE(info.searchKind, int(SearchKindEditorSave));
        QCOMPARE(info.state, StateFailed);
        QVERIFY(text()->isReadOnly());
        QVERIFY(!shown("widget_Bottom"));
        QVERIFY(button("copyBtn")->isEnabled());
        QVERIFY(!m_pane->getIsChange());
        // The write of this record reports (it fails: the audio file does
        // not exist).
        QTRY_COMPARE(reportsFor(written, info.id), QList<int>{-1});
    }

    // The queued write carries the saved lyrics: the tag writer puts them
    // into the lyric file beside a real audio file, records its path, and
    // the song's lyrics frame holds the lyric file's text.
    void saveReachesTheLyricFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("srtBefore");
        QTest::addColumn<QString>("lyricName");
        QTest::addColumn<QString>("fileText");

        QTest::newRow("LRC") << "Lrc" << "" << "song.lrc" << kLrc;
        // The expected text comes from the converter itself, so this row checks that the writer
        // uses the conversion, not that the conversion is right.
        QTest::newRow("SubRip made from the LRC text") << "Srt" << "" << "song.srt" << convertSyncedLrcToSrt(kLrc);
        // SubRip text made from the lyrics before the edit does not outlive
        // them.
        QTest::newRow("SubRip of the lyrics before the edit")
            << "Srt" << kSrt << "song.srt" << convertSyncedLrcToSrt(kLrc);
    }
    void saveReachesTheLyricFile()
    {
        QFETCH(QString, format);
        QFETCH(QString, srtBefore);
        QFETCH(QString, lyricName);
        QFETCH(QString, fileText);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);
        QTemporaryDir dir;
        const QString audio = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Song")).writeTo(audio));
        // Unlike the local records of the other tests, this one is on the heap and is put into the
        // manager. The test later expects the path of the written file in this same record.
        auto *info = new ID3Info(record(kPlain, "", srtBefore));
        info->path = audio;
        ID3DataManage::instance()->insertID3Item(info);
        QSignalSpy written(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        select(info);
        button("editBtn")->click();
        text()->setPlainText(kLrc);

        button("saveBtn")->click();

        // The write finishes some time after the click, so the test polls for up to 30 seconds. A
        // result of 0 is success here, against -1 in save().
        QTRY_COMPARE_WITH_TIMEOUT(reportsFor(written, info->id), QList<int>{0}, 30000);
        const QString lyricFile = dir.filePath(lyricName);
        QFile file(lyricFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte order mark and then holds the text byte for byte. It
        // is read in binary mode, so changed line ends would fail the comparison as well.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF") + fileText.toUtf8());
        QCOMPARE(info->lyricsPath, lyricFile);
        // The second argument turns off reading the audio properties, as only the tag matters
        // here. encodeName() turns the path into the form the file system expects.
        TagLib::MPEG::File song(QFile::encodeName(audio).constData(), false);
        QVERIFY(song.isValid() && song.hasID3v2Tag());
        const TagLib::ID3v2::FrameList frames = song.ID3v2Tag()->frameList("USLT");
        QCOMPARE(int(frames.size()), 1);
        // TagLib lists frames by their base class. The cast gives null if the frame was not parsed
        // as a lyrics frame, hence the check before its text is read.
        const auto *frame = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frames.front());
        QVERIFY(frame);
        QCOMPARE(QString::fromStdWString(frame->text().toWString()), fileText);
        // The pane lets go of the record before the manager clears its list, so it keeps no
        // pointer to a record that is no longer there.
        m_pane->setID3Info(nullptr);
        ID3DataManage::instance()->clearAll();
    }

    // A save that empties the lyrics disables Copy and Download.
    void saveEmptyDisablesCopy()
    {
        ID3Info info = record(kPlain, "", "");
        select(&info);
        button("editBtn")->click();
        text()->clear();
        // Calls the save directly instead of clicking the button. The empty text must reach the
        // record and also switch off the two buttons that work on the shown text.
        m_pane->startSaveLrc();
        QCOMPARE(info.plainLyrics, QString());
        QVERIFY(!button("copyBtn")->isEnabled());
        QVERIFY(!button("downloadBtn")->isEnabled());
    }

    void matchLyricsButton()
    {
        ID3Info info = record(kPlain, kLrc, "");
        select(&info);
        QSignalSpy match(m_pane, &MakeLrcWd::sMatchID3);

        // Shown exactly while a field differs from the record.
        typeInto("lineEditTitle", QStringLiteral("x"));
        // The key went in at the front, so the field reads "xSong". Backspace makes it "Song"
        // again, and both the button and getIsEdit() must follow.
        QVERIFY(shown("matchLyBtn"));
        QVERIFY(m_pane->getIsEdit());
        QTest::keyClick(child<QLineEdit>("lineEditTitle"), Qt::Key_Backspace);
        QVERIFY(!shown("matchLyBtn"));
        QVERIFY(!m_pane->getIsEdit());

        // Both fields as stored: nothing happens.
        button("matchLyBtn")->click();
        // click() works on a hidden button as long as it is enabled, so hiding alone does not stop
        // a match. The pane has to compare the fields again when the click arrives.
        QCOMPARE(match.count(), 0);
        QCOMPARE(info.plainLyrics, kPlain);

        // The cursor is at the start after loading; without End the field would read " BandSome
        // Artist".
        QTest::keyClick(child<QLineEdit>("lineEditArtist"), Qt::Key_End);
        typeInto("lineEditArtist", QStringLiteral(" Band"));
        QVERIFY(shown("matchLyBtn"));
        button("matchLyBtn")->click();
        QCOMPARE(match.count(), 1);
        // The signal carries the artist first and the title second. Both come from the fields, so
        // the edited artist is sent even though the title is unchanged.
        QCOMPARE(match.at(0).at(0).toString(), QStringLiteral("Some Artist Band"));
        QCOMPARE(match.at(0).at(1).toString(), QStringLiteral("Song"));
        // Starting a match empties all three forms in the record at once, before any result
        // arrives. "Matching..." appears in the pane only and is not stored as lyrics.
        QCOMPARE(info.plainLyrics, QString());
        QCOMPARE(info.syncedLyrics, QString());
        QCOMPARE(info.srtLyrics, QString());
        QCOMPARE(text()->toPlainText(), QStringLiteral("Matching..."));

        // Disabling the pane hides the button and empties the fields.
        m_pane->setMyEnabled(false);
        QVERIFY(!shown("matchLyBtn"));
        QVERIFY(!shown("widget_Bottom"));
        QCOMPARE(child<QLineEdit>("lineEditArtist")->text(), QString());
    }

    void searchKeyword_data()
    {
        QTest::addColumn<bool>("titleFromTag");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("title and artist from tags") << true << "Some Artist" << "Song-Some Artist";
        QTest::newRow("no artist") << true << "" << "Song";
        // The artist is left out although the record has one, because the title did not come from
        // a tag. With a tag title the two are joined by a hyphen, and with no artist no hyphen is
        // left at the end.
        QTest::newRow("title from the file name") << false << "Some Artist" << "Song";
    }
    void searchKeyword()
    {
        QFETCH(bool, titleFromTag);
        QFETCH(QString, artist);
        QFETCH(QString, keyword);
        ID3Info info = record("", "", "");
        info.titleFromTag = titleFromTag;
        info.artist = artist;
        select(&info);
        QSignalSpy search(m_pane, &MakeLrcWd::sSearchSongArt);
        button("searchBtn")->click();
        QCOMPARE(search.count(), 1);
        QCOMPARE(search.at(0).at(0).toString(), keyword);
        // The record id travels with the keyword.
        QCOMPARE(search.at(0).at(1).toInt(), info.id);
    }

    // Copy puts the shown text on the clipboard literally, notes it and
    // counts it; Edit and Download are counted too.
    void copyEditDownloadAreCounted()
    {
        QTemporaryDir dir;
        const QString lyrics = QStringLiteral("<b>Hello</b> &amp; goodbye");
        ID3Info info = record(lyrics, "", "");
        info.path = dir.filePath(QStringLiteral("song.mp3"));
        select(&info);
        // The queue may already hold events of earlier tests, so only those added after this point
        // are compared.
        const int before = queuedAnalyticsEvents().size();
        ToastCloser toasts(m_pane);

        button("copyBtn")->click();
        QCOMPARE(QApplication::clipboard()->text(), lyrics);
        // The copy note is modal, so it has been closed and recorded by the time click() returns.
        // No waiting is needed here, unlike for the download note in download().
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("Copied successfully.")});
        button("editBtn")->click();
        button("cancelBtn")->click();
        button("downloadBtn")->click();

        // Four clicks give three events, in the order of the clicks: Cancel is not counted.
        QCOMPARE(queuedAnalyticsEvents().mid(before),
                 (QStringList{"lyrics_copy", "lyrics_manual_edit", "lyrics_download"}));
    }

    // Download without a lyric file of the record's own writes one beside the
    // audio file, named by the tag writer's rule; with one, the next free
    // name beside that file.
    void download_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("audioName");
        QTest::addColumn<QString>("lyricsPath");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedText");

        QTest::newRow("LRC beside the audio file") << "Lrc" << "song.mp3" << "" << kLrc << "song.lrc" << kLrc;
        QTest::newRow("text format") << "Txt" << "song.flac" << "" << kPlain << "song.txt" << kPlain;
        QTest::newRow("only the last suffix") << "Lrc" << "a.b.song.m4a" << "" << kPlain << "a.b.song.lrc" << kPlain;
        QTest::newRow("SubRip from LRC text") << "Srt" << "song.mp3" << "" << kLrc << "song.srt"
                                             << convertSyncedLrcToSrt(kLrc);
        // Plain lines have no times to build cues from, so the format setting gives way and the
        // name becomes "song.lrc".
        QTest::newRow("plain text never as SubRip") << "Srt" << "song.mp3" << "" << kPlain << "song.lrc" << kPlain;
        QTest::newRow("the record's lyric file is taken") << "Lrc" << "song.mp3" << "song.lrc" << kPlain
                                                         << "song(1).lrc" << kPlain;
        // The record's own lyric file is a subtitle file: plain lines go to
        // the LRC name beside it, LRC text becomes cues in a numbered copy.
        QTest::newRow("plain text beside the record's SubRip file") << "Srt" << "song.mp3" << "song.srt" << kPlain
                                                                    << "song.lrc" << kPlain;
        QTest::newRow("LRC text beside the record's SubRip file")
            << "Srt" << "song.mp3" << "song.srt" << kLrc << "song(1).srt" << convertSyncedLrcToSrt(kLrc);
        // The extension follows the format setting, beside the record's own
        // lyric file: its name tells what the new file holds.
        QTest::newRow("the record's SubRip file, LRC set")
            << "Lrc" << "song.mp3" << "song.srt" << kLrc << "song.lrc" << kLrc;
        QTest::newRow("the record's LRC file, SRT set")
            << "Srt" << "song.mp3" << "song.lrc" << kLrc << "song.srt" << convertSyncedLrcToSrt(kLrc);
        QTest::newRow("the record's LRC file, text set") << "Txt" << "song.mp3" << "song.lrc" << kLrc << "song.txt"
                                                         << kLrc;
        // The number belongs to the base name and is kept. No further number is added, because
        // "song(1).srt" is still free.
        QTest::newRow("the record's numbered LRC file, SRT set")
            << "Srt" << "song.mp3" << "song(1).lrc" << kLrc << "song(1).srt" << convertSyncedLrcToSrt(kLrc);
    }
    void download()
    {
        QFETCH(QString, format);
        QFETCH(QString, audioName);
        QFETCH(QString, lyricsPath);
        QFETCH(QString, lyrics);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedText);
        Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), format);
        QTemporaryDir dir;
        // The lyrics go into the plain field in every row, even when they carry stamps. Whether
        // they can become cues must therefore be told from the text, not from the field it is
        // stored in.
        ID3Info info = record(lyrics, "", "");
        info.path = dir.filePath(audioName);
        if (!lyricsPath.isEmpty()) {
            info.lyricsPath = dir.filePath(lyricsPath);
            QFile existing(info.lyricsPath);
            // Opening for writing creates the file with no bytes in it. A size of 0 after the
            // download then proves that nothing was written into it.
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        select(&info);
        ToastCloser toasts(m_pane);

        button("downloadBtn")->click();

        QFile written(dir.filePath(expectedName));
        // On failure the message lists the folder, which shows the name that was used instead.
        QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(QDir(dir.path()).entryList().join(", ")));
        QCOMPARE(written.readAll(), QByteArray("\xEF\xBB\xBF") + expectedText.toUtf8());
        // Nothing else is written, and the record's lyric file keeps its bytes.
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QStringList wanted{expectedName};
        if (!lyricsPath.isEmpty()) {
            wanted << lyricsPath;
            QCOMPARE(QFileInfo(info.lyricsPath).size(), 0);
        }
        // Both lists are sorted the same way, so the order in which the folder was read has no
        // influence.
        files.sort();
        wanted.sort();
        QCOMPARE(files, wanted);
        // The audio file was never created, so this also shows that a download needs only its
        // path.
        QVERIFY(!QFile::exists(info.path));   // nothing named after the audio file itself
        // This note is closed by the timer once the event loop runs again, so the test has to wait
        // for its text.
        QTRY_COMPARE(toasts.texts, QStringList{QStringLiteral("Download successfully.")});
    }

    // Without a record every action leaves everything as it is.
    void nothingWithoutRecord()
    {
        // The pane is enabled on purpose: the missing record, not a disabled pane, must be what
        // stops each action.
        m_pane->setMyEnabled(true);
        m_pane->setID3Info(nullptr);
        m_pane->setEditText(QStringLiteral("kept"));
        QApplication::clipboard()->setText(QStringLiteral("clipboard"));
        QSignalSpy search(m_pane, &MakeLrcWd::sSearchSongArt);
        QSignalSpy match(m_pane, &MakeLrcWd::sMatchID3);
        const QStringList events = queuedAnalyticsEvents();
        ToastCloser toasts(m_pane);

        m_pane->showLrcText();
        typeInto("lineEditTitle", QStringLiteral("x"));
        for (const char *name : {"editBtn", "searchBtn", "copyBtn", "downloadBtn", "cancelBtn", "saveBtn", "matchLyBtn"})
            button(name)->click();
        child<QCheckBox>("checkBox")->click();
        m_pane->reStartSaveLrc();
        // Several ticks of the 5 ms closer fit into this wait, so a toast raised by any of the
        // clicks would be recorded before the checks.
        QTest::qWait(20);

        QCOMPARE(text()->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!shown("matchLyBtn"));
        QVERIFY(!m_pane->getIsEdit());
        QVERIFY(!m_pane->getIsChange());
        QCOMPARE(search.count(), 0);
        QCOMPARE(match.count(), 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clipboard"));
        QCOMPARE(queuedAnalyticsEvents(), events);
        QCOMPARE(toasts.texts, QStringList());
        // Clearing is the exception: it works on the view and needs no record.
        m_pane->clearLyrics();
        QCOMPARE(text()->toPlainText(), QString());
    }

    // Each tool button has one bubble, allowed to show only while the pane
    // and the button are enabled.
    void bubbleTips()
    {
        // The three arrays go together by index, so 0 is Edit, 1 Search, 2 Copy and 3 Download in
        // the checks below.
        const char *const names[] = {"editBtn", "searchBtn", "copyBtn", "downloadBtn"};
        const QString texts[] = {"Edit", "Search", "Copy", "Download"};
        QPointer<BubbleTipsWidget> tips[4];
        for (int i = 0; i < 4; ++i) {
            tips[i] = tipOf(names[i]);
            QVERIFY(tips[i]);
            QCOMPARE(tips[i]->parentWidget(), m_pane);
            QCOMPARE(tips[i]->findChild<QLabel *>()->text(), texts[i]);
            QVERIFY(!tips[i]->allowShow);   // the pane starts disabled
        }
        ID3Info info = record("", "", "");
        select(&info);
        QVERIFY(tips[0]->allowShow);
        QVERIFY(tips[1]->allowShow);
        QVERIFY(!tips[2]->allowShow);   // nothing to copy
        QVERIFY(!tips[3]->allowShow);
        // Hovering shows only the bubbles that are allowed.
        QEvent enter(QEvent::Enter);
        // sendEvent() delivers at once, without a real mouse, so the bubbles can be checked right
        // after it.
        QApplication::sendEvent(button("editBtn"), &enter);
        QApplication::sendEvent(button("copyBtn"), &enter);
        QVERIFY(tips[0]->isVisible());
        QVERIFY(!tips[2]->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button("editBtn"), &leave);
        QVERIFY(!tips[0]->isVisible());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tipOf(names[i]), tips[i]);   // never a second bubble
        QCOMPARE(m_pane->findChildren<BubbleTipsWidget *>().size(), 4);
    }

    // A language change while the pane is shown re-translates the form and
    // the bubbles; the artist label is not translated.
    void languageChange()
    {
        ID3Info info = record(kPlain, "", "");
        select(&info);
        MarkingTranslator translator;
        // Installing announces the language change to the application, and the widgets get their
        // own event later through the event loop. The next line therefore waits for the title
        // label; the form's other texts can then be compared directly.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QTRY_COMPARE(child<QLabel>("titleLab")->text(), QStringLiteral("<Title:>"));
        QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("Artist:"));
        QCOMPARE(text()->placeholderText(), QStringLiteral("<No Lyrics Available>"));
        QCOMPARE(child<QCheckBox>("checkBox")->text(), QStringLiteral("<Show TimeStamp>"));
        QCOMPARE(tipOf("editBtn")->findChild<QLabel *>()->text(), QStringLiteral("<Edit>"));
        // What the pane shows is not touched.
        QCOMPARE(text()->toPlainText(), kPlain);
        QCOMPARE(child<QLineEdit>("lineEditTitle")->text(), QStringLiteral("Song"));
        QCoreApplication::removeTranslator(&translator);
        // Removing the translator is a language change too and must bring the source texts back.
        QTRY_COMPARE(child<QLabel>("titleLab")->text(), QStringLiteral("Title:"));
    }

    void disabledIconIsGrey()
    {
        QPushButton *copy = button("copyBtn");
        const QImage normal = copy->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage();
        const QImage disabled = copy->icon().pixmap(QSize(24, 24), QIcon::Disabled).toImage();
        // The size is checked first because the loops below read pixels at fixed positions up to
        // 23.
        QCOMPARE(disabled.size(), QSize(24, 24));
        bool anyInk = false;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QColor pixel = disabled.pixelColor(x, y);
                QCOMPARE(pixel.red(), pixel.green());
                // The division is on integers: an alpha of 255 becomes 63, and anything below 4
                // becomes 0. The shape stays the same and only gets fainter.
                QCOMPARE(pixel.alpha(), normal.pixelColor(x, y).alpha() / 4);
                // A fully transparent icon would pass both comparisons above. At least one pixel
                // with some alpha proves that something was drawn.
                anyInk = anyInk || pixel.alpha() > 0;
            }
        }
        QVERIFY(anyInk);
    }
};

// The generated moc code is included after this because two classes with Q_OBJECT are defined in
// this source file itself, and moc's output needs their full definitions.
SONGVANE_TEST_MAIN(TestMakeLrcWd)
#include "tst_makelrcwd.moc"
