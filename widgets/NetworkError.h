#pragma once

#include <QWidget>

namespace Ui {
class NetworkError;
}

// The white page shown in place of content that failed to load: a picture,
// "Network Error", a hint and a Retry button. Retry shows a small spinner and
// emits sRetry(); the owner reloads and calls init() (or shows the page
// again) to hide the spinner. GUI thread.
class NetworkError : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkError(QWidget *parent = nullptr);
    ~NetworkError() override;

    // Hides the spinner.
    void init();

signals:
    void sRetry();

public slots:
    void onRetryButtonClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::NetworkError *ui;
};
