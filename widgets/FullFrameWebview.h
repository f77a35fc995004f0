#pragma once

#include "widgets/WebFrameSupport.h"

#include <QDialog>
#include <QJsonValue>
#include <QPoint>
#include <QRect>
#include <QString>

namespace Ui {
class FullFrameWebview;
}

// One of the application's web pages over the whole main window: a borderless
// layer holding a web view that shows the bridge's page of one page id, with
// a close button while the page loads. The page closes the layer itself with
// the web message "main-full-page-close" (which also drops the page from the
// bridge) or hides the close button with "hide-webview-close"; a page that
// fails to load closes it at once. With a parent the layer is a child widget
// laid over the parent. GUI thread.
class FullFrameWebview : public QDialog
{
    Q_OBJECT
public:
    explicit FullFrameWebview(QWidget *parent = nullptr);
    ~FullFrameWebview() override;

    void hideXButton();
    // Drops the page from the bridge (once one was loaded), then stops the
    // view loading.
    void stopBrowse();

public slots:
    // Shows the bridge's page `pageType` on a transparent background or on a
    // white card and loads `url` into it; 500 ms later every page is given
    // the interface language. A translucent layer cannot be dragged.
    void loadUrl(QString url, bool backgroundTrans, PAGE_TYPE pageType = WebFrameSupport::kFullFramePageId);
    void onCloseBtnClicked();
    // Every page's messages arrive here; keys compare exactly, values are
    // not used.
    void onWebJsNotify(QString key, QJsonValue value);
    // Success hides the close button (the page offers its own way out);
    // failure closes the layer.
    void onWebviewLoadFinish(bool ok);
    void onCloseGiftWindow();
    // Follows the rectangle the main window reports after its resizes.
    void onMainWindowSizeChange(QRect geo);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::FullFrameWebview *ui;
    QPoint m_pressPos;
    bool m_bPressed = false;
    bool m_bBackgroundTrans = false;
    PAGE_TYPE m_pageType = 0;
};
