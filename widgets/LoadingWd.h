#pragma once

#include <QFrame>

namespace Ui {
class LoadingWd;
}

// A translucent overlay with a faint dark veil and a running spinner in its
// middle. Callers show it over a busy area and hide it again; the spinner
// runs for the overlay's whole life. GUI thread.
class LoadingWd : public QFrame
{
    Q_OBJECT
public:
    explicit LoadingWd(QWidget *parent = nullptr);
    ~LoadingWd() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::LoadingWd *ui;
};
