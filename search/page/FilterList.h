#pragma once

#include <QFrame>
#include <QVector>

class QLabel;
class QPushButton;

// The duration and upload-date drop-down of the results page: two groups of
// four fixed choices. A choice marks its row, emits both indexes and hides
// the list. It hides on focus loss and when the pointer leaves it. GUI
// thread.
class FilterList : public QFrame
{
    Q_OBJECT
public:
    explicit FilterList(QWidget *parent = nullptr);

    // Store the index and mark its row; an index outside 0 to 3 marks none.
    void setDurationIndex(int index);
    void setDateIndex(int index);
    int durationIndex() const { return m_durationIndex; }
    int dateIndex() const { return m_dateIndex; }
    // Visible, with a duration or date other than "All".
    bool isFilterValid() const;

signals:
    void sUseDurationAndDate(int durIndex, int dateIndex);
    void sSearchTitleLeave();

public slots:
    void onDurAllBtnClicked();
    void onDurUnder4BtnClicked();
    void onDur4to20BtnClicked();
    void onDurOver20BtnClicked();
    void onDateAllBtnClicked();
    void onDateWeekBtnClicked();
    void onDateMonthBtnClicked();
    void onDateYearBtnClicked();
    void onSearchTitleLeave();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row
    {
        QPushButton *button = nullptr;
        QLabel *indicator = nullptr;
        QLabel *text = nullptr;
    };

    Row addRow(const char *name);
    void retranslateUi();
    static void markGroup(const QVector<Row> &rows, int index);
    void choose(bool duration, int index);

    QLabel *m_durationHeading = nullptr;
    QLabel *m_dateHeading = nullptr;
    QVector<Row> m_durationRows;
    QVector<Row> m_dateRows;
    int m_durationIndex = 0;
    int m_dateIndex = 0;
    bool m_pointerInside = false;
};
