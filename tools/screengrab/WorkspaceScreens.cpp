#include "tools/screengrab/WorkspaceScreens.h"

#include "core/Config.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "mainwindow/MainTitleWd.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "mainwindow/MainWindow.h"
#include "widgets/ArrowWidget.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/MakeLrcWd.h"
#include "workspace/PreviewWd.h"
#include "workspace/SearchResultItemWd.h"
#include "workspace/SearchWd.h"
#include "workspace/TableWidget.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

const int kMatchWaitMs = 60000;
const int kSearchWaitMs = 20000;

// The song whose lyrics the editor and the searches show.
const char kShownTitle[] = "Amazing Grace";

bool reached(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "songvane-screens: %s\n", what);
    return ok;
}

// Lets the event loop run until `done` holds; false when `timeoutMs` passed
// first.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QTest::qWait(50);
    }
    return true;
}

LRCMainWindow *workspace(MainWindow &window)
{
    return window.lrcMainWindow();
}

template <typename Widget = QWidget>
Widget *part(QWidget *parent, const char *objectName)
{
    return parent ? parent->findChild<Widget *>(QLatin1String(objectName)) : nullptr;
}

MakeLrcWd *editor(MainWindow &window)
{
    return part<MakeLrcWd>(workspace(window), "rightWd");
}

void clickTab(MainWindow &window, const char *button)
{
    if (auto *tab = part<QAbstractButton>(part(workspace(window), "tabWd"), button))
        tab->click();
}

// The songs of tools/sample-music, made once into a folder of their own.
QString sampleMusic()
{
    static QTemporaryDir folder;
    static bool made = false;
    if (!made && folder.isValid()) {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.setStandardOutputFile(QProcess::nullDevice());
        script.start(QStringLiteral(SONGVANE_SAMPLE_MUSIC), {folder.path()});
        made = script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit
               && script.exitCode() == 0;
        if (!made)
            std::fprintf(stderr, "songvane-screens: %s: %s (exit code %d)\n", SONGVANE_SAMPLE_MUSIC,
                         qPrintable(script.errorString()), script.exitCode());
        // The song the catalogue does not know carries a cover stating
        // 12000 x 12000 pixels, which is refused unread: its row shows the
        // picture of a song without a cover.
        made = made
               && reached(AudioFixture(AudioFixture::Mp3)
                              .seconds(5)
                              .tag(QStringLiteral("title"), QStringLiteral("A Song Nobody Wrote"))
                              .tag(QStringLiteral("artist"), QStringLiteral("Nobody"))
                              .attachedCover(LargePng::bytes())
                              .writeTo(folder.filePath(QStringLiteral("Unknown Song.mp3"))),
                          "the song with the refused cover was not made");
    }
    return made ? folder.path() : QString();
}

// The window with `popup` (a window of its own: a dialog, a menu) drawn
// where it stands over it, as a new window of its own for the picture.
QWidget *overWindow(MainWindow &window, QWidget *popup)
{
    QPixmap picture = window.grab();
    if (popup) {
        QPainter painter(&picture);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), popup->grab());
    }
    auto *shown = new QLabel;
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setPixmap(picture);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->resize(window.size());
    shown->show();
    return shown;
}

SearchWd *searchPage(MainWindow &window)
{
    return workspace(window)->findChild<SearchWd *>();
}

// Whether the search page has finished its search: results or the panel
// that says why there are none.
bool searchSettled(SearchWd *page)
{
    auto *pages = part<QStackedWidget>(page, "stackedWidget");
    const QString shown = pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
    return shown == QLatin1String("page_Results") || shown == QLatin1String("page_NoResults");
}

int resultCount(SearchWd *page)
{
    auto *list = part<QListWidget>(page, "listWidget");
    return list ? list->count() : 0;
}

// Types the keyword into the search page and searches, as the search button
// does; waits for the answer.
bool searchFor(MainWindow &window, const QString &keyword)
{
    clickTab(window, "searchBtn");
    SearchWd *page = searchPage(window);
    auto *box = part<QLineEdit>(page, "searchEdit");
    auto *button = part<QAbstractButton>(page, "searchBtn");
    if (!box || !button)
        return false;
    box->setText(keyword);
    button->click();
    return waitUntil([page] { return searchSettled(page); }, kSearchWaitMs);
}

ID3Info *recordTitled(const QString &title)
{
    for (ID3Info *record : ID3DataManage::instance()->getID3Map()) {
        if (record->title == title)
            return record;
    }
    return nullptr;
}

// Selects the table's row of that title, as a click on it does.
bool selectRow(MainWindow &window, const QString &title)
{
    auto *table = part<TableWidget>(workspace(window), "tableWidget");
    if (!table)
        return false;
    for (int row = 0; row < table->tableCount(); ++row) {
        table->onItemWidgetClicked(row, 1);
        ID3Info *current = workspace(window)->currentFile();
        if (current && current->title == title)
            return true;
    }
    return false;
}

void hideQueue(MainWindow &window)
{
    workspace(window)->onPlaylistHide();
}

// Holds the writes that carry lyrics at their start, on their writer
// threads, until released: lyrics found while their files still wait.
struct HeldWrites
{
    std::atomic_bool open{false};
    std::atomic_int held{0};
};
std::shared_ptr<HeldWrites> s_heldWrites;

void holdWrites()
{
    auto gate = std::make_shared<HeldWrites>();
    s_heldWrites = gate;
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

void releaseWrites()
{
    if (s_heldWrites)
        s_heldWrites->open = true;
    s_heldWrites.reset();
    ID3Task::setWriteHook(nullptr);
}

int recordsIn(ID3_MATCHSA_STATE state)
{
    int count = 0;
    for (ID3Info *record : ID3DataManage::instance()->getID3Map())
        count += record->state == state ? 1 : 0;
    return count;
}

} // namespace

QWidget *workspaceImported(MainWindow &window)
{
    const QString songs = sampleMusic();
    if (!reached(!songs.isEmpty(), "tools/sample-music made no songs"))
        return nullptr;
    clickTab(window, "matchBtn");
    // "Add Folder" from the add button's arrow menu; the folder chooser
    // answers with the songs' folder.
    FolderChooser::setFolderAnswer([songs](QWidget *, const QString &, const QString &) { return songs; });
    workspace(window)->onAddFolderClicked();
    FolderChooser::setFolderAnswer({});
    auto *table = part<TableWidget>(workspace(window), "tableWidget");
    if (!reached(table && waitUntil([table] { return table->tableCount() == 5; }, kMatchWaitMs),
                 "the import did not show the five sample songs"))
        return nullptr;
    // The covers are decoded off the GUI thread, then shown.
    waitUntil([] { return !CoverThumbnails::instance()->isBusy(); }, kMatchWaitMs);
    const ID3Info *refused = recordTitled(QStringLiteral("A Song Nobody Wrote"));
    if (!reached(refused && !refused->localCover.isEmpty()
                     && CoverThumbnails::instance()->isUnreadable(refused->localCover),
                 "the song's cover of 12000 x 12000 pixels was not taken out and refused"))
        return nullptr;
    QTest::qWait(300);
    return &window;
}

QWidget *workspaceWriting(MainWindow &window)
{
    auto *autoMatch = part<QAbstractButton>(workspace(window), "autoMatchBtn");
    if (!reached(autoMatch && autoMatch->isEnabled(), "Auto Match cannot be clicked"))
        return nullptr;
    // The four songs the catalogue knows are found, their writes held; the
    // fifth fails.
    holdWrites();
    autoMatch->click();
    const std::shared_ptr<HeldWrites> gate = s_heldWrites;
    if (!reached(waitUntil([gate] { return gate->held == 4 && recordsIn(StateFailed) == 1; }, kMatchWaitMs),
                 "Auto Match did not find four songs and fail one")) {
        releaseWrites();
        return nullptr;
    }
    QTest::qWait(500);
    auto *counters = part<QLabel>(workspace(window), "allSongLab");
    if (!reached(counters && counters->text().contains(QLatin1String(" 0 Finished")),
                 "the band counts songs finished whose lyrics wait to be written"))
        return nullptr;
    QWidget *doneButton = part(workspace(window), "saveBtn");
    if (!reached(!doneButton || !doneButton->isVisible(), "\"Done\" while the writes wait"))
        return nullptr;
    return &window;
}

QWidget *workspaceCloseWhileWriting(MainWindow &window)
{
    // The reminder is answered "Close application"; the question that
    // follows, while the lyrics found wait to be written, is pictured and
    // answered Cancel, so nothing quits.
    QPointer<QWidget> shown;
    ModalAnswer::setAnswerer([&window, &shown](QDialog *dialog) {
        if (qobject_cast<CloseTipDialog *>(dialog)) {
            ModalAnswer::pressButton(dialog, QStringLiteral("okBtn"));
            return;
        }
        QTest::qWait(200);
        if (dialog->objectName() == QLatin1String(LRCMainWindow::kMatchingQuestionName))
            shown = overWindow(window, dialog);
        ModalAnswer::pressButton(dialog, QStringLiteral("cancelBtn"));
    });
    window.close();
    ModalAnswer::setAnswerer({});
    if (!reached(window.isVisible(), "the window closed while lyrics waited to be written"))
        return nullptr;
    return reached(!shown.isNull(), "no question while lyrics waited to be written") ? shown.data() : nullptr;
}

QWidget *workspaceMatched(MainWindow &window)
{
    // The held writes go on; without the step before, the match starts here.
    releaseWrites();
    if (recordsIn(StateFailed) == 0) {
        auto *autoMatch = part<QAbstractButton>(workspace(window), "autoMatchBtn");
        if (!reached(autoMatch && autoMatch->isEnabled(), "Auto Match cannot be clicked"))
            return nullptr;
        autoMatch->click();
    }
    // Four songs the catalogue knows are matched and written, the fifth fails.
    const auto done = [] { return recordsIn(StateWritten) == 4 && recordsIn(StateFailed) == 1; };
    if (!reached(waitUntil(done, kMatchWaitMs), "Auto Match did not write four songs and fail one")) {
        for (ID3Info *record : ID3DataManage::instance()->getID3Map())
            std::fprintf(stderr, "  %s: state %d\n", qPrintable(record->title), int(record->state));
        return nullptr;
    }
    QTest::qWait(500);
    // The band counts the failure beside "Done"; the tip that all lyrics were
    // matched and saved stays away.
    auto *counters = part<QLabel>(workspace(window), "allSongLab");
    if (!reached(counters && counters->text().endsWith(QLatin1String("1 Failed")), "the band counts no failure"))
        return nullptr;
    QWidget *doneButton = part(workspace(window), "saveBtn");
    if (!reached(doneButton && doneButton->isVisible(), "no \"Done\" after the run"))
        return nullptr;
    ArrowWidget *tip = workspace(window)->saveTip();
    if (!reached(!tip || !tip->isVisible(), "the tip says all lyrics were matched after a failure"))
        return nullptr;
    return &window;
}

QWidget *workspaceEditorView(MainWindow &window)
{
    if (!reached(selectRow(window, QLatin1String(kShownTitle)), "no row of the sample song to select"))
        return nullptr;
    // The note that all is saved closes itself after a few seconds; the
    // editor's tool buttons are under it.
    ArrowWidget *note = workspace(window)->saveTip();
    waitUntil([note] { return !note || !note->isVisible(); }, 10000);
    auto *text = part<QTextEdit>(editor(window), "textEdit");
    if (!reached(text && !text->toPlainText().isEmpty(), "the editor shows no lyrics"))
        return nullptr;
    return &window;
}

QWidget *workspaceEditorEdit(MainWindow &window)
{
    auto *edit = part<QAbstractButton>(editor(window), "editBtn");
    if (!edit)
        return nullptr;
    edit->click();
    QWidget *save = part(editor(window), "saveBtn");
    if (!reached(save && save->isVisible(), "the editor shows no Save button in edit mode"))
        return nullptr;
    return &window;
}

QWidget *workspaceSearchFromEditor(MainWindow &window)
{
    // Out of edit mode with nothing changed, then the editor's own search.
    if (auto *cancel = part<QAbstractButton>(editor(window), "cancelBtn"))
        cancel->click();
    auto *search = part<QAbstractButton>(editor(window), "searchBtn");
    if (!search)
        return nullptr;
    search->click();
    SearchWd *page = searchPage(window);
    if (!reached(waitUntil([page] { return searchSettled(page); }, kSearchWaitMs) && resultCount(page) > 0,
                 "the editor's search found nothing"))
        return nullptr;
    QTest::qWait(300);
    return &window;
}

QWidget *workspacePreview(MainWindow &window)
{
    auto *list = part<QListWidget>(searchPage(window), "listWidget");
    auto *row = list && list->count() > 0 ? qobject_cast<SearchResultItemWd *>(list->itemWidget(list->item(0)))
                                          : nullptr;
    auto *look = part<QAbstractButton>(row, "lookBtn");
    if (!reached(look != nullptr, "no result row to preview"))
        return nullptr;
    // The preview runs modally: it is pictured over the window once its
    // lyrics are in, then closed.
    QPointer<QWidget> shown;
    QTimer::singleShot(0, [&window, &shown] {
        auto *preview = qobject_cast<PreviewWd *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        auto *text = part<QTextEdit>(preview, "textEdit");
        waitUntil([text] { return text && !text->toPlainText().isEmpty(); }, kSearchWaitMs);
        QTest::qWait(200);
        shown = overWindow(window, preview);
        preview->reject();
    });
    look->click();
    return reached(!shown.isNull(), "the preview did not open") ? shown.data() : nullptr;
}

QWidget *workspaceSearchSuggestion(MainWindow &window)
{
    if (!searchFor(window, QStringLiteral("grace")))
        return nullptr;
    QWidget *line = part(searchPage(window), "suggestionWd");
    if (!reached(waitUntil([line] { return line && line->isVisible(); }, kSearchWaitMs),
                 "no \"Search instead for\" line"))
        return nullptr;
    QTest::qWait(200);
    return &window;
}

QWidget *workspaceSearchNothingFound(MainWindow &window)
{
    if (!searchFor(window, QStringLiteral("no such song")))
        return nullptr;
    if (!reached(resultCount(searchPage(window)) == 0, "a search for no song found something"))
        return nullptr;
    QTest::qWait(200);
    return &window;
}

QWidget *workspacePlayQueue(MainWindow &window)
{
    clickTab(window, "matchBtn");
    // The shown song plays (a double click on its row); the others are
    // queued after it from their rows' menu.
    ID3Info *playing = recordTitled(QLatin1String(kShownTitle));
    if (!reached(playing != nullptr, "the sample song is gone"))
        return nullptr;
    workspace(window)->onDoubleClickedTableItem(playing);
    for (ID3Info *record : ID3DataManage::instance()->getID3Map()) {
        if (record != playing)
            workspace(window)->onAddPlayList(record);
    }
    auto *player = part<PlayerWidget>(workspace(window), "playWd");
    auto *queueButton = part<QAbstractButton>(player, "playwd_playlistbtn");
    if (!reached(queueButton && player->isVisible(), "the player bar is not shown"))
        return nullptr;
    QTest::qWait(1000);
    // The button opens the pop-up when it takes the focus, which needs the
    // window active.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(queueButton, Qt::LeftButton);
    QTest::qWait(300);
    auto *queue = workspace(window)->findChild<PlaylistWd *>();
    if (!reached(queue && queue->isVisible(), "the play-queue pop-up did not open"))
        return nullptr;
    return &window;
}

QWidget *workspaceVolume(MainWindow &window)
{
    hideQueue(window);
    auto *player = part<PlayerWidget>(workspace(window), "playWd");
    auto *volumeButton = part<QAbstractButton>(player, "playwd_voicebtn");
    if (!volumeButton)
        return nullptr;
    QTest::mouseClick(volumeButton, Qt::LeftButton);
    QTest::qWait(300);
    auto *volume = workspace(window)->findChild<VolumeWd *>();
    if (!reached(volume && volume->isVisible(), "the volume pop-up did not open"))
        return nullptr;
    QWidget *shown = overWindow(window, volume);
    volume->hide();
    return shown;
}

QWidget *workspaceMissingSong(MainWindow &window)
{
    // A song whose file went away after the import is played from its row;
    // the file comes back after the picture.
    ID3Info *song = recordTitled(QStringLiteral("Oh! Susanna"));
    if (!reached(song != nullptr, "the sample song to remove is gone"))
        return nullptr;
    const QString path = song->path;
    const QString away = path + QStringLiteral(".away");
    if (!reached(QFile::rename(path, away), "the sample song's file could not be moved away"))
        return nullptr;
    // The note runs modally until it closes itself: it is pictured over the
    // window once up, then closed.
    QPointer<QWidget> shown;
    ModalAnswer::setAnswerer([&window, &shown](QDialog *dialog) {
        QTest::qWait(200);
        if (qobject_cast<AutoCloseFailedBox *>(dialog))
            shown = overWindow(window, dialog);
        dialog->reject();
    });
    workspace(window)->onDoubleClickedTableItem(song);
    waitUntil([&shown] { return !shown.isNull(); }, kSearchWaitMs);
    ModalAnswer::setAnswerer({});
    QFile::rename(away, path);
    return reached(!shown.isNull(), "the player said nothing of the missing song") ? shown.data() : nullptr;
}

QWidget *workspaceCloseReminder(MainWindow &window)
{
    // The song stops first: the pictures after this one need no sound.
    auto *player = part<PlayerWidget>(workspace(window), "playWd");
    if (auto *play = part<QAbstractButton>(player, "playwd_playbtn")) {
        if (play->toolTip().contains(QLatin1String("Pause")))
            play->click();
    }
    QPointer<QWidget> shown;
    ModalAnswer::setAnswerer([&window, &shown](QDialog *reminder) {
        QTest::qWait(200);
        shown = overWindow(window, reminder);
        ModalAnswer::pressButton(reminder, QStringLiteral("closeBtn"));
    });
    window.close();
    ModalAnswer::setAnswerer({});
    if (!reached(window.isVisible(), "the window closed instead of asking"))
        return nullptr;
    return reached(!shown.isNull(), "no close reminder") ? shown.data() : nullptr;
}

QWidget *workspaceAddMenu(MainWindow &window)
{
    // Opened as a user opens it: the arrow beside the add button.
    auto *arrow = part<QAbstractButton>(workspace(window), "menuBtn");
    if (!reached(arrow && arrow->isVisible(), "no add button arrow"))
        return nullptr;
    arrow->click();
    QWidget *menu = nullptr;
    for (int i = 0; i < 100 && !menu; ++i) {
        QTest::qWait(20);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits("AddFileMenu"))
                menu = top;
        }
    }
    if (!reached(menu, "the add menu did not open"))
        return nullptr;
    QTest::qWait(100);
    QWidget *shown = overWindow(window, menu);
    menu->close();
    return shown;
}

QWidget *workspaceOptionsMenu(MainWindow &window)
{
    // The offscreen screen is 800 x 600 and keeps a menu inside it; while
    // the menu is up, the window's right edge, where the menu opens, is
    // moved onto the screen.
    const QPoint home = window.pos();
    if (QScreen *screen = window.screen())
        window.move(screen->geometry().right() + 1 - window.width(), home.y());
    QTest::qWait(100);
    MainTitleWd *title = window.titleWidget();
    QTest::mouseClick(title->findChild<QAbstractButton *>(QStringLiteral("title_optbtn")), Qt::LeftButton);
    QTest::qWait(200);
    QMenu *menu = title->optionMenu();
    QWidget *shown = nullptr;
    if (reached(menu && menu->isVisible(), "the options menu did not open")) {
        shown = overWindow(window, menu);
        menu->close();
    }
    window.move(home);
    QTest::qWait(100);
    return shown;
}

QWidget *workspaceLyricsNotSaved(MainWindow &window)
{
    // With lyric files off, the M4A song matched again keeps its lyrics
    // nowhere: its row fails, and says which setting keeps them.
    ID3Info *song = recordTitled(QStringLiteral("Auld Lang Syne"));
    if (!reached(song != nullptr, "no record of the M4A sample song"))
        return nullptr;
    const bool lyricFiles = Config::Instance()->getSaveLyricsAsLocal();
    Config::Instance()->setSaveLyricsAsLocal(false);
    const auto settingBack = qScopeGuard([lyricFiles] { Config::Instance()->setSaveLyricsAsLocal(lyricFiles); });
    song->searchKind = SearchKindSingleMatch;
    song->retryFlag = true;
    song->state = StateMatching;
    ID3DataManage::instance()->searchID3(song, false);
    if (!reached(waitUntil([song] { return song->state == StateFailed && lyricsKeptNowhere(song->lyricsKept); },
                           kMatchWaitMs),
                 "the M4A song's lyrics were not reported kept nowhere"))
        return nullptr;
    QTest::qWait(300);
    QLabel *icon = nullptr;
    for (QLabel *label : workspace(window)->findChildren<QLabel *>()) {
        if (label->isVisible() && label->toolTip().startsWith(QLatin1String("Lyrics not saved")))
            icon = label;
    }
    if (!reached(icon != nullptr, "no row says its lyrics were not saved"))
        return nullptr;
    // The tip is shown as pointing at the icon shows it.
    QToolTip::showText(icon->mapToGlobal(icon->rect().center()), icon->toolTip(), icon);
    QWidget *tip = nullptr;
    waitUntil(
        [&tip] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->inherits("QTipLabel"))
                    tip = top;
            }
            return tip != nullptr;
        },
        5000);
    if (!reached(tip != nullptr, "the row's tip did not show"))
        return nullptr;
    QWidget *shown = overWindow(window, tip);
    QToolTip::hideText();
    return shown;
}

QWidget *workspaceOwnLyricsFrame(MainWindow &window)
{
    // A song tagged elsewhere that holds lyrics of its own in its lyrics
    // frame (a FLAC's LYRICS comment) and has no lyric file: added with
    // them, its row ticked, and its words in the editor. The last of the
    // workspace's screens: it replaces their list.
    static QTemporaryDir folder;
    if (!reached(folder.isValid()
                     && AudioFixture(AudioFixture::Flac)
                            .seconds(5)
                            .tag(QStringLiteral("title"), QStringLiteral("My Own Song"))
                            .tag(QStringLiteral("artist"), QStringLiteral("Me"))
                            .tag(QStringLiteral("LYRICS"), QStringLiteral("Words I wrote myself\nand sang them in my own way"))
                            .writeTo(folder.filePath(QStringLiteral("own.flac"))),
                 "the song with lyrics of its own was not made"))
        return nullptr;
    // A new import takes the list's place.
    auto *table = part<TableWidget>(workspace(window), "tableWidget");
    const QString path = folder.path();
    FolderChooser::setFolderAnswer([path](QWidget *, const QString &, const QString &) { return path; });
    workspace(window)->onAddFolderClicked();
    FolderChooser::setFolderAnswer({});
    if (!reached(table && waitUntil([table] { return table->tableCount() == 1 && recordTitled(QStringLiteral("My Own Song")); },
                                    kMatchWaitMs),
                 "the song with lyrics of its own was not added"))
        return nullptr;
    ID3Info *own = recordTitled(QStringLiteral("My Own Song"));
    if (!reached(own && own->state == StateHandled && own->lyricsInSong,
                 "the song's own lyrics were not taken as its lyrics"))
        return nullptr;
    if (!reached(selectRow(window, QStringLiteral("My Own Song")), "the song's row cannot be selected"))
        return nullptr;
    QTest::qWait(300);
    return &window;
}
