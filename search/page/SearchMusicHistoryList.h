#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QVBoxLayout;

// The drop-down of search texts under a search box: suggestions, or the
// stored search history with a title row and a delete button per entry. It
// takes no focus, so the box keeps typing while it is open. Its owner places
// and shows it; the list only sets its own height to fit its entries.
// GUI thread.
class SearchMusicHistoryList : public QWidget
{
    Q_OBJECT
public:
    // Entries shown at most.
    static const int kMaxEntries = 6;

    explicit SearchMusicHistoryList(QWidget *parent = nullptr);

    // Shows the first kMaxEntries texts as entries, in history mode under a
    // title row and each with a delete button, and fits the height to them.
    // Neither moves nor shows the list.
    void setTexts(bool isHistory, const QVector<QString> &texts);

    // The texts of the entries shown, in order.
    QVector<QString> texts() const { return m_texts; }
    bool isHistory() const { return m_isHistory; }

signals:
    // An entry was clicked.
    void sSearchText(QString text);
    // An entry's delete button erased the text from the stored history; the
    // entry is gone and the list shrunk, or hidden when it was the last.
    void sKillSearchText(QString text);

private:
    void rebuild();
    void fitHeight();
    void eraseEntry(const QString &text);

    QVBoxLayout *m_layout = nullptr;
    QVector<QString> m_texts;
    bool m_isHistory = false;
};
