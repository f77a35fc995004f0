#pragma once

#include <QString>
#include <QWidget>

class ID3Info;
class QTextEdit;

namespace Ui {
class MakeLrcWd;
}

// Gives every paragraph of the text area a proportional line height of
// `percent` and scrolls back to the top.
void setTextEditLineSpacing(QTextEdit *textEdit, int percent);

// The pane beside the file table that shows the selected file's title,
// artist and lyrics. It views the lyrics read-only, switches between them
// with and without LRC time stamps, edits and saves them into the record
// (which queues the write), copies and downloads them, searches them by
// keyword and asks for a new match when the title or artist is changed.
// The record is the match store's; the pane only points at it. Lyrics are
// always shown as plain text, never as markup. GUI thread.
class MakeLrcWd : public QWidget
{
    Q_OBJECT
public:
    explicit MakeLrcWd(QWidget *parent = nullptr);
    ~MakeLrcWd() override;

    void setMyEnabled(bool enabled);
    // Null clears the record; nothing is shown until showLrcText().
    void setID3Info(ID3Info *id3);
    void showLrcText();

    // Unsaved edits in the text area (only in edit mode).
    bool getIsChange();
    // The title or artist field differs from the record.
    bool getIsEdit();
    QString getLyrics();
    void startSaveLrc();
    // Stores the text area into the record and queues its write.
    void reStartSaveLrc();
    void clearLyrics();
    void setEditText(QString text);
    // Refreshes the bubble tips of the four tool buttons.
    void updateUI();

signals:
    void sSearchSongArt(QString keyword, int id);
    void sMatchID3(QString artist, QString title);
    void searchLrc(ID3Info *id3);

protected:
    void changeEvent(QEvent *event) override;

private:
    void initUI();
    void initConnect();

    void onEdit();
    void onSearch();
    void onCopy();
    void onDownload();
    void onCancel();
    void onSave();
    void onShowTimeStamp();
    void onMatchLyrics();
    void onFieldEdited();

    // Shows `text` as plain text at the pane's line spacing.
    void showText(const QString &text);

    Ui::MakeLrcWd *ui;
    ID3Info *m_id3 = nullptr;
};
