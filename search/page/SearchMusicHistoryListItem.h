#pragma once

#include <QString>
#include <QWidget>

class QListWidgetItem;
class QPushButton;

// One entry of the search drop-down: its text, elided at the right to the
// room left beside the close button, and, for history entries, a close
// button. Both signals carry the full text. GUI thread.
class SearchMusicHistoryListItem : public QWidget
{
    Q_OBJECT
public:
    explicit SearchMusicHistoryListItem(QWidget *parent = nullptr);

    // The list row the entry sits in; not owned.
    void setListItem(QListWidgetItem *item);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setBigStyle(bool big);
    void showCloseBtn(bool show);
    // Shows the entry's whole text in the highlight colour.
    void setHighlight(const QString &text);

signals:
    void sSearchItem(QString text);
    void sDeleteItem(QString text, QListWidgetItem *listItem);

public slots:
    void onItemClicked();
    void onCloseClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QPushButton *m_itemBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QListWidgetItem *m_listItem = nullptr;
    QString m_text;
    bool m_big = false;
};
