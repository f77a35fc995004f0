#pragma once

#include <QWidget>

namespace Ui {
class SearchListItemAudioWd;
}

// The "Audio" column header above the audio lines of a quality list. GUI
// thread.
class SearchListItemAudioWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchListItemAudioWd(QWidget *parent = nullptr);
    ~SearchListItemAudioWd() override;

protected:
    // Sets the texts again on a language change.
    void changeEvent(QEvent *event) override;

private:
    Ui::SearchListItemAudioWd *ui;
};
