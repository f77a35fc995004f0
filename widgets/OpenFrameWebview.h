#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class OpenFrameWebView;
}

// A movable 1000 x 600 frame showing one of the application's web pages,
// always the bridge's page 1024: every load discards the page shown before.
// On a white card it is dragged by its top strip and offers a close button
// in the top-left corner; with a translucent page it has neither. Closing
// tells the page through "window.timeLeft();". Reused by its owner: closing
// only hides it. GUI thread.
class OpenFrameWebview : public QDialog
{
    Q_OBJECT
public:
    explicit OpenFrameWebview(QWidget *parent = nullptr);
    ~OpenFrameWebview() override;

    // Closes the frame (the page hears "window.timeLeft();" as on every close).
    void closeWindow();
    void showXButton();
    void hideXButton();
    // Whether the last load of the page succeeded; false before any.
    bool lastLoadSucceeded() const { return m_bLoadSucceeded; }

public slots:
    void loadUrl(QString url, bool backgroundTrans);
    void onCloseBtnClicked();
    void onWebViewLoadFinish(bool isSuccess);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::OpenFrameWebView *ui;
    QPoint m_pressPos;
    bool m_bPressed = false;
    bool m_bBackgroundTrans = false;
    bool m_bLoadSucceeded = false;
};
