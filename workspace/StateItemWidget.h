#pragma once

#include "lyrics/ID3Info.h"

#include <QWidget>

class QLabel;
class QMovie;
class StdLabel;

// The match-state cell of a file-table row: an icon for matched, missing and
// failed files, one shared animation while a file is being matched, and a
// retry when a failed file's icon is clicked. GUI thread.
class StateItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StateItemWidget(QWidget *parent = nullptr);

    // Shows the state; values above 5 only hide the animation.
    void setCurrentState(ID3_MATCHSA_STATE state);
    ID3_MATCHSA_STATE currentState() const { return m_state; }
    // Whether this is the clicked row; re-applies the current state.
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    // The row's record (not owned); applies its state.
    void setID3(ID3Info *id3);
    // What the failed state says instead of "Failed. Retry>" (empty: that);
    // re-applies the current state.
    void setFailedNote(const QString &note);

    // What a write that kept the lyrics in no place says: that they were
    // not saved, and the setting that keeps them for the song (`kept`, as
    // the write reported it, tells whether the song holds a lyrics frame).
    static QString notSavedText(int kept);
    // The failed state's note for the record: notSavedText() after a write
    // that kept its lyrics in no place, else empty.
    static QString failedNoteOf(const ID3Info &id3);

    // The one animation every "Matching" cell shows, made by the first cell.
    static QMovie *sharedMovie();

public slots:
    // A retry, only in state 5: the cell shows "Matching" at once and a
    // single-file match of the record starts.
    void onClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The icon label with its picture and tool tip, shown.
    void showIcon(const QString &image, const QString &toolTip);

    bool m_checked = false;
    QString m_failedNote;
    ID3_MATCHSA_STATE m_state = StateMissing;
    StdLabel *m_iconLabel = nullptr;
    QLabel *m_movieLabel = nullptr;
    ID3Info *m_id3 = nullptr;
    int m_id3Id = -1;
};
