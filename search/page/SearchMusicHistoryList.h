#pragma once

#include "core/LanguageNotify.h"

#include <QFrame>
#include <QString>
#include <QVector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The drop-down of search texts under a search box: suggestions, or the
// stored search history with a title row, a button that clears the whole
// history and a close button per entry. It takes no focus, so the box keeps
// typing while it is open. Its owner places and shows it; the list only
// sets its own height to fit its entries. GUI thread.
class SearchMusicHistoryList : public QFrame, public LanguageNotify
{
    Q_OBJECT
public:
    // Entries shown at most.
    static const int kMaxEntries = 6;

    explicit SearchMusicHistoryList(QWidget *parent = nullptr);

    // Shows the first kMaxEntries texts as entries, in history mode under a
    // title row and each with a close button, and fits the height to them
    // (position and width kept). No texts: the entries are emptied and
    // hidden, and the frame keeps its geometry. Neither moves nor shows the
    // list.
    void setTexts(bool isHistory, const QVector<QString> &texts);
    // The big look for later setTexts() calls.
    void setBigStyle(bool big);

    // The full texts of the entries shown, in order.
    QVector<QString> texts() const { return m_texts; }
    bool isHistory() const { return m_isHistory; }

    void onLanguageChangedNotify() override;

signals:
    // An entry was clicked; its full text.
    void sSearchText(QString text);
    // An entry's close button erased the text from the stored history; the
    // entry is gone and the list shrunk, or hidden when it was the last.
    void sKillSearchText(QString text);

public slots:
    void onSearchItem(QString text);
    void onCloseItem(QString text, QListWidgetItem *listItem);
    // Erases every text of the stored history file and hides the list.
    void onClearBtnClicked();

private:
    void retranslateUi();

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_titleWidget = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QListWidget *m_listWidget = nullptr;
    QVector<QString> m_texts;
    bool m_isHistory = false;
    bool m_big = false;
    int m_titleHeight = 29;
    int m_rowHeight = 26;
    int m_topAllowance = 8;
    int m_spacing = 0;
    int m_bottomAllowance = 16;
};
