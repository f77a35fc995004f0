#pragma once

#include <QFrame>

class QLabel;

// The search start page: a picture of how to search and two tips worded
// for the brand. Built and shown or hidden by the middle area only. GUI
// thread.
class SearchHome : public QFrame
{
    Q_OBJECT
public:
    explicit SearchHome(QWidget *parent = nullptr);

    // The brand's tips; the second one sits lower for Chinese.
    void setTextForOem();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QLabel *m_picture = nullptr;
    QLabel *m_tip1 = nullptr;
    QLabel *m_tip2 = nullptr;
};
