// The lyrics workspace as a user meets it: its look after construction, its
// tabs, and the whole road of real files (imported through the real dialog,
// matched against the development server's catalogue, written by the real
// ffmpeg and TagLib), with its questions answered by the modal-answer seam.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "lyrics/ID3TaskPool.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/RecordLyrics.h"
#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/LyricsFrames.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "tests/lyrics/MatchReports.h"
#include "tests/lyrics/OwnLyricsFrame.h"
#include "tests/support/AnalyticsQueue.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "widgets/ArrowWidget.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "workspace/AddFileDialog.h"
#include "workspace/FileTableMetrics.h"
#include "workspace/ID3HowToUse.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/MakeLrcWd.h"
#include "workspace/StartWd.h"
#include "workspace/StateItemWidget.h"
#include "workspace/TableWidget.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextEdit>

#include <asffile.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

#include <functional>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
const QString kImportLog = QStringLiteral("/api/win/songvane/importLog");
// Bounds a wait on what a fault would keep from ever coming.
const int kWaitMs = 60000;
const QString kSongsMatch = QStringLiteral("/lyrics/songsMatch");

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

QString currentPage(LRCMainWindow &view)
{
    return child<QStackedWidget>(&view, "stackedWd")->currentWidget()->objectName();
}

QPushButton *tabButton(LRCMainWindow &view, const char *name)
{
    return child<QPushButton>(child<QWidget>(&view, "tabWd"), name);
}

// Answers every question with the button of that object name, noting the
// texts asked and counting every modal dialog run.
struct Answers
{
    QStringList asked;
    int runs = 0;
    explicit Answers(QString button = QStringLiteral("tryBtn"), std::function<void()> whileOpen = {})
    {
        ModalAnswer::setAnswerer([this, button, whileOpen](QDialog *dialog) {
            ++runs;
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("msgLabel")))
                asked << label->text();
            if (whileOpen)
                whileOpen();
            ModalAnswer::pressButton(dialog, button);
        });
    }
    ~Answers() { ModalAnswer::setAnswerer({}); }
};

// Texts of the toasts shown so far (they close themselves later).
QStringList toastTexts(const char *className)
{
    QStringList texts;
    for (QWidget *window : QApplication::allWidgets()) {
        if (window->isVisible() && QLatin1String(window->metaObject()->className()) == QLatin1String(className)) {
            if (auto *label = window->findChild<QLabel *>(QStringLiteral("msgText")))
                texts << label->text();
        }
    }
    return texts;
}

void drop(LRCMainWindow &view, const QStringList &paths);

// Shows the view on its match tab and drops the paths onto it.
void showMatchTabAndDrop(LRCMainWindow &view, const QStringList &paths)
{
    view.show();
    tabButton(view, "matchBtn")->click();
    drop(view, paths);
}

void drop(LRCMainWindow &view, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    view.onFileDropped(&event);
}

// Shows the main window and imports the songs of `folder` on its workspace's
// match tab. A close that goes through leaves the application running for
// the next tests.
LRCMainWindow *importInMainWindow(MainWindow &window, const QString &folder)
{
    window.shutdownSequence()->setSteps(ShutdownSequence::Steps());
    window.show();
    LRCMainWindow *view = window.lrcMainWindow();
    tabButton(*view, "matchBtn")->click();
    drop(*view, {folder});
    return view;
}

// Types `lyrics` into the editor pane, as unsaved edits.
MakeLrcWd *editLyrics(LRCMainWindow &view, const QString &lyrics)
{
    auto *editor = child<MakeLrcWd>(&view, "rightWd");
    child<QPushButton>(editor, "editBtn")->click();
    child<QTextEdit>(editor, "textEdit")->setPlainText(lyrics);
    return editor;
}

QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

// True when no ancestor up to `top` cuts any of the widget off.
bool whollyShown(QWidget *widget, QWidget *top)
{
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QRect area(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
        if (!ancestor->rect().contains(area)) {
            qWarning() << widget->objectName() << "is cut by" << ancestor->objectName() << area << ancestor->rect();
            return false;
        }
        if (ancestor == top)
            break;
    }
    return true;
}

bool writeLyricFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("[00:01.00]Home, home, sweet, sweet home!\n") > 0;
}

// Holds every write that carries lyrics at its start, on its writer thread,
// until released (or until the holder goes): writes slower than the matches.
// Tag writes without lyrics (the editor's Match) pass.
class HeldWrites
{
public:
    HeldWrites()
    {
        std::shared_ptr<Gate> gate = m_gate;
        ID3Task::setWriteHook([gate](const ID3Task &task) {
            const ID3Info &info = task.id3Info();
            if (info.plainLyrics.isEmpty() && info.syncedLyrics.isEmpty() && info.srtLyrics.isEmpty())
                return;
            ++gate->held;
            while (!gate->open)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --gate->held;
        });
    }
    ~HeldWrites()
    {
        release();
        ID3Task::setWriteHook(nullptr);
    }
    void release() { m_gate->open = true; }
    // Writes waiting at the gate now.
    int held() const { return m_gate->held; }

private:
    struct Gate
    {
        std::atomic_bool open{false};
        std::atomic_int held{0};
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

// What the song's "PATH" tag says, whether or not a file is there.
QString pathTagOf(const QString &audio)
{
    QString named;
    if (audio.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        TagLib::MPEG::File file(QFile::encodeName(audio).constData(), false);
        if (file.isValid() && file.ID3v2Tag()) {
            if (auto *path = TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "PATH"))
                named = QString::fromStdWString(path->fieldList().back().toWString());
        }
    } else {
        TagLib::FLAC::File file(QFile::encodeName(audio).constData(), false);
        if (file.isValid() && file.xiphComment()) {
            const TagLib::StringList paths = file.xiphComment()->fieldListMap()["PATH"];
            if (!paths.isEmpty())
                named = QString::fromStdWString(paths.front().toWString());
        }
    }
    return named;
}

// The lyric file the song's "PATH" tag names, when the song has that tag and
// the file is there; empty otherwise.
QString lyricFileOf(const QString &audio)
{
    const QString named = pathTagOf(audio);
    return !named.isEmpty() && QFile::exists(named) ? named : QString();
}

// The text of an MP3 song's lyrics frames, one after the other.
QString lyricsFramesOf(const QString &audio)
{
    TagLib::MPEG::File file(QFile::encodeName(audio).constData(), false);
    QString lyrics;
    if (!file.isValid() || !file.ID3v2Tag())
        return lyrics;
    for (const TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList("USLT")) {
        if (const auto *uslt = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame))
            lyrics += QString::fromStdWString(uslt->text().toWString());
    }
    return lyrics;
}

// The songs among `paths` that carry their lyrics (a lyric file their
// "PATH" tag names).
int songsWritten(const QStringList &paths)
{
    int written = 0;
    for (const QString &path : paths)
        written += lyricFileOf(path).isEmpty() ? 0 : 1;
    return written;
}

// The state cell of the record `id`'s row, scrolled into view; null (with a
// warning) when there is none.
StateItemWidget *stateCell(LRCMainWindow &view, int id)
{
    auto *table = child<TableWidget>(&view, "tableWidget")->findChild<QTableWidget *>();
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *title = table->item(row, 0);
        if (!title || title->data(FileTableMetrics::IdRole).toInt() != id)
            continue;
        table->scrollTo(table->model()->index(row, 5));
        QCoreApplication::processEvents();
        if (auto *cell = qobject_cast<StateItemWidget *>(table->cellWidget(row, 5)))
            return cell;
    }
    qWarning() << "no state cell for" << id;
    return nullptr;
}

// What the row of the record `id` shows in its state cell.
ID3_MATCHSA_STATE shownState(LRCMainWindow &view, int id)
{
    const StateItemWidget *cell = stateCell(view, id);
    return cell ? cell->currentState() : ID3_MATCHSA_STATE(-1);
}

// What the state cell of the record `id` says when pointed at.
QString stateToolTip(LRCMainWindow &view, int id)
{
    if (const StateItemWidget *cell = stateCell(view, id)) {
        for (const QLabel *label : cell->findChildren<QLabel *>()) {
            if (!label->isHidden())
                return label->toolTip();
        }
    }
    return QString();
}

// The "Finished" number the band shows.
int finishedShown(LRCMainWindow &view)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+) Finished")).match(child<QLabel>(&view, "allSongLab")->text());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Answers the exit question about a running match with `button` (after
// `whileOpen`), rejects every other question, and lets the import dialog
// run; notes the texts asked.
struct ExitAnswers
{
    QStringList asked;
    explicit ExitAnswers(const QString &button, std::function<void()> whileOpen = {})
    {
        ModalAnswer::setAnswerer([this, button, whileOpen](QDialog *dialog) {
            if (qobject_cast<AddFileDialog *>(dialog))
                return;
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("msgLabel")))
                asked << label->text();
            else
                asked << QLatin1String(dialog->metaObject()->className());
            if (dialog->objectName() != QLatin1String(LRCMainWindow::kMatchingQuestionName)) {
                dialog->reject();
                return;
            }
            if (whileOpen)
                whileOpen();
            if (dialog->isVisible())
                ModalAnswer::pressButton(dialog, button);
        });
    }
    ~ExitAnswers() { ModalAnswer::setAnswerer({}); }
};
} // namespace

class TestLRCMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;

    int events(const QString &name) { return analyticsEvents(*m_server, name); }

    // Waits until every event queued so far has reached the test's server
    // (an event leaves the queue once its post succeeded).
    static void settleAnalytics()
    {
        QTRY_VERIFY_WITH_TIMEOUT(queuedAnalyticsEvents().isEmpty(), kWaitMs);
    }

    // Waits for the failure toasts shown to close themselves, so that none
    // is still up when the next test looks for its own.
    static void waitForToastsToClose()
    {
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts("AutoCloseFailedBox").isEmpty(), kWaitMs);
    }

    // A fixture file titled `title` in `dir`.
    static QString song(const QTemporaryDir &dir, const QString &name, AudioFixture::Format format,
                        const QString &title, const QString &lyricFile = QString())
    {
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), title);
        if (!lyricFile.isEmpty())
            fixture.tag(QStringLiteral("PATH"), lyricFile);
        const QString path = dir.filePath(name);
        return fixture.writeTo(path) ? path : QString();
    }

    // `count` copies of one very short FLAC file in `folder`, named 0000.flac
    // and up; their paths, or fewer when a copy failed.
    static QStringList copies(const QString &folder, int count)
    {
        QTemporaryDir scratch;
        const QString original = scratch.filePath(QStringLiteral("original.flac"));
        QFile source(original);
        if (!AudioFixture(AudioFixture::Flac).seconds(0.05).writeTo(original) || !source.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = source.readAll();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/%2.flac").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
            QFile copy(path);
            if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
                break;
            paths << path;
        }
        return paths;
    }

    static void waitForMatching(LRCMainWindow &view)
    {
        QTRY_VERIFY_WITH_TIMEOUT(view.btnState() != LRCMainWindow::BtnMatching, 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        registerID3InfoMetaType();
        GAnalytics::instance()->setClientID(QStringLiteral("{test}"));
        GAnalytics::instance()->setSendInterval(10);
        GAnalytics::instance()->enable(true);
        m_server = std::make_unique<TestHttpServer>();
        installDevServerRoutes(*m_server);
        QVERIFY(m_server->listen(true));
        Endpoints::setAllOrigins(m_server->url());
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
    }

    void init() { m_server->clearRequests(); }

    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        FolderChooser::setFolderAnswer({});
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
        Config::Instance()->setSaveLyricsAsLocal(true);
        Config::Instance()->setSaveLyricsAsTag(true);
        ID3DataManage::instance()->clearAll();
        // A clear lets the writes go on: none reaches the next test.
        QTRY_COMPARE_WITH_TIMEOUT(ID3DataManage::instance()->pendingWrites(), 0, 20000);
        QTest::qWait(50);
    }

    void construction()
    {
        LRCMainWindow view;
        QCOMPARE(currentPage(view), QStringLiteral("pageStart"));
        QVERIFY(tabButton(view, "homeBtn")->isChecked());
        QVERIFY(child<QWidget>(&view, "titleWd")->isHidden());
        QVERIFY(child<QWidget>(&view, "rightWd")->isHidden());
        QVERIFY(child<QWidget>(&view, "playWd")->isHidden());
        QVERIFY(!child<QPushButton>(&view, "autoMatchBtn")->isEnabled());
        QVERIFY(child<QPushButton>(&view, "saveBtn")->isHidden());
        QCOMPARE(view.btnState(), LRCMainWindow::BtnNothing);

        QCoreApplication::processEvents();
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("0 Song    0 Finished    0 Failed"));
        QCOMPARE(child<QLabel>(&view, "fixiLabel")->text(),
                 QStringLiteral("<span style='color:#1C8DFC;'>0</span> File Without Lyrics."));
    }

    void tabs_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("event");

        QTest::newRow("match tab") << "matchBtn" << "pageLocal" << "home_lyrics_match_sidebar";
        QTest::newRow("search tab") << "searchBtn" << "pageSearch" << "home_lyrics_search_sidebar";
        QTest::newRow("match card") << "match card" << "pageLocal" << "home_lyrics_match";
        QTest::newRow("search card") << "search card" << "pageSearch" << "home_lyrics_search";
    }

    void tabs()
    {
        QFETCH(QString, how);
        QFETCH(QString, page);
        QFETCH(QString, event);

        LRCMainWindow view;
        auto *start = child<StartWd>(&view, "startWd");
        if (how == QLatin1String("match card"))
            emit start->sMatchClicked();
        else if (how == QLatin1String("search card"))
            emit start->sSearchClicked();
        else
            tabButton(view, how.toLatin1().constData())->click();

        QCOMPARE(currentPage(view), page);
        const bool match = page == QLatin1String("pageLocal");
        QCOMPARE(tabButton(view, match ? "matchBtn" : "searchBtn")->isChecked(), true);
        QCOMPARE(child<QWidget>(&view, "titleWd")->isHidden(), !match);
        QVERIFY(child<QWidget>(&view, "playWd")->isHidden());
        QTRY_COMPARE(events(event), 1);
        const QString other = event.endsWith(QLatin1String("_sidebar")) ? event.chopped(8) : event + "_sidebar";
        QCOMPARE(events(other), 0);
    }

    // Files dropped, imported, matched and written, read back from disk.
    void endToEnd()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mp3 = song(dir, QStringLiteral("grace.MP3"), AudioFixture::Mp3, QStringLiteral("Amazing Grace"));
        const QString m4a = song(dir, QStringLiteral("syne.m4a"), AudioFixture::M4a, QStringLiteral("Auld Lang Syne"));
        const QString flac = song(dir, QStringLiteral("susanna.flac"), AudioFixture::Flac, QStringLiteral("Oh! Susanna"));
        const QString wma = song(dir, QStringLiteral("star.wma"), AudioFixture::Wma,
                                 QStringLiteral("Twinkle, Twinkle, Little Star"));
        const QString unknown = song(dir, QStringLiteral("nobody.mp3"), AudioFixture::Mp3,
                                     QStringLiteral("A Song Nobody Wrote"));
        const QString lyricFile = dir.filePath(QStringLiteral("home.lrc"));
        QVERIFY(writeLyricFile(lyricFile));
        const QString handled = song(dir, QStringLiteral("home.flac"), AudioFixture::Flac,
                                     QStringLiteral("Home! Sweet Home!"), lyricFile);
        for (const QString &path : {mp3, m4a, flac, wma, unknown, handled})
            QVERIFY(!path.isEmpty());
        const QByteArray handledBytes = [&]() {
            QFile file(handled);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();

        LRCMainWindow view;
        view.resize(1273, 676);
        view.show();
        tabButton(view, "matchBtn")->click();
        drop(view, {dir.path()});

        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), 6);
        auto *table = child<TableWidget>(&view, "tableWidget");
        QCOMPARE(table->tableCount(), 6);
        QCOMPARE(currentPage(view), QStringLiteral("pageTableWidget"));
        QVERIFY(view.currentFile());
        QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        QVERIFY(child<QPushButton>(&view, "autoMatchBtn")->isEnabled());
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("6 Songs    0 Finished    0 Failed"));
        QCOMPARE(child<QLabel>(&view, "fixiLabel")->text(),
                 QStringLiteral("<span style='color:#1C8DFC;'>5</span> Files Without Lyrics."));

        // The import log: one object per stored record.
        QVERIFY(m_server->waitForRequests(kImportLog));
        const QJsonArray logged =
            QJsonDocument::fromJson(m_server->requests(kImportLog).first().body).object().value("files").toArray();
        QCOMPARE(logged.size(), 6);
        bool sawMp3 = false;
        for (const QJsonValue &value : logged) {
            const QJsonObject entry = value.toObject();
            ID3Info *record = store->getID3Item(entry.value("id").toInt());
            QVERIFY(record);
            QCOMPARE(entry.value("file_name").toString(), record->path);
            QCOMPARE(entry.value("file_size").toVariant().toLongLong(), QFileInfo(record->path).size());
            if (record->path == mp3) {
                QCOMPARE(entry.value("file_format").toString(), QStringLiteral("mp3"));
                sawMp3 = true;
            }
        }
        QVERIFY(sawMp3);

        child<QPushButton>(&view, "autoMatchBtn")->click();
        QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);
        QCOMPARE(child<QPushButton>(&view, "autoMatchBtn")->text(), QStringLiteral("Matching"));
        waitForMatching(view);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnAllDone);
        QVERIFY(child<QPushButton>(&view, "saveBtn")->isVisible());
        // One song failed: no tip that all were matched.
        QVERIFY(!view.saveTip() || !view.saveTip()->isVisible());

        // The pair turns to "Done" once nothing is missing and every write
        // has reported.
        for (ID3Info *record : store->getID3Map()) {
            if (record->path == unknown)
                QCOMPARE(record->state, StateFailed);
            else if (record->path == handled)
                QCOMPARE(record->state, StateHandled);
            else
                QCOMPARE(record->state, StateWritten);
        }
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("6 Songs    4 Finished    1 Failed"));
        QFile handledNow(handled);
        QVERIFY(handledNow.open(QIODevice::ReadOnly));
        QCOMPARE(handledNow.readAll(), handledBytes);

        {
            TagLib::MPEG::File file(QFile::encodeName(mp3).constData());
            QVERIFY(file.isValid() && file.ID3v2Tag());
            QCOMPARE(int(file.ID3v2Tag()->frameList("USLT").size()), 1);
            auto *path = TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "PATH");
            QVERIFY(path);
            QVERIFY(QFile::exists(text(path->fieldList().back())));
        }
        {
            TagLib::FLAC::File file(QFile::encodeName(flac).constData());
            QVERIFY(file.isValid() && file.xiphComment());
            const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
            QCOMPARE(int(fields["LYRICS"].size()), 1);
            QVERIFY(text(fields["LYRICS"].front()).contains(QStringLiteral("Alabama")));
            QCOMPARE(int(fields["PATH"].size()), 1);
        }
        for (const QString &audio : {m4a, wma}) {
            const QString beside = QFileInfo(audio).absolutePath() + QLatin1Char('/')
                                   + QFileInfo(audio).completeBaseName() + QStringLiteral(".lrc");
            QVERIFY2(QFile::exists(beside), qPrintable(beside));
        }

        QTRY_COMPARE(events(QStringLiteral("lyrics_auto_match_success")), 4);
        QCOMPARE(events(QStringLiteral("lyrics_auto_match_start")), 1);
        QCOMPARE(events(QStringLiteral("lyrics_auto_match_no_result")), 1);
        QCOMPARE(events(QStringLiteral("lyrics_auto_match_failed")), 1);

        child<QPushButton>(&view, "saveBtn")->click();
        QCOMPARE(view.btnState(), LRCMainWindow::BtnDoneAcked);
        QVERIFY(!child<QPushButton>(&view, "saveBtn")->isEnabled());
    }

    // The tip under "Done" says every file was matched and saved: it shows
    // after a run without failures only; "Done" and the counters are the
    // same either way.
    void saveTipAfterAutoMatch_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("counters");

        QTest::newRow("every file matched") << QStringList{"Amazing Grace", "Oh! Susanna"} << true
                                            << "2 Songs    2 Finished    0 Failed";
        QTest::newRow("one file failed") << QStringList{"Amazing Grace", "A Song Nobody Wrote", "Oh! Susanna"}
                                         << false << "3 Songs    2 Finished    1 Failed";
    }

    void saveTipAfterAutoMatch()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, tip);
        QFETCH(QString, counters);
        QTemporaryDir dir;
        for (int i = 0; i < titles.size(); ++i)
            QVERIFY(!song(dir, QStringLiteral("%1.mp3").arg(i), AudioFixture::Mp3, titles.at(i)).isEmpty());
        LRCMainWindow view;
        view.resize(1273, 676);
        showMatchTabAndDrop(view, {dir.path()});
        child<QPushButton>(&view, "autoMatchBtn")->click();
        waitForMatching(view);
        // Every write has reported: each report may bring the tip up.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                for (ID3Info *record : ID3DataManage::instance()->getID3Map()) {
                    if (record->state != StateWritten && record->state != StateFailed)
                        return false;
                }
                return true;
            }(),
            20000);

        QCOMPARE(view.btnState(), LRCMainWindow::BtnAllDone);
        QVERIFY(child<QPushButton>(&view, "saveBtn")->isVisible());
        QVERIFY(child<QPushButton>(&view, "saveBtn")->isEnabled());
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), counters);
        QCOMPARE(view.saveTip() && view.saveTip()->isVisible(), tip);
        if (tip)
            QCOMPARE(view.saveTip()->text(),
                     QStringLiteral("All lyrics have been successfully matched\nand saved to your local files."));
    }

    void everyFileFails()
    {
        QTemporaryDir dir;
        QVERIFY(!song(dir, QStringLiteral("a.mp3"), AudioFixture::Mp3, QStringLiteral("Nobody Wrote This")).isEmpty());
        QVERIFY(!song(dir, QStringLiteral("b.flac"), AudioFixture::Flac, QStringLiteral("Nor This")).isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        child<QPushButton>(&view, "autoMatchBtn")->click();
        waitForMatching(view);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        QVERIFY(!view.saveTip() || !view.saveTip()->isVisible());
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("2 Songs    0 Finished    2 Failed"));
    }

    // Imports that find nothing, or only files handled before.
    void unusualImports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("an empty file and a text file") << "corrupt";
        QTest::newRow("non-file URL") << "url";
        QTest::newRow("every file handled before") << "handled";
    }

    void unusualImports()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QStringList paths{dir.path()};
        if (kind == QLatin1String("corrupt")) {
            // FFmpeg takes the two ".flac" files for FLAC without channels.
            for (const char *name : {"empty.mp3", "empty.flac"})
                QVERIFY(AudioFixture::writeEmptyFile(dir.filePath(QLatin1String(name))));
            for (const char *name : {"notes.txt", "junk.flac"}) {
                QFile notAudio(dir.filePath(QLatin1String(name)));
                QVERIFY(notAudio.open(QIODevice::WriteOnly));
                notAudio.write("not a song");
            }
        } else if (kind == QLatin1String("url")) {
            paths = QStringList{QStringLiteral("https://example.invalid/song.mp3")};
        } else {
            const QString lyricFile = dir.filePath(QStringLiteral("old.lrc"));
            QVERIFY(writeLyricFile(lyricFile));
            QVERIFY(!song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"), lyricFile).isEmpty());
            QVERIFY(!song(dir, "b.flac", AudioFixture::Flac, QStringLiteral("Oh! Susanna"), lyricFile).isEmpty());
        }

        LRCMainWindow view;
        view.show();
        tabButton(view, "matchBtn")->click();
        drop(view, paths);

        if (kind == QLatin1String("handled")) {
            QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("2 Songs    0 Finished    0 Failed"));
            QCOMPARE(child<QLabel>(&view, "fixiLabel")->text(),
                     QStringLiteral("<span style='color:#1C8DFC;'>0</span> File Without Lyrics."));
            QVERIFY(!child<QPushButton>(&view, "autoMatchBtn")->isEnabled());
            QVERIFY(child<QPushButton>(&view, "autoMatchBtn")->isVisible());
            QVERIFY(toastTexts("AutoCloseFailedBox").isEmpty());
        } else {
            QCOMPARE(toastTexts("AutoCloseFailedBox"), QStringList{QStringLiteral("The format is not supported.")});
            QCOMPARE(currentPage(view), QStringLiteral("pageLocal"));
            QCOMPARE(ID3DataManage::instance()->size(), 0);
            QCOMPARE(m_server->requestCount(kImportLog), 0);
        }
        waitForToastsToClose();
    }

    // The store takes 5,001 records: of 5,002 files the last is left out of
    // the rows, the counters and the import log.
    void importBeyondTheLimit()
    {
        const int files = 5002;
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QStringList paths = copies(folder, files);
        QCOMPARE(paths.size(), files);

        LRCMainWindow view;
        showMatchTabAndDrop(view, {folder});
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), files - 1);
        QTRY_COMPARE_WITH_TIMEOUT(child<TableWidget>(&view, "tableWidget")->tableCount(), files - 1, 60000);
        QSet<QString> stored;
        for (ID3Info *record : store->getID3Map())
            stored.insert(record->path);
        QVERIFY(!stored.contains(paths.last()));
        QCOMPARE(stored.size(), files - 1);
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("5001 Songs    0 Finished    0 Failed"));
        QVERIFY(m_server->waitForRequests(kImportLog));
        const QJsonArray logged =
            QJsonDocument::fromJson(m_server->requests(kImportLog).first().body).object().value("files").toArray();
        QCOMPARE(logged.size(), files - 1);
    }

    // An import stopped from its dialog: the records that arrived before the
    // stop get their rows, counters and selection, and no import log is sent.
    void stoppedImport()
    {
        LRCMainWindow view;
        view.show();
        tabButton(view, "matchBtn")->click();
        for (int id : {900, 901}) {
            auto *record = new ID3Info;
            record->id = id;
            record->order = id - 899;
            record->path = QStringLiteral("/music/%1.mp3").arg(id);
            record->title = QStringLiteral("Song %1").arg(id);
            view.onFileAdded(record);
        }
        view.onAddFilesStopped();
        QCOMPARE(child<TableWidget>(&view, "tableWidget")->tableCount(), 2);
        QCOMPARE(currentPage(view), QStringLiteral("pageTableWidget"));
        QVERIFY(view.currentFile());
        QCOMPARE(view.currentFile()->id, 900);
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("2 Songs    0 Finished    0 Failed"));
        QVERIFY(child<QPushButton>(&view, "autoMatchBtn")->isEnabled());
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(kImportLog), 0);
    }

    // An import cancelled the moment its dialog shows: whatever arrived is
    // shown, nothing arrives later, and the next import runs normally.
    void importCancelledAtOnce()
    {
        QTemporaryDir dir;
        const int files = 500; // enough to be read for longer than the dialog takes to show
        QCOMPARE(copies(dir.path(), files).size(), files);
        LRCMainWindow view;
        bool cancelled = false;
        QTimer::singleShot(0, &view, [&]() {
            if (auto *dialog = view.findChild<AddFileDialog *>()) {
                if (auto *close = dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))) {
                    close->click();
                    cancelled = true;
                }
            }
        });
        showMatchTabAndDrop(view, {dir.path()});
        QVERIFY(cancelled);
        ID3DataManage *store = ID3DataManage::instance();
        auto *table = child<TableWidget>(&view, "tableWidget");
        QTest::qWait(300);
        const int received = store->size();
        QVERIFY(received < files);
        QTRY_COMPARE(table->tableCount(), received);
        QCOMPARE(currentPage(view), received > 0 ? QStringLiteral("pageTableWidget") : QStringLiteral("pageLocal"));

        drop(view, {dir.path()});
        QCOMPARE(store->size(), files);
        QTRY_COMPARE_WITH_TIMEOUT(table->tableCount(), files, 30000);
    }

    // A new import while matching asks first.
    void importWhileMatching_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Yes") << true;
    }

    void importWhileMatching()
    {
        QFETCH(bool, yes);
        QTemporaryDir first, second;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!song(first, QStringLiteral("%1.mp3").arg(i), AudioFixture::Mp3, QStringLiteral("Amazing Grace"))
                         .isEmpty());
        QVERIFY(!song(second, "x.flac", AudioFixture::Flac, QStringLiteral("Oh! Susanna")).isEmpty());

        LRCMainWindow view;
        view.show();
        tabButton(view, "matchBtn")->click();
        drop(view, {first.path()});
        child<QPushButton>(&view, "autoMatchBtn")->click();
        QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);

        Answers answers(yes ? QStringLiteral("tryBtn") : QStringLiteral("cancelBtn"));
        drop(view, {second.path()});
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Your file is still matching. Upload new filesanyway?")});
        ID3DataManage *store = ID3DataManage::instance();
        if (!yes) {
            QCOMPARE(store->size(), 3);
            QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);
            waitForMatching(view);
            return;
        }
        QCOMPARE(store->size(), 1);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        // Reports of the first import's matches find nothing to change.
        QTest::qWait(1500);
        QCOMPARE(store->size(), 1);
        QCOMPARE(store->getID3Map().first()->state, StateMissing);
        QCOMPARE(child<TableWidget>(&view, "tableWidget")->tableCount(), 1);
    }

    // The new-import question stays up when the last write of the running
    // match lands under it; the answer is then acted on as things stand:
    // "Yes" imports the new files (the lyrics of the first already in their
    // song), "Cancel" keeps the list, and nothing more is asked either way.
    void importQuestionWhileTheLastWriteLands_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("Cancel") << false;
    }

    void importQuestionWhileTheLastWriteLands()
    {
        QFETCH(bool, yes);
        QTemporaryDir first, second;
        const QString matched = song(first, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"));
        QVERIFY(!matched.isEmpty());
        QVERIFY(!song(second, "x.flac", AudioFixture::Flac, QStringLiteral("Oh! Susanna")).isEmpty());

        LRCMainWindow view;
        showMatchTabAndDrop(view, {first.path()});
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), 1);
        HeldWrites writes;
        QSignalSpy reports(store, &ID3DataManage::sWriteID3Finish);
        child<QPushButton>(&view, "autoMatchBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(writes.held(), 1, 20000);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);

        bool questionStayed = false;
        QPointer<QDialog> question;
        Answers answers(yes ? QStringLiteral("tryBtn") : QStringLiteral("cancelBtn"), [&] {
            if (question)
                return; // the import's own dialog, after the question
            question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            writes.release();
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(view.btnState() != LRCMainWindow::BtnMatching, 20000);
            QTest::qWait(50);
            questionStayed = question && question->isVisible();
        });
        drop(view, {second.path()});
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Your file is still matching. Upload new filesanyway?")});
        QVERIFY(questionStayed);
        QCOMPARE(songsWritten({matched}), 1);
        if (yes) {
            QCOMPARE(store->size(), 1);
            QCOMPARE(store->getID3Map().first()->title, QStringLiteral("Oh! Susanna"));
            QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        } else {
            QCOMPARE(store->size(), 1);
            QCOMPARE(store->getID3Map().first()->path, matched);
            QCOMPARE(view.btnState(), LRCMainWindow::BtnAllDone);
        }
        QTest::qWait(100);
        QCOMPARE(answers.asked.size(), 1);
    }

    // Lyrics found for a song that cannot be written are not shown as
    // matched: the row offers its retry.
    void foundButNotWritten()
    {
        QTemporaryDir dir;
        const QString audio = song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        LRCMainWindow view;
        view.show();
        tabButton(view, "matchBtn")->click();
        drop(view, {dir.path()});
        QTRY_COMPARE(ID3DataManage::instance()->size(), 1);
        QVERIFY(QFile::remove(audio)); // nothing left to write into
        child<QPushButton>(&view, "autoMatchBtn")->click();
        waitForMatching(view);
        ID3Info *record = ID3DataManage::instance()->getID3Map().first();
        QTRY_COMPARE(record->state, StateFailed);
    }

    // Writes slower than the matches, the unknown song reported last: "Done"
    // and a row's tick wait for the song's write, and no song counts as
    // finished before its lyrics are in it.
    void doneFollowsTheWrites_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("titles"); // of a.mp3, b.flac, z.mp3
        QTest::addColumn<QString>("whileWaiting");
        QTest::addColumn<QString>("afterwards");

        QTest::newRow("Auto Match, unknown song last")
            << "auto match" << QStringList{"Amazing Grace", "Oh! Susanna", "A Song Nobody Wrote"}
            << "3 Songs    0 Finished    1 Failed" << "3 Songs    2 Finished    1 Failed";
        QTest::newRow("editor Match") << "editor match" << QStringList{"Something Else"}
                                      << "1 Song    0 Finished    0 Failed" << "1 Song    1 Finished    0 Failed";
    }

    void doneFollowsTheWrites()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, titles);
        QFETCH(QString, whileWaiting);
        QFETCH(QString, afterwards);
        QTemporaryDir dir;
        const QStringList names{"a.mp3", "b.flac", "z.mp3"};
        QStringList songs;
        for (int i = 0; i < titles.size(); ++i) {
            const QString &name = names.at(i);
            songs << song(dir, name, name.endsWith(QLatin1String(".mp3")) ? AudioFixture::Mp3 : AudioFixture::Flac,
                          titles.at(i));
            QVERIFY(!songs.last().isEmpty());
        }
        LRCMainWindow view;
        view.resize(1273, 676);
        showMatchTabAndDrop(view, {dir.path()});
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), titles.size());

        HeldWrites writes;
        const bool autoMatch = how == QLatin1String("auto match");
        if (autoMatch)
            child<QPushButton>(&view, "autoMatchBtn")->click();
        else
            emit child<MakeLrcWd>(&view, "rightWd")->sMatchID3(QStringLiteral("Someone"), QStringLiteral("Amazing Grace"));
        // Every match has reported: the songs found wait for their writes.
        const int found = autoMatch ? 2 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(writes.held(), found, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [store] {
                for (ID3Info *record : store->getID3Map()) {
                    if (record->state != StateMatched && record->state != StateFailed)
                        return false;
                }
                return true;
            }(),
            20000);

        QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);
        QCOMPARE(child<QPushButton>(&view, "autoMatchBtn")->text(), QStringLiteral("Matching"));
        QVERIFY(child<QPushButton>(&view, "saveBtn")->isHidden());
        QVERIFY(!view.saveTip() || !view.saveTip()->isVisible());
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), whileWaiting);
        QCOMPARE(songsWritten(songs), 0);
        for (ID3Info *record : store->getID3Map()) {
            if (record->state == StateMatched)
                QCOMPARE(shownState(view, record->id), StateMatching);
        }

        writes.release();
        waitForMatching(view);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnAllDone);
        QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), afterwards);
        QCOMPARE(songsWritten(songs), found);
        for (ID3Info *record : store->getID3Map()) {
            if (record->state != StateFailed) {
                QCOMPARE(record->state, StateWritten);
                QCOMPARE(shownState(view, record->id), StateWritten);
            }
        }
    }

    // Writes still waiting when the list changes under them: a new import
    // (or two), a removed row. None is dropped, every song found gets its
    // lyrics, closing asks until the last write has reported, and the pair
    // settles then.
    void listChangesWhileWritesWait_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("new import") << "new import";
        QTest::newRow("two new imports") << "two new imports";
        QTest::newRow("a row removed") << "a row removed";
    }

    void listChangesWhileWritesWait()
    {
        QFETCH(QString, change);
        // More songs than writer threads: some writes wait in the pool's
        // queue, not only at the gate.
        const int threads = ID3TaskPool::threadCountFor(std::thread::hardware_concurrency());
        const int count = threads + 2;
        QTemporaryDir first, second;
        QStringList songs;
        for (int i = 0; i < count; ++i) {
            songs << song(first, QStringLiteral("%1.flac").arg(i, 2, 10, QLatin1Char('0')), AudioFixture::Flac,
                          QStringLiteral("Amazing Grace"));
            QVERIFY(!songs.last().isEmpty());
        }
        QVERIFY(!song(second, "x.flac", AudioFixture::Flac, QStringLiteral("Oh! Susanna")).isEmpty());

        LRCMainWindow view;
        view.resize(1273, 676);
        showMatchTabAndDrop(view, {first.path()});
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), count);
        HeldWrites writes;
        child<QPushButton>(&view, "autoMatchBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            [store] {
                for (ID3Info *record : store->getID3Map()) {
                    if (record->result != ResultFound)
                        return false;
                }
                return true;
            }(),
            30000);
        QTRY_COMPARE_WITH_TIMEOUT(writes.held(), threads, 20000);
        QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);

        auto *table = child<TableWidget>(&view, "tableWidget");
        int left = count; // songs of the first import still listed
        if (change.endsWith(QLatin1String("import")) || change.endsWith(QLatin1String("imports"))) {
            Answers answers;
            drop(view, {second.path()});
            QCOMPARE(answers.asked, QStringList{QStringLiteral("Your file is still matching. Upload new filesanyway?")});
            if (change == QLatin1String("two new imports"))
                drop(view, {second.path()});
            QCOMPARE(store->size(), 1);
            QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
            left = 0;
        } else {
            // What the row menu's "Remove" does, to the first row.
            const int id = store->getID3Map().first()->id;
            const int order = store->getID3Map().first()->order;
            table->deletedRow(0);
            store->removeID3Item(id);
            table->resetOrder(order);
            emit table->songCountChange(store->getID3Map().first()->id);
            --left;
            QCOMPARE(view.btnState(), LRCMainWindow::BtnMatching);
        }
        QCOMPARE(songsWritten(songs), 0);

        // Quitting now would cancel writes: closing asks.
        {
            ExitAnswers answers(QStringLiteral("cancelBtn"));
            QCOMPARE(view.closeByMatching(), 2);
            QCOMPARE(answers.asked, QStringList{QStringLiteral("Your file is being matched. Exit now?")});
        }

        writes.release();
        QTRY_COMPARE_WITH_TIMEOUT(songsWritten(songs), count, 30000);
        if (left > 0) {
            waitForMatching(view);
            QCOMPARE(view.btnState(), LRCMainWindow::BtnAllDone);
            QCOMPARE(child<QLabel>(&view, "allSongLab")->text(),
                     QStringLiteral("%1 Songs    %1 Finished    0 Failed").arg(left));
        } else {
            QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
            QCOMPARE(child<QLabel>(&view, "allSongLab")->text(), QStringLiteral("1 Song    0 Finished    0 Failed"));
        }
        // Once every write has reported nothing is left to ask about.
        ExitAnswers stillAsked(QStringLiteral("cancelBtn"));
        QTRY_COMPARE_WITH_TIMEOUT(view.closeByMatching(), 0, 20000);
    }

    // The editor's Match writes the new tags first, then matches the file.
    void editorMatch_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toast");
        QTest::newRow("found") << "Amazing Grace" << QString();
        QTest::newRow("unknown") << "Nobody Sang This" << "No matching results found.";
    }

    void editorMatch()
    {
        QFETCH(QString, title);
        QFETCH(QString, toast);
        QTemporaryDir dir;
        QVERIFY(!song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Something Else")).isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *record = view.currentFile();
        QVERIFY(record);
        const int id = record->id;
        m_server->clearRequests();
        // The lyric files beside the song when the first write reports, on
        // its own thread, before anything else can happen.
        const QString folder = dir.path();
        std::atomic_int lyricFilesAfterWrite{-1};
        const auto watch = connect(
            ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish, this,
            [&lyricFilesAfterWrite, folder](int, int) {
                int none = -1;
                lyricFilesAfterWrite.compare_exchange_strong(none, QDir(folder).entryList({"*.lrc"}).size());
            },
            Qt::DirectConnection);

        emit child<MakeLrcWd>(&view, "rightWd")->sMatchID3(QStringLiteral("Someone"), title);
        QCOMPARE(record->searchKind, int(SearchKindMatchAfterWrite));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kSongsMatch), 1, 20000);
        QCOMPARE(m_server->requests(kSongsMatch).first().query.queryItemValue("keyword"), title);
        // The tag write left no lyric file behind.
        QCOMPARE(lyricFilesAfterWrite.load(), 0);
        disconnect(watch);

        waitForMatching(view);
        ID3Info *after = ID3DataManage::instance()->getID3Item(id);
        QVERIFY(after);
        if (toast.isEmpty()) {
            QTRY_COMPARE(after->state, StateWritten);
            QVERIFY(toastTexts("AutoCloseFailedBox").isEmpty());
        } else {
            QCOMPARE(after->state, StateFailed);
            QCOMPARE(toastTexts("AutoCloseFailedBox"), QStringList{toast});
            settleAnalytics();
            QCOMPARE(events(QStringLiteral("lyrics_auto_match_failed")), 0);
            QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
            waitForToastsToClose();
        }
    }

    // The editor's "Match Lyrics" writes the new tags, then matches: the song
    // goes on naming the lyric file that holds its lyrics, its lyrics frame
    // as it was, until the match's write puts the new lyrics in place. A
    // match that finds nothing leaves the song as it was, and a new import
    // shows its lyrics. At no write's end does the song name a lyric file
    // that is not there.
    void editorMatchKeepsTheSongsLyricFile_data()
    {
        QTest::addColumn<QString>("before");   // "auto match", or the name of a lyric file of the user's own
        QTest::addColumn<QString>("formatAtMatch");
        QTest::addColumn<QString>("title");    // typed into the editor
        QTest::addColumn<QString>("named");    // the lyric file the song names in the end

        QTest::newRow("Srt, no lyrics found") << "auto match" << "Srt" << "Nobody Sang This" << "a.srt";
        QTest::newRow("Srt, then Lrc, no lyrics found") << "auto match" << "Lrc" << "Nobody Sang This" << "a.srt";
        QTest::newRow("Srt, then Txt, no lyrics found") << "auto match" << "Txt" << "Nobody Sang This" << "a.srt";
        QTest::newRow("the user's own file, no lyrics found") << "mine.srt" << "Lrc" << "Nobody Sang This"
                                                              << "mine.srt";
        QTest::newRow("Srt, then Lrc, lyrics found") << "auto match" << "Lrc" << "Oh! Susanna" << "a.lrc";
    }

    void editorMatchKeepsTheSongsLyricFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, formatAtMatch);
        QFETCH(QString, title);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const bool ownFile = before != QLatin1String("auto match");
        const QString ownLyrics = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nMy own\n\n"
                                                 "2\n00:00:03,500 --> 00:00:06,000\nwords\n");
        if (ownFile) {
            QFile file(dir.filePath(before));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ownLyrics.toUtf8()) > 0);
        }
        const QString audio = song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"),
                                   ownFile ? dir.filePath(before) : QString());
        QVERIFY(!audio.isEmpty());
        ID3DataManage *store = ID3DataManage::instance();
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Srt"));
        auto view = std::make_unique<LRCMainWindow>();
        showMatchTabAndDrop(*view, {dir.path()});
        ID3Info *record = view->currentFile();
        QVERIFY(record);
        if (!ownFile) {
            child<QPushButton>(view.get(), "autoMatchBtn")->click();
            waitForMatching(*view);
            QTRY_COMPARE_WITH_TIMEOUT(record->state, StateWritten, 20000);
            QCOMPARE(pathTagOf(audio), dir.filePath(QStringLiteral("a.srt")));
        }
        const QString firstFile = ownFile ? dir.filePath(before) : dir.filePath(QStringLiteral("a.srt"));
        QFile lyricFile(firstFile);
        QVERIFY(lyricFile.open(QIODevice::ReadOnly));
        const QByteArray lyricBytes = lyricFile.readAll();
        lyricFile.close();
        const QString frames = lyricsFramesOf(audio);

        // Every write, as it reports on its own thread: the file the song
        // names is there.
        QMutex mutex;
        QStringList namedMissing;
        int writes = 0;
        const auto watch = connect(
            store, &ID3DataManage::sWriteID3Finish, this,
            [&](int, int) {
                const QString path = pathTagOf(audio);
                QMutexLocker locker(&mutex);
                ++writes;
                if (!path.isEmpty() && !QFile::exists(path))
                    namedMissing << path;
            },
            Qt::DirectConnection);

        Config::Instance()->setSettingDownloadFormat(formatAtMatch);
        auto *editor = child<MakeLrcWd>(view.get(), "rightWd");
        auto *titleEdit = child<QLineEdit>(editor, "lineEditTitle");
        titleEdit->selectAll();
        QTest::keyClicks(titleEdit, title);
        child<QPushButton>(editor, "matchLyBtn")->click();
        const bool found = title != QLatin1String("Nobody Sang This");
        // The tags' write, then the match, and for lyrics found their write.
        const auto writesSeen = [&] {
            QMutexLocker locker(&mutex);
            return writes;
        };
        QTRY_COMPARE_WITH_TIMEOUT(writesSeen(), found ? 2 : 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(record->state, found ? StateWritten : StateFailed, 30000);
        waitForMatching(*view);
        disconnect(watch);
        {
            QMutexLocker locker(&mutex);
            QCOMPARE(writes, found ? 2 : 1);
            QCOMPARE(namedMissing, QStringList());
        }
        QCOMPARE(pathTagOf(audio), dir.filePath(named));
        QVERIFY(QFile::exists(dir.filePath(named)));
        QVERIFY(lyricFile.open(QIODevice::ReadOnly));
        QCOMPARE(lyricFile.readAll(), lyricBytes);
        lyricFile.close();
        if (found) {
            QVERIFY(lyricsFramesOf(audio) != frames);
            return;
        }
        QCOMPARE(lyricsFramesOf(audio), frames);

        // As after a restart: a new import reads the song's lyrics again.
        view.reset();
        store->clearAll();
        QTRY_COMPARE_WITH_TIMEOUT(store->pendingWrites(), 0, 20000);
        LRCMainWindow again;
        showMatchTabAndDrop(again, {dir.path()});
        ID3Info *imported = again.currentFile();
        QVERIFY(imported);
        QCOMPARE(imported->lyricsPath, dir.filePath(named));
        QVERIFY(!imported->srtLyrics.isEmpty() || !imported->syncedLyrics.isEmpty()
                || !imported->plainLyrics.isEmpty());
        if (ownFile)
            QCOMPARE(imported->srtLyrics, ownLyrics);
    }

    // The editor's Save replaces the lyric file the song's match wrote, save
    // after save, and never a lyric file of the user's beside the song.
    void editorSaveReplacesTheSongsLyricFile_data()
    {
        QTest::addColumn<bool>("ownFile"); // a lyric file of the user's beside the song
        QTest::addColumn<QString>("written");
        QTest::newRow("the match's lyric file") << false << "a.lrc";
        QTest::newRow("beside the user's own") << true << "a(1).lrc";
    }

    void editorSaveReplacesTheSongsLyricFile()
    {
        QFETCH(bool, ownFile);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString audio = song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        const QByteArray own("[00:01.00]the user's own words\n");
        if (ownFile) {
            QFile file(dir.filePath(QStringLiteral("a.lrc")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(own) == own.size());
        }
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *record = view.currentFile();
        QVERIFY(record);
        child<QPushButton>(&view, "autoMatchBtn")->click();
        waitForMatching(view);
        QTRY_COMPARE_WITH_TIMEOUT(record->state, StateWritten, 20000);
        const QString lyricFile = dir.filePath(written);
        QCOMPARE(record->lyricsPath, lyricFile);

        QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        for (const QString &edit : {QStringLiteral("[00:02.00]first edit"), QStringLiteral("[00:03.00]second edit")}) {
            reports.clear();
            MakeLrcWd *editor = editLyrics(view, edit);
            child<QPushButton>(editor, "saveBtn")->click();
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
            QCOMPARE(reports.first().at(1).toInt(), 0);

            QFile lyrics(lyricFile);
            QVERIFY(lyrics.open(QIODevice::ReadOnly));
            QCOMPARE(lyrics.readAll(), QByteArray("\xEF\xBB\xBF") + edit.toUtf8());
            QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
            QStringList wanted{QStringLiteral("a.mp3"), written};
            if (ownFile)
                wanted << QStringLiteral("a.lrc");
            wanted.sort();
            QCOMPARE(files, wanted);
            QCOMPARE(record->lyricsPath, lyricFile);
            TagLib::MPEG::File file(QFile::encodeName(audio).constData());
            QVERIFY(file.isValid() && file.ID3v2Tag());
            auto *path = TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "PATH");
            QVERIFY(path);
            QCOMPARE(text(path->fieldList().back()), lyricFile);
        }
        if (ownFile) {
            QFile file(dir.filePath(QStringLiteral("a.lrc")));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), own);
        }
    }

    // The editor's text (LRC, SubRip or plain lines) is saved in the lyric
    // format set, whichever way the save comes (Save, the question as the
    // window closes, the question as another file is picked), also when the
    // format changed since the last save of the song: the lyric file and the
    // song's lyrics frame both hold the edit.
    void editorSaveInTheFormatSet_data()
    {
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("firstFormat");
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("firstWritten");
        QTest::addColumn<QString>("secondText");
        QTest::addColumn<QString>("secondFormat");
        QTest::addColumn<QString>("how"); // of the second save: "save", "close" or "switch"
        QTest::addColumn<QString>("secondFile");
        QTest::addColumn<QString>("secondWritten");

        const QString lrc = QStringLiteral("[00:12.50]First line\n[00:15.00]Second line");
        const QString lrcAsSrt = QStringLiteral("1\n00:00:12,500 --> 00:00:15,000\nFirst line\n\n"
                                                "2\n00:00:15,000 --> 00:00:19,000\nSecond line\n\n");
        const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n"
                                           "2\n00:00:03,500 --> 00:00:07,500\nWorld\n");
        const QString srtAsLrc = QStringLiteral("[00:01.00]Hello\n[00:03.50]World");
        const QString srtAsTxt = QStringLiteral("Hello\nWorld");
        const QString plain = QStringLiteral("Amazing grace\nHow sweet the sound");

        QTest::newRow("SubRip as Srt, then as Lrc") << srt << "Srt" << "a.srt" << srt
                                                    << QString(srt).replace("World", "Word") << "Lrc" << "save"
                                                    << "a.lrc" << QString(srtAsLrc).replace("World", "Word");
        QTest::newRow("LRC as Lrc, then SubRip as Txt") << lrc << "Lrc" << "a.lrc" << lrc << srt << "Txt" << "save"
                                                        << "a.txt" << srtAsTxt;
        // Lines without times are never SubRip cues: they go to an LRC name.
        QTest::newRow("plain as Srt, then LRC as Srt as the window closes")
            << plain << "Srt" << "a.lrc" << plain << lrc << "Srt" << "close" << "a.srt" << lrcAsSrt;
        QTest::newRow("SubRip as Txt, then plain as Lrc as another file is picked")
            << srt << "Txt" << "a.txt" << srtAsTxt << plain << "Lrc" << "switch" << "a.lrc" << plain;
        QTest::newRow("LRC as Txt, then SubRip as Srt as the window closes")
            << lrc << "Txt" << "a.txt" << lrc << srt << "Srt" << "close" << "a.srt" << srt;
        QTest::newRow("plain as Txt, then LRC as Srt as another file is picked")
            << plain << "Txt" << "a.txt" << plain << lrc << "Srt" << "switch" << "a.srt" << lrcAsSrt;
    }

    void editorSaveInTheFormatSet()
    {
        QFETCH(QString, firstText);
        QFETCH(QString, firstFormat);
        QFETCH(QString, firstFile);
        QFETCH(QString, firstWritten);
        QFETCH(QString, secondText);
        QFETCH(QString, secondFormat);
        QFETCH(QString, how);
        QFETCH(QString, secondFile);
        QFETCH(QString, secondWritten);
        QTemporaryDir dir;
        const QString audio = song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        QVERIFY(!song(dir, "b.flac", AudioFixture::Flac, QStringLiteral("Other")).isEmpty());
        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        ID3Info *record = view->currentFile();
        QVERIFY(record);
        QCOMPARE(record->path, audio);
        ID3Info *other = ID3DataManage::instance()->getNextItem(record->id);
        QVERIFY(other);
        int quits = 0;
        ShutdownSequence::Steps steps;
        steps.killApp = [&quits] { ++quits; };
        window.shutdownSequence()->setSteps(steps);
        QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);

        const auto saved = [&](const QString &name, const QString &written) {
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
            QCOMPARE(reports.first().at(0).toInt(), record->id);
            QCOMPARE(reports.first().at(1).toInt(), 0);
            reports.clear();
            const QString lyricFile = dir.filePath(name);
            QFile lyrics(lyricFile);
            QVERIFY2(lyrics.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(lyrics.readAll(), QByteArray("\xEF\xBB\xBF") + written.toUtf8());
            TagLib::MPEG::File file(QFile::encodeName(audio).constData());
            QVERIFY(file.isValid() && file.ID3v2Tag());
            auto *path = TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "PATH");
            QVERIFY(path);
            QCOMPARE(text(path->fieldList().back()), lyricFile);
            const TagLib::ID3v2::FrameList frames = file.ID3v2Tag()->frameList("USLT");
            QCOMPARE(int(frames.size()), 1);
            const auto *frame = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frames.front());
            QVERIFY(frame);
            QCOMPARE(text(frame->text()), written);
        };

        Config::Instance()->setSettingDownloadFormat(firstFormat);
        child<QPushButton>(editLyrics(*view, firstText), "saveBtn")->click();
        saved(firstFile, firstWritten);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(toastTexts("AutoCloseMessageBox").count(QStringLiteral("Saved successfully.")), 1);
        QTRY_COMPARE(record->state, StateWritten);

        Config::Instance()->setSettingDownloadFormat(secondFormat);
        MakeLrcWd *editor = editLyrics(*view, secondText);
        QVERIFY(editor->getIsChange());
        if (how == QLatin1String("save")) {
            child<QPushButton>(editor, "saveBtn")->click();
        } else {
            Answers answers(QStringLiteral("tryBtn"));
            if (how == QLatin1String("close"))
                window.close();
            else
                view->onSelectTableItem(other);
            QCOMPARE(answers.asked.size(), 1);
        }
        saved(secondFile, secondWritten);
        // The workspace hears of the write after the store says it ended.
        QTRY_COMPARE(record->state, StateWritten);
        if (how == QLatin1String("close"))
            QTRY_COMPARE(quits, 1);
    }

    // A save with no lyrics to write fails and says so: the lyric file and
    // the song keep the lyrics saved before, and the row its tick from then.
    void editorSaveOfNothingFails()
    {
        QTemporaryDir dir;
        const QString audio = song(dir, "a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *record = view.currentFile();
        QVERIFY(record);
        QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        const QString words = QStringLiteral("[00:01.00]Amazing grace");
        child<QPushButton>(editLyrics(view, words), "saveBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
        QCOMPARE(reports.takeFirst().at(1).toInt(), 0);
        const QString lyricFile = dir.filePath(QStringLiteral("a.lrc"));
        QFile before(lyricFile);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray lyricBytes = before.readAll();
        QCOMPARE(lyricBytes, QByteArray("\xEF\xBB\xBF") + words.toUtf8());
        QFile song(audio);
        QVERIFY(song.open(QIODevice::ReadOnly));
        const QByteArray songBytes = song.readAll();
        song.close();
        QTRY_VERIFY(toastTexts("AutoCloseMessageBox").contains(QStringLiteral("Saved successfully.")));

        child<QPushButton>(editLyrics(view, QStringLiteral(" \n")), "saveBtn")->click();

        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
        QCOMPARE(reports.first().at(1).toInt(), -1);
        QTRY_COMPARE(toastTexts("AutoCloseFailedBox"), QStringList{QStringLiteral("Save failed.")});
        QFile after(lyricFile);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), lyricBytes);
        QVERIFY(song.open(QIODevice::ReadOnly));
        QCOMPARE(song.readAll(), songBytes);
        QTRY_COMPARE(record->state, StateWritten);
    }

    // With "Save lyrics as local files" off, lyrics found by Auto Match or
    // saved from the editor are kept in the song's lyrics frame where the
    // song has one (MP3, FLAC) and lyrics tags are on: the row and the editor
    // say they were saved, and a new import of the folder finds them. Kept
    // in no place (an M4A or WMA song; any song with lyrics tags off too),
    // the tags are written all the same, but the row and the editor say the
    // lyrics were not saved and name the setting that keeps them for the
    // song, and a new import finds the song without lyrics. No lyric file
    // is written either way; the "PATH" tag names it all the same.
    void lyricsWithoutLyricFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("lyricsTags"); // "Save Lyrics to ID3 Tags" on
        QTest::addColumn<bool>("editorSave"); // else Auto Match
        QTest::addColumn<QString>("notSaved"); // what the row and the editor say; empty: saved

        const QString localOnly =
            QStringLiteral("Lyrics not saved: turn on \"Save lyrics as local files\" in Settings.");
        const QString either = QStringLiteral("Lyrics not saved: turn on \"Save lyrics as local files\" or \"Save "
                                              "Lyrics to ID3 Tags (USLT formats)\" in Settings.");
        for (const bool editorSave : {false, true}) {
            const QString route = editorSave ? QStringLiteral(", editor's Save") : QStringLiteral(", Auto Match");
            for (const bool tags : {true, false}) {
                const QString settings = tags ? QStringLiteral("lyrics tags") : QStringLiteral("neither setting");
                for (const AudioFixture::Format format :
                     {AudioFixture::Mp3, AudioFixture::Flac, AudioFixture::M4a, AudioFixture::Wma}) {
                    const bool frame = format == AudioFixture::Mp3 || format == AudioFixture::Flac;
                    QTest::newRow(qPrintable(AudioFixture::suffix(format) + QStringLiteral(", ") + settings + route))
                        << int(format) << tags << editorSave << (frame && tags ? QString() : frame ? either : localOnly);
                }
            }
        }
    }

    void lyricsWithoutLyricFiles()
    {
        QFETCH(int, format);
        QFETCH(bool, lyricsTags);
        QFETCH(bool, editorSave);
        QFETCH(QString, notSaved);
        Config::Instance()->setSaveLyricsAsLocal(false);
        Config::Instance()->setSaveLyricsAsTag(lyricsTags);
        QTemporaryDir dir;
        const QString suffix = AudioFixture::suffix(AudioFixture::Format(format));
        const QString audio =
            song(dir, QStringLiteral("syne.") + suffix, AudioFixture::Format(format), QStringLiteral("Auld Lang Syne"));
        QVERIFY(!audio.isEmpty());
        const QString lyricFile = dir.filePath(QStringLiteral("syne.lrc"));
        const QString edit = QStringLiteral("[00:01.00]My own first line\n[00:02.00]My own second line");
        const bool saved = notSaved.isEmpty();
        QString lrc; // the lyrics as the lyric file and the lyrics frame take them
        {
            LRCMainWindow view;
            showMatchTabAndDrop(view, {dir.path()});
            ID3Info *record = view.currentFile();
            QVERIFY(record);
            QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
            if (editorSave) {
                child<QPushButton>(editLyrics(view, edit), "saveBtn")->click();
            } else {
                child<QPushButton>(&view, "autoMatchBtn")->click();
                waitForMatching(view);
            }
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
            // The tags are written either way.
            QCOMPARE(reports.first().at(1).toInt(), 0);
            QTRY_COMPARE(record->state, saved ? StateWritten : StateFailed);
            lrc = recordLyrics(*record, LyricsForm::LrcFile);
            QVERIFY(lrc.contains(editorSave ? QStringLiteral("My own second line") : QStringLiteral("auld acquaintance")));

            QCOMPARE(shownState(view, record->id), saved ? StateWritten : StateFailed);
            const QString toolTip = stateToolTip(view, record->id);
            if (saved)
                QVERIFY2(toolTip.contains(QStringLiteral("Matched")), qPrintable(toolTip));
            else
                QCOMPARE(toolTip, notSaved);
            QCOMPARE(finishedShown(view), saved ? 1 : 0);
            QVERIFY(child<QLabel>(&view, "allSongLab")->text().endsWith(saved ? "0 Failed" : "1 Failed"));
            if (editorSave) {
                if (saved) {
                    QTRY_VERIFY(toastTexts("AutoCloseMessageBox").contains(QStringLiteral("Saved successfully.")));
                } else {
                    QTRY_COMPARE(toastTexts("AutoCloseFailedBox"), QStringList{notSaved});
                    QVERIFY(!toastTexts("AutoCloseMessageBox").contains(QStringLiteral("Saved successfully.")));
                }
            } else if (!saved) {
                // The tip says every lyric was saved: not here.
                QVERIFY(!view.saveTip() || !view.saveTip()->isVisible());
            }
        }

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(audio).fileName()});
        const QPair<QString, QString> song = pathAndLyricsFrameOf(audio);
        QCOMPARE(song.first, lyricFile);
        QCOMPARE(song.second, saved ? lrc : QString());

        // Started again, the folder added again.
        ID3DataManage::instance()->clearAll();
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *again = view.currentFile();
        QVERIFY(again);
        QCOMPARE(again->state, saved ? StateHandled : StateMissing);
        QCOMPARE(shownState(view, again->id), saved ? StateHandled : StateMissing);
        QCOMPARE(recordLyrics(*again, LyricsForm::LrcFile), saved ? lrc : QString());
        if (saved)
            QCOMPARE(child<QTextEdit>(child<MakeLrcWd>(&view, "rightWd"), "textEdit")->toPlainText(),
                     withoutLrcStamps(lrc));
        QCOMPARE(child<QLabel>(&view, "fixiLabel")->text(),
                 QStringLiteral("<span style='color:#1C8DFC;'>%1</span> File Without Lyrics.").arg(saved ? 0 : 1));
        // A song with its lyrics is not matched again, which would replace them.
        QCOMPARE(child<QPushButton>(&view, "autoMatchBtn")->isEnabled(), !saved);
        waitForToastsToClose();
    }

    // Lyrics found and kept in no place leave the song to be matched again:
    // once the setting the row names is on, the next Auto Match saves them.
    void notSavedLyricsMatchedAgain()
    {
        Config::Instance()->setSaveLyricsAsLocal(false);
        QTemporaryDir dir;
        const QString audio = song(dir, QStringLiteral("syne.m4a"), AudioFixture::M4a, QStringLiteral("Auld Lang Syne"));
        QVERIFY(!audio.isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *record = view.currentFile();
        QVERIFY(record);
        QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        auto *autoMatch = child<QPushButton>(&view, "autoMatchBtn");
        autoMatch->click();
        waitForMatching(view);
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
        QTRY_COMPARE(record->state, StateFailed);
        QVERIFY(stateToolTip(view, record->id).contains(QStringLiteral("\"Save lyrics as local files\"")));
        QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        QVERIFY(autoMatch->isEnabled());

        // The row's retry, by a title the catalogue does not know: the row
        // says the match failed, no longer that lyrics were not saved.
        record->title = QStringLiteral("A Song Nobody Wrote");
        stateCell(view, record->id)->onClicked();
        QTRY_VERIFY(toastTexts("AutoCloseFailedBox").contains(QStringLiteral("No matching results found.")));
        QCOMPARE(record->state, StateFailed);
        QCOMPARE(stateToolTip(view, record->id), QStringLiteral("Failed. Retry>"));
        record->title = QStringLiteral("Auld Lang Syne");

        Config::Instance()->setSaveLyricsAsLocal(true);
        reports.clear();
        autoMatch->click();
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
        QCOMPARE(reports.first().at(1).toInt(), 0);
        QTRY_COMPARE(record->state, StateWritten);
        waitForMatching(view);
        const QString lyricFile = dir.filePath(QStringLiteral("syne.lrc"));
        QCOMPARE(record->lyricsPath, lyricFile);
        QFile lyrics(lyricFile);
        QVERIFY(lyrics.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(lyrics.readAll()).contains(QStringLiteral("auld acquaintance")));
        QCOMPARE(finishedShown(view), 1);
        QVERIFY(stateToolTip(view, record->id).contains(QStringLiteral("Matched")));
        waitForToastsToClose();
    }

    // A song that holds lyrics of its own in its lyrics frame (tagged
    // elsewhere; or naming a lyric file, of another name, that is gone) is
    // shown with them, counted as having its lyrics, and Auto Match, which
    // matches the song beside it, leaves its file byte for byte.
    void songsOwnLyricsFrame_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("pathTag");
        QTest::newRow("mp3") << int(AudioFixture::Mp3) << QString();
        QTest::newRow("flac") << int(AudioFixture::Flac) << QString();
        QTest::newRow("mp3 naming a lyric file that is gone") << int(AudioFixture::Mp3) << "gone/words.lrc";
    }

    void songsOwnLyricsFrame()
    {
        QFETCH(int, format);
        QFETCH(QString, pathTag);
        QTemporaryDir dir;
        const QString suffix = AudioFixture::suffix(AudioFixture::Format(format));
        const QString own = song(dir, QStringLiteral("grace.") + suffix, AudioFixture::Format(format),
                                 QStringLiteral("Amazing Grace"), pathTag.isEmpty() ? QString() : dir.filePath(pathTag));
        const QString other = song(dir, QStringLiteral("syne.flac"), AudioFixture::Flac, QStringLiteral("Auld Lang Syne"));
        QVERIFY(!own.isEmpty() && !other.isEmpty());
        const QString words = QStringLiteral("My own words\nsung my own way");
        QVERIFY(addOwnLyricsFrame(own, words));
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        const QByteArray before = ownFile.readAll();
        ownFile.close();

        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        QTRY_COMPARE(ID3DataManage::instance()->getID3Map().size(), 2);
        ID3Info *record = nullptr;
        ID3Info *otherRecord = nullptr;
        for (ID3Info *info : ID3DataManage::instance()->getID3Map())
            (info->path == own ? record : otherRecord) = info;
        QVERIFY(record && otherRecord);
        QCOMPARE(record->state, StateHandled);
        QCOMPARE(shownState(view, record->id), StateHandled);
        QCOMPARE(recordLyrics(*record, LyricsForm::Editable), words);
        QCOMPARE(child<QLabel>(&view, "fixiLabel")->text(),
                 QStringLiteral("<span style='color:#1C8DFC;'>1</span> File Without Lyrics."));
        view.onSelectTableItem(record);
        QCOMPARE(child<QTextEdit>(child<MakeLrcWd>(&view, "rightWd"), "textEdit")->toPlainText(), words);

        QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
        child<QPushButton>(&view, "autoMatchBtn")->click();
        waitForMatching(view);
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
        QCOMPARE(reports.first().at(0).toInt(), otherRecord->id);
        QTRY_COMPARE(otherRecord->state, StateWritten);
        QCOMPARE(record->state, StateHandled);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        QVERIFY(ownFile.readAll() == before);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("grace*")}, QDir::Files),
                 QStringList{QFileInfo(own).fileName()});
        waitForToastsToClose();
    }

    // Lyrics matched into the song and its lyric file, then edited and saved
    // with "Save lyrics as local files" turned off: the edit is said saved,
    // and after a restart the folder added again shows it, as the next edit
    // and save start from it (not from the lyrics before the first edit).
    void editSavedAfterLyricFilesTurnedOff_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("mp3") << int(AudioFixture::Mp3);
        QTest::newRow("flac") << int(AudioFixture::Flac);
    }

    void editSavedAfterLyricFilesTurnedOff()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString suffix = AudioFixture::suffix(AudioFixture::Format(format));
        const QString audio = song(dir, QStringLiteral("Amazing Grace.") + suffix, AudioFixture::Format(format),
                                   QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        const QString lyricFile = dir.filePath(QStringLiteral("Amazing Grace.lrc"));
        {
            LRCMainWindow view;
            showMatchTabAndDrop(view, {dir.path()});
            ID3Info *record = view.currentFile();
            QVERIFY(record);
            QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
            child<QPushButton>(&view, "autoMatchBtn")->click();
            waitForMatching(view);
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
            QTRY_COMPARE(record->state, StateWritten);
            QVERIFY(QFileInfo::exists(lyricFile));
            QCOMPARE(pathAndLyricsFrameOf(audio).first, lyricFile);
        }

        Config::Instance()->setSaveLyricsAsLocal(false);
        for (int edit = 1; edit <= 2; ++edit) {
            ID3DataManage::instance()->clearAll();
            LRCMainWindow view;
            showMatchTabAndDrop(view, {dir.path()});
            ID3Info *record = view.currentFile();
            QVERIFY(record);
            QCOMPARE(record->state, StateHandled);
            // The lyrics as they are, with one line more.
            const QString lyrics = recordLyrics(*record, LyricsForm::Editable);
            QVERIFY(lyrics.contains(QStringLiteral("amazing grace"), Qt::CaseInsensitive));
            const QString edited = lyrics + QStringLiteral("\n[05:00.00]my edit %1").arg(edit);
            QSignalSpy reports(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish);
            child<QPushButton>(editLyrics(view, edited), "saveBtn")->click();
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 20000);
            QCOMPARE(reports.first().at(1).toInt(), 0);
            QTRY_VERIFY(toastTexts("AutoCloseMessageBox").contains(QStringLiteral("Saved successfully.")));
            waitForToastsToClose();

            // Started again, the folder added again: the edit, once.
            ID3DataManage::instance()->clearAll();
            LRCMainWindow again;
            showMatchTabAndDrop(again, {dir.path()});
            ID3Info *shown = again.currentFile();
            QVERIFY(shown);
            QCOMPARE(shown->state, StateHandled);
            QCOMPARE(recordLyrics(*shown, LyricsForm::Editable), edited);
            QCOMPARE(child<QTextEdit>(child<MakeLrcWd>(&again, "rightWd"), "textEdit")->toPlainText(),
                     withoutLrcStamps(edited));
            QCOMPARE(pathAndLyricsFrameOf(audio), qMakePair(lyricFile, edited));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // Leaving a file with unsaved edits asks once; a match report for that
    // file arriving meanwhile leaves the user's text to be saved.
    void unsavedEditsOnSelection_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("reportMeanwhile");
        QTest::newRow("Yes") << true << false;
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("Yes with a report meanwhile") << true << true;
    }

    void unsavedEditsOnSelection()
    {
        QFETCH(bool, yes);
        QFETCH(bool, reportMeanwhile);
        QTemporaryDir dir;
        QVERIFY(!song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("First")).isEmpty());
        QVERIFY(!song(dir, "b.flac", AudioFixture::Flac, QStringLiteral("Second")).isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3DataManage *store = ID3DataManage::instance();
        ID3Info *first = view.currentFile();
        QVERIFY(first);
        ID3Info *second = store->getNextItem(first->id);
        QVERIFY(second);

        MakeLrcWd *editor = editLyrics(view, QStringLiteral("[00:01.00]my own words"));
        QVERIFY(editor->getIsChange());

        ID3Info report = *first;
        report.syncedLyrics = QStringLiteral("[00:01.00]the server's words");
        report.result = ResultFound;
        report.state = StateMatched;
        Answers answers(yes ? QStringLiteral("tryBtn") : QStringLiteral("cancelBtn"), [&]() {
            if (reportMeanwhile) {
                emit store->sSearchID3Finish(&report, 0);
                QCoreApplication::processEvents();
            }
        });
        view.onSelectTableItem(second);
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(view.currentFile(), second);
        if (yes) {
            QCOMPARE(first->syncedLyrics, QStringLiteral("[00:01.00]my own words"));
            QCOMPARE(first->searchKind, int(SearchKindEditorSave));
            QTRY_COMPARE_WITH_TIMEOUT(first->searchKind, int(SearchKindNone), 20000);
        } else {
            QVERIFY(first->syncedLyrics.isEmpty());
            QCOMPARE(first->searchKind, int(SearchKindNone));
        }
    }

    void removingLastRow()
    {
        QTemporaryDir dir;
        QVERIFY(!song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("First")).isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        QCOMPARE(view.btnState(), LRCMainWindow::BtnWaitMatch);
        auto *table = child<TableWidget>(&view, "tableWidget");
        // What the row menu's "Delete" does.
        const int id = view.currentFile()->id;
        table->deletedRow(0);
        ID3DataManage::instance()->removeID3Item(id);
        emit table->songCountChange(-1);
        QCOMPARE(table->tableCount(), 0);
        QCOMPARE(currentPage(view), QStringLiteral("pageLocal"));
        QVERIFY(!view.currentFile());
        QVERIFY(child<QWidget>(&view, "playWd")->isHidden());
        QCOMPARE(view.btnState(), LRCMainWindow::BtnNothing);
    }

    // Closing the main window with unsaved edits or while matching.
    void closing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unsaved, Yes, saved") << "save" << true;
        QTest::newRow("unsaved, Yes, save fails") << "save fails" << false;
        QTest::newRow("unsaved, Exit Program") << "exit" << true;
        QTest::newRow("matching, Yes") << "matching yes" << true;
        QTest::newRow("matching, Cancel") << "matching cancel" << false;
        // The question stays up when the match ends meanwhile, and the
        // answer given is the one acted on.
        QTest::newRow("matching, ends while asked, Yes") << "matching ends yes" << true;
        QTest::newRow("matching, ends while asked, Cancel") << "matching ends cancel" << false;
    }

    void closing()
    {
        QFETCH(QString, situation);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        const QString audio = song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());

        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        QVERIFY(view);
        QCOMPARE(view->parentWidget()->objectName(), QStringLiteral("lrc_page"));
        QVERIFY(view->currentFile());

        QString button = QStringLiteral("tryBtn");
        if (situation.startsWith(QLatin1String("matching"))) {
            child<QPushButton>(view, "autoMatchBtn")->click();
            if (situation.endsWith(QLatin1String("cancel")))
                button = QStringLiteral("cancelBtn");
        } else {
            editLyrics(*view, QStringLiteral("[00:01.00]mine"));
            if (situation == QLatin1String("exit"))
                button = QStringLiteral("cancelBtn");
            if (situation == QLatin1String("save fails"))
                QVERIFY(QFile::remove(audio)); // nothing left to write into
        }

        std::function<void()> whileOpen;
        bool questionStayed = false;
        if (situation.startsWith(QLatin1String("matching ends"))) {
            whileOpen = [&] {
                auto *question = view->findChild<QDialog *>(QString::fromLatin1(LRCMainWindow::kMatchingQuestionName));
                if (!question || !question->isVisible())
                    return;
                waitForMatching(*view);
                QTest::qWait(50); // whatever the end of the match queued
                questionStayed = question->isVisible();
            };
        }
        int quits = 0;
        ShutdownSequence::Steps steps;
        steps.killApp = [&quits] { ++quits; };
        window.shutdownSequence()->setSteps(steps);
        Answers answers(button, whileOpen);
        window.close();
        if (situation.startsWith(QLatin1String("matching ends")))
            QVERIFY(questionStayed);
        // One question, answered once: no close reminder follows it.
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.runs, 1);
        if (situation.startsWith(QLatin1String("matching"))) {
            QCOMPARE(answers.asked.first(), QStringLiteral("Your file is being matched. Exit now?"));
        } else {
            QCOMPARE(answers.asked.first(),
                     QStringLiteral("You have unsaved changes. Do you want\nto save before exiting?"));
        }
        if (situation.startsWith(QLatin1String("save"))) {
            // The window waits for the write.
            QVERIFY(window.isVisible());
            if (closes) {
                QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
                QCOMPARE(answers.asked.size(), 1);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(toastTexts("AutoCloseFailedBox"), QStringList{QStringLiteral("Save failed.")},
                                          20000);
                QVERIFY(window.isVisible());
                waitForToastsToClose();
            }
        } else {
            QCOMPARE(!window.isVisible(), closes);
            QTRY_COMPARE(quits, closes ? 1 : 0);
            QCOMPARE(window.shutdownSequence()->isStarted(), closes);
        }
        if (view->btnState() == LRCMainWindow::BtnMatching)
            waitForMatching(*view);
        QTest::qWait(50);
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.runs, 1);
    }

    // Closing the main window while lyrics found, or saved, wait to be
    // written asks the match's exit question; whatever the answer, no song
    // counted finished is without its lyrics, and after "Cancel" the writes
    // end and count. When the last write lands while the question is up,
    // the question stays until answered: "Yes" quits once, with the lyrics
    // on disk; "Cancel" keeps the window, and nothing more is asked.
    void closingWithWritesPending_data()
    {
        QTest::addColumn<QString>("pending"); // "matches" (Auto Match) or "save" (the editor's)
        QTest::addColumn<QString>("answer");  // "yes" or "cancel"
        QTest::addColumn<bool>("writtenWhileAsked");
        // Edits left unsaved in the editor, answered "Exit Program" first.
        QTest::addColumn<bool>("unsaved");

        QTest::newRow("Auto Match, Yes") << "matches" << "yes" << false << false;
        QTest::newRow("Auto Match, Cancel") << "matches" << "cancel" << false << false;
        QTest::newRow("Auto Match, written while asked, Yes") << "matches" << "yes" << true << false;
        QTest::newRow("Auto Match, written while asked, Cancel") << "matches" << "cancel" << true << false;
        QTest::newRow("Auto Match, unsaved edits left, Yes") << "matches" << "yes" << false << true;
        QTest::newRow("Auto Match, unsaved edits left, Cancel") << "matches" << "cancel" << false << true;
        QTest::newRow("editor save, Yes") << "save" << "yes" << false << false;
        QTest::newRow("editor save, Cancel") << "save" << "cancel" << false << false;
        QTest::newRow("editor save, written while asked, Yes") << "save" << "yes" << true << false;
        QTest::newRow("editor save, written while asked, Cancel") << "save" << "cancel" << true << false;
    }

    void closingWithWritesPending()
    {
        QFETCH(QString, pending);
        QFETCH(QString, answer);
        QFETCH(bool, writtenWhileAsked);
        QFETCH(bool, unsaved);
        const bool closes = answer == QLatin1String("yes");
        const bool matches = pending == QLatin1String("matches");
        QTemporaryDir dir;
        QStringList songs{song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"))};
        if (matches) {
            songs << song(dir, "b.flac", AudioFixture::Flac, QStringLiteral("Oh! Susanna"))
                  << song(dir, "z.flac", AudioFixture::Flac, QStringLiteral("A Song Nobody Wrote"));
        }
        for (const QString &path : qAsConst(songs))
            QVERIFY(!path.isEmpty());

        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), songs.size());
        std::unique_ptr<HeldWrites> writes;
        QSignalSpy reports(store, &ID3DataManage::sWriteID3Finish);
        const QString words = QStringLiteral("[00:01.00]my last words");
        if (matches) {
            writes = std::make_unique<HeldWrites>();
            child<QPushButton>(view, "autoMatchBtn")->click();
            QTRY_COMPARE_WITH_TIMEOUT(writes->held(), 2, 20000);
            // The unknown song has reported too.
            QTRY_VERIFY_WITH_TIMEOUT(
                [store] {
                    for (ID3Info *record : store->getID3Map()) {
                        if (record->state == StateFailed)
                            return true;
                    }
                    return false;
                }(),
                20000);
        } else {
            // Matched and written first; then a save from the editor waits.
            child<QPushButton>(view, "autoMatchBtn")->click();
            waitForMatching(*view);
            QCOMPARE(view->btnState(), LRCMainWindow::BtnAllDone);
            QCOMPARE(songsWritten(songs), 1);
            writes = std::make_unique<HeldWrites>();
            reports.clear();
            MakeLrcWd *editor = editLyrics(*view, words);
            child<QPushButton>(editor, "saveBtn")->click();
            QVERIFY(!editor->getIsChange());
            QTRY_COMPARE_WITH_TIMEOUT(writes->held(), 1, 20000);
        }
        // Nothing counts finished while its lyrics wait.
        QCOMPARE(finishedShown(*view), 0);
        // Leaving the edits unsaved is no answer about the lyrics found.
        if (unsaved)
            editLyrics(*view, QStringLiteral("[00:01.00]never saved"));

        std::function<void()> whileOpen;
        bool questionStayed = false;
        if (writtenWhileAsked) {
            whileOpen = [&] {
                auto *question = view->findChild<QDialog *>(QString::fromLatin1(LRCMainWindow::kMatchingQuestionName));
                if (!question)
                    return;
                writes->release();
                // The last write lands, and the workspace settles, under the
                // question.
                QTRY_COMPARE_WITH_TIMEOUT(reports.size(), matches ? 2 : 1, 20000);
                QTRY_COMPARE_WITH_TIMEOUT(finishedShown(*view), matches ? 2 : 1, 20000);
                QTRY_VERIFY_WITH_TIMEOUT(view->btnState() != LRCMainWindow::BtnMatching, 20000);
                QTest::qWait(50);
                questionStayed = question->isVisible();
            };
        }
        int quits = 0;
        ShutdownSequence::Steps steps;
        steps.killApp = [&quits] { ++quits; };
        window.shutdownSequence()->setSteps(steps);
        ExitAnswers answers(answer == QLatin1String("yes") ? QStringLiteral("tryBtn") : QStringLiteral("cancelBtn"),
                            whileOpen);
        window.close();
        if (unsaved) {
            QVERIFY(!answers.asked.isEmpty());
            QCOMPARE(answers.asked.takeFirst(),
                     QStringLiteral("You have unsaved changes. Do you want\nto save before exiting?"));
        }
        // The exit question alone, answered once: no close reminder or other
        // question follows it.
        QCOMPARE(answers.asked, QStringList{QStringLiteral("Your file is being matched. Exit now?")});
        QCOMPARE(!window.isVisible(), closes);
        QTRY_COMPARE(quits, closes ? 1 : 0);
        if (writtenWhileAsked) {
            QVERIFY(questionStayed);
            // Quitting or not, the lyrics were on disk before the answer.
            QCOMPARE(songsWritten(songs), matches ? 2 : 1);
        }
        // Whatever a quit would cancel was never counted finished.
        QVERIFY(finishedShown(*view) <= songsWritten(songs));

        writes->release();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), matches ? 2 : 1, 20000);
        if (matches)
            waitForMatching(*view);
        QTRY_COMPARE(finishedShown(*view), matches ? 2 : 1);
        QCOMPARE(songsWritten(songs), matches ? 2 : 1);
        if (!matches) {
            QFile lyrics(lyricFileOf(songs.first()));
            QVERIFY(lyrics.open(QIODevice::ReadOnly));
            QVERIFY(lyrics.readAll().contains(words.toUtf8()));
        }
    }

    // A second close while the save chosen before quitting is on its way
    // asks nothing and waits: the window closes once, after the write, and
    // the edits are in the file.
    void secondCloseWhileSaving()
    {
        QTemporaryDir dir;
        const QString audio = song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        QVERIFY(view->currentFile());
        editLyrics(*view, QStringLiteral("[00:01.00]my last words"));

        int hides = 0;
        struct HideCounter : QObject
        {
            int *hides;
            explicit HideCounter(int *count) : hides(count) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Hide)
                    ++*hides;
                return false;
            }
        } counter(&hides);
        window.installEventFilter(&counter);

        Answers answers;
        window.close();
        window.close(); // the write cannot have reported yet: its report is queued
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
        QTest::qWait(100);
        QCOMPARE(hides, 1);
        QCOMPARE(answers.asked.size(), 1);
        window.removeEventFilter(&counter);

        TagLib::FLAC::File file(QFile::encodeName(audio).constData());
        QVERIFY(file.isValid() && file.xiphComment());
        const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
        QVERIFY(!fields["LYRICS"].isEmpty());
        QVERIFY(text(fields["LYRICS"].front()).contains(QStringLiteral("my last words")));
    }

    // Both player bars of the main window exist before anything connects to
    // the play queue's signals: the workspace's bar, built last, follows the
    // queue, and so does its play-queue pop-up.
    void workspaceBarFollowsThePlayQueue()
    {
        QTemporaryDir dir;
        const QString audio = song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        QVERIFY(view->currentFile());
        auto *bar = child<PlayerWidget>(view, "playWd");
        QVERIFY(bar);
        auto *popup = view->findChild<PlaylistWd *>();
        QVERIFY(popup);
        auto *queueList = child<QListView>(popup, "playlist_listwd");
        QVERIFY(queueList);
        // The pop-up open, as the play-queue button opens it.
        emit bar->playlistShow();
        QVERIFY(popup->isVisibleTo(view));

        view->onDoubleClickedTableItem(view->currentFile());
        QCOMPARE(bar->playList()->mediaCount(), 1);
        // The song plays from its own file.
        QVERIFY(bar->playList()->currentMedia());
        QCOMPARE(bar->playList()->currentMedia()->path, audio);
        QTRY_COMPARE(queueList->model()->rowCount(), 1);
        for (PlayerWidget *other : window.findChildren<PlayerWidget *>()) {
            if (other != bar)
                QCOMPARE(other->playList()->mediaCount(), 0);
        }
        Playlist::Instance()->clearAllMusics(1);
        QCOMPARE(bar->playList()->mediaCount(), 0);
    }

    // Destroyed while shown with the focus on the player bar's play-queue
    // button: the bar's report of that focus-out on the way out reaches no
    // window that is already gone (undefined behaviour under the sanitizers).
    void destroyedWhileTheQueueButtonHasFocus()
    {
        auto view = std::make_unique<LRCMainWindow>();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        auto *bar = child<PlayerWidget>(view.get(), "playWd");
        QVERIFY(bar);
        bar->show();
        auto *queueButton = child<QPushButton>(bar, "playwd_playlistbtn");
        QVERIFY(queueButton);
        queueButton->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(queueButton->hasFocus());
        view.reset();
    }

    // Play makes one library row for a file and plays it; later plays find
    // the row by the file's path.
    void play()
    {
        QTemporaryDir dir;
        const QString audio = song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace"));
        QVERIFY(!audio.isEmpty());
        LRCMainWindow view;
        showMatchTabAndDrop(view, {dir.path()});
        ID3Info *record = view.currentFile();
        QVERIFY(record);

        QSignalSpy played(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        view.onDoubleClickedTableItem(record);
        QCOMPARE(played.size(), 1);
        LibraryItemPtr row = Database::Instance()->libraryGetBySourceUrl(audio);
        QVERIFY(row);
        QCOMPARE(row->medialocation, int(FILE_DOWNLOADING_MUSIC));
        QCOMPARE(row->format, QStringLiteral("mp3"));
        // Filed for the play queue, not as a download task.
        QVERIFY(row->isPlayedLocalSong());
        QVERIFY(!DataManage::Instance()->getLibraryItemPtr(row->fileId, true));
        QCOMPARE(played.first().at(0).toInt(), row->fileId);
        QVERIFY(child<QWidget>(&view, "playWd")->isVisible());

        view.onDoubleClickedTableItem(record);
        QCOMPARE(played.size(), 2);
        QCOMPARE(played.last().at(0).toInt(), row->fileId);

        // Adding a song that is queued already says so.
        QStringList notices;
        QTimer look;
        connect(&look, &QTimer::timeout, [&]() {
            if (notices.isEmpty())
                notices = toastTexts("AutoCloseMessageBox");
        });
        look.start(20);
        view.onAddPlayList(record);
        QCOMPARE(notices, QStringList{QStringLiteral("This song is already in your playlist.")});
        Playlist::Instance()->clearAllMusics(1);
    }

    void matchTabFitsTheWindow_data()
    {
        QTest::addColumn<bool>("smallest");
        QTest::newRow("as opened") << false;
        QTest::newRow("smallest") << true;
    }

    // The match tab in the main window as it opens and at its smallest: the
    // player bar, both editor fields and, in edit mode, Save and Cancel are
    // wholly inside the visible content.
    void matchTabFitsTheWindow()
    {
        QFETCH(bool, smallest);
        QTemporaryDir dir;
        QVERIFY(!song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace")).isEmpty());
        MainWindow window;
        LRCMainWindow *view = importInMainWindow(window, dir.path());
        QVERIFY(view->currentFile());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (smallest)
            window.resize(window.minimumSize());
        // With rows the tab shows the player bar.
        tabButton(*view, "matchBtn")->click();
        auto *editor = child<MakeLrcWd>(view, "rightWd");
        child<QPushButton>(editor, "editBtn")->click();
        QTest::qWait(50);

        for (QWidget *part : {child<QWidget>(view, "playWd"), child<QWidget>(editor, "lineEditTitle"),
                              child<QWidget>(editor, "lineEditArtist"), child<QWidget>(editor, "cancelBtn"),
                              child<QWidget>(editor, "saveBtn")}) {
            QVERIFY(part->isVisible());
            const QString where = QStringLiteral("%1 in a window of %2 x %3")
                                      .arg(part->objectName())
                                      .arg(window.width())
                                      .arg(window.height());
            QVERIFY2(whollyShown(part, &window), qPrintable(where));
        }
    }

    void dialogsStayOnTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("how to use") << QStringLiteral("how to use");
        QTest::newRow("import") << QStringLiteral("import");
    }

    // The guide and the import dialog open over the workspace on its
    // screen: with the workspace half off the left edge of the screen, their
    // top-left corner (the caption, the close button) stays within the
    // screen's available area.
    void dialogsStayOnTheScreen()
    {
        QFETCH(QString, dialog);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        LRCMainWindow view;
        view.resize(700, 500);
        view.move(available.left() - 450, available.top() + 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QRect shown;
        if (dialog == QLatin1String("how to use")) {
            QTimer::singleShot(0, &view, [&] {
                auto *guide = qobject_cast<ID3HowToUse *>(QApplication::activeModalWidget());
                QVERIFY(guide);
                shown = guide->geometry();
                guide->reject();
            });
            view.onShowHowToUse();
        } else {
            QTemporaryDir dir;
            QVERIFY(!song(dir, "a.flac", AudioFixture::Flac, QStringLiteral("Amazing Grace")).isEmpty());
            drop(view, {dir.path()});
            auto *import = view.findChild<AddFileDialog *>();
            QVERIFY(import);
            shown = import->geometry();
        }
        QVERIFY(shown.isValid());
        const QString where = QStringLiteral("%1,%2").arg(shown.left()).arg(shown.top());
        QVERIFY2(available.contains(shown.topLeft()), qPrintable(where));
    }

    // Add Folder asks through the folder chooser and imports recursively.
    void addFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("inner")));
        QVERIFY(!song(dir, "inner/a.mp3", AudioFixture::Mp3, QStringLiteral("Amazing Grace")).isEmpty());
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return dir.path(); });
        LRCMainWindow view;
        view.show();
        view.onAddFolderClicked();
        QCOMPARE(ID3DataManage::instance()->size(), 1);
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("lastFileDir")).isEmpty(), false);
    }
};

SONGVANE_TEST_MAIN(TestLRCMainWindow)
#include "tst_lrcmainwindow.moc"
