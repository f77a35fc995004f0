#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class AddFileDialog;
class ArrowWidget;
class GuidWd;
class ID3Info;
class MakeLrcWd;
class PlayerWidget;
class PlaylistWd;
class QButtonGroup;
class QDropEvent;
class QLabel;
class QPushButton;
class QStackedWidget;
class SearchWd;
class StartWd;
class TableWidget;
class VolumeWd;

// The lyrics workspace, the page the main window always shows: a tab column
// ("Home", "Lyrics Match", "Lyrics Search"), a page area (start page, guide
// card, lyrics search page, file table), the match tab's title band with the
// add button, the counters and the "Auto Match" / "Done" pair, the lyrics
// editor pane on the right and the player bar at the bottom.
//
// Behind the buttons it runs the workspace's flows: imports on a worker
// thread into the file table and the match store, Auto Match and the handling
// of every match and write report, the editor's Match and save, playing a
// file, and the two questions the main window asks before it closes.
// GUI thread.
class LRCMainWindow : public QWidget
{
    Q_OBJECT
public:
    // State of the "Auto Match" / "Done" pair.
    enum STATE {
        BtnWaitMatch = 0, // files wait for a match
        BtnNothing = 1,   // nothing to match
        BtnMatching = 2,
        BtnAllDone = 3,   // all matched and written
        BtnDoneAcked = 4, // "Done" clicked
    };

    explicit LRCMainWindow(QWidget *parent = nullptr);
    ~LRCMainWindow() override;

    void setBtnSate(LRCMainWindow::STATE state);
    STATE btnState() const { return m_state; }
    // Refreshes the two counters; returns the number of files still missing
    // lyrics.
    int setSongTotal();
    void showSaveTip();

    void doAddFileAsync(const QStringList &paths, bool recursive);
    // Asked first by the main window's close: 1 close at once, 2 keep the
    // window, 0 ask the next question.
    int closeByUnsave();
    // Asked second, while a match runs or writes are pending (quitting would
    // cancel the writes not yet begun): 1 close, 2 keep the window, 0 go on
    // (nothing to ask about). The question stays until it is answered, also
    // when the match and the writes end meanwhile.
    int closeByMatching();
    // The object name of that question.
    static constexpr const char *kMatchingQuestionName = "matchingExitQuestion";

    void clearTableWidget();
    static void setWdOpacity(QWidget *widget, double opacity);

    // The record shown in the editor pane (the store's), or null.
    ID3Info *currentFile() const { return m_curID3; }
    ArrowWidget *saveTip() const { return m_saveTip; }

signals:
    void sSearchKeyword(QString text);

public slots:
    void onHomeBtnClicked();
    void onSearchBtnClicked(bool checked);
    void onMatchBtnClicked(bool checked);
    void onSelectTableItem(ID3Info *id3);
    void onSongCountChange(int id);
    void onPlaylistShow();
    void onPlaylistHide();
    void onVoiceCtrlClicked();
    void onShowHowToUse();

    void onAddFileClicked();
    void onAddFolderClicked();
    void onFileDropped(QDropEvent *event);
    void onPopupMenuAddFile();
    void onFileAdded(ID3Info *id3);
    void onAddFilesFinish();
    void onAddFilesStopped();
    void onAutoMatchClicked();
    void onSaveClicked();
    void onID3SearchResult(ID3Info *id3, int ret);
    // `kept`: where the write kept the lyrics (ID3_LYRICS_KEPT); -1 for a
    // file that is not written.
    void onID3WriteResult(int id, int ret, int kept = -1);
    // A write of the record was queued: its row and the counters show it
    // on its way.
    void onID3WriteQueued(int id);
    void onDoubleClickedTableItem(ID3Info *id3);
    void onAddPlayList(ID3Info *id3);
    void onEditWdSaveBtnClicked();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct SongCounts {
        int total = 0;
        int missing = 0;
        int matched = 0;
        int failed = 0;
    };
    // The store's counts, read in one pass, shown in the two counters.
    SongCounts refreshSongTotal();
    // A match runs ("Matching") or writes are pending.
    bool isWorking() const;
    // No file is missing: "Done" (or "Auto Match" when every file failed),
    // with the save tip when `tip` asks and no file failed. While writes are
    // pending the pair is left as it is and the settling is owed to the
    // report of the last write.
    void settleButtons(const SongCounts &counts, bool tip);
    // After every write report: settles what is owed once no write is
    // pending.
    void afterWriteReport();

    void buildForm();
    void initConnect();
    void retranslateForm();
    void onMatchID3(const QString &artist, const QString &title);
    // Asks a question over the workspace; true only for the confirm button.
    // While it is open, a match report does not move the editor.
    bool ask(const QString &text, const QString &confirm, const QString &second,
             const QString &objectName = QString());
    // Stores `lyrics` into the record as a save of the user's and queues its
    // write.
    static void queueEditorSave(ID3Info *id3, const QString &lyrics);
    void showFailedToast(const QString &text);
    void showSuccessToast(const QString &text);
    // The rows, counters and selection of the records an import delivered.
    void showImportedRows();
    // The match tab's empty look: guide card, empty editor and player.
    void resetPlayerArea();
    void playOrQueue(ID3Info *id3, bool play);

    // Form.
    QWidget *m_tabWd = nullptr;
    QPushButton *m_homeBtn = nullptr;
    QPushButton *m_matchBtn = nullptr;
    QPushButton *m_searchBtn = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QWidget *m_titleWd = nullptr;
    QPushButton *m_addFileBtn = nullptr;
    QPushButton *m_menuBtn = nullptr;
    QLabel *m_fixiLabel = nullptr;
    QLabel *m_allSongLab = nullptr;
    QWidget *m_widget6 = nullptr;
    QPushButton *m_autoMatchBtn = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QStackedWidget *m_stackedWd = nullptr;
    QWidget *m_pageLocal = nullptr;
    QWidget *m_pageStart = nullptr;
    QWidget *m_pageSearch = nullptr;
    QWidget *m_pageTableWidget = nullptr;
    GuidWd *m_guidWd = nullptr;
    StartWd *m_startWd = nullptr;
    SearchWd *m_searchWd = nullptr;
    TableWidget *m_tableWidget = nullptr;
    PlayerWidget *m_playWd = nullptr;
    MakeLrcWd *m_rightWd = nullptr;

    // State.
    ID3Info *m_curID3 = nullptr;
    STATE m_state = BtnNothing;
    QPointer<AddFileDialog> m_addFileDialog;
    // Receives the records of imports: the window's end delivers what is
    // still queued to it and frees those records.
    QObject m_importRecords;
    bool m_ending = false;
    ArrowWidget *m_saveTip = nullptr;
    PlaylistWd *m_playlistWd = nullptr;
    VolumeWd *m_volumeWd = nullptr;
    bool m_closeAfterSave = false;
    bool m_closeSaveWritten = false; // the save asked for before quitting has been written
    int m_importCount = 0;
    int m_questionDepth = 0;
    // The settling of the pair held back for pending writes.
    enum Settle { SettleNone, SettleWithoutTip, SettleWithTip };
    Settle m_settleAfterWrites = SettleNone;
};
