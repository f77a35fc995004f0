#pragma once

#include <QWidget>

class Button;
class QLabel;
class StdLoading;

// The footer under a results list: a spinner while the next page loads, a
// Retry button (sRetry()) when it failed. setNothing() records that no
// further page exists; true also hides the footer, false never shows it
// again. The spinner keeps running while the footer is hidden. GUI thread.
class SearchListNextWd : public QWidget
{
    Q_OBJECT
public:
    explicit SearchListNextWd(QWidget *parent = nullptr);

    // Spinner shown, Retry hidden.
    void startLoading();
    // Spinner hidden, Retry shown.
    void stopLoading();
    void setNothing(bool nothing);
    bool isNothing() const { return m_nothing; }

signals:
    void sRetry();

public slots:
    void onRetryBtnClicked();
    void onRetryBtnEnter();
    void onRetryBtnLeave();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyBrandStyle();

    StdLoading *m_loading = nullptr;
    Button *m_retry = nullptr;
    QLabel *m_retryIcon = nullptr;
    QLabel *m_retryTitle = nullptr;
    bool m_nothing = false;
};
