#pragma once

#include <QWidget>

namespace Ui {
class SearchListItemVideoWd;
}

// The "Video" column header above the video lines of a quality list. GUI
// thread.
class SearchListItemVideoWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchListItemVideoWd(QWidget *parent = nullptr);
    ~SearchListItemVideoWd() override;

protected:
    // Sets the texts again on a language change.
    void changeEvent(QEvent *event) override;

private:
    Ui::SearchListItemVideoWd *ui;
};
