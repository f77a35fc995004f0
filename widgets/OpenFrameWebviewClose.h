#pragma once

#include "widgets/WebFrameSupport.h"

#include <QDialog>
#include <QJsonValue>
#include <QPoint>
#include <QString>

class LinkWebView;

namespace Ui {
class OpenFrameWebViewClose;
}

// The exit page: one of the application's web pages in a frameless frame,
// stretched by its owner over the main window at quit. The page closes it
// with the web message "close-exit-ads" or hides its close button with
// "hide-exit-ads-x" (from any page; keys compare exactly, values are not
// used). The close button keeps 9 px from the right edge. Reused by its
// owner: closing only hides it, and the page stays in the bridge until
// stopBrowse(). Its web view ("webView") is made on the first load, so a
// page that is never loaded never starts the web engine. GUI thread.
class OpenFrameWebviewClose : public QDialog
{
    Q_OBJECT
public:
    explicit OpenFrameWebviewClose(QWidget *parent = nullptr);
    ~OpenFrameWebviewClose() override;

    void hideXButton();
    // Drops the page from the bridge (once one was loaded), then stops the
    // view loading.
    void stopBrowse();

public slots:
    // Shows the bridge's page `pageType` on a transparent background or on a
    // white card and loads `url` into it. The close button is left as it is.
    void loadUrl(QString url, bool backgroundTrans, PAGE_TYPE pageType = WebFrameSupport::kFullFramePageId);
    void onCloseBtnClicked();
    void onWebJsNotify(QString key, QJsonValue value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LinkWebView *ensureView();

    Ui::OpenFrameWebViewClose *ui;
    LinkWebView *m_webView = nullptr;
    QPoint m_pressPos;
    bool m_bPressed = false;
    bool m_bBackgroundTrans = false;
    PAGE_TYPE m_pageType = 0;
};
