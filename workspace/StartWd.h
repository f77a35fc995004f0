#pragma once

#include <QWidget>

namespace Ui {
class StartWd;
}

// The first page of the lyrics workspace: the cards "Match" and "Lyrics
// Search" side by side. It only reports which card was clicked; the
// workspace switches tabs. GUI thread.
class StartWd : public QWidget
{
    Q_OBJECT
public:
    explicit StartWd(QWidget *parent = nullptr);
    ~StartWd() override;

signals:
    void sMatchClicked();
    void sSearchClicked();

private:
    void initUI();
    void initConnect();

    Ui::StartWd *ui;
};
