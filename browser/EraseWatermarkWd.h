#pragma once

#include <QWidget>

class LinkWebView;
class QResizeEvent;
class QShowEvent;

// A panel with one web view showing the fixed external page (page id
// 0x20000000), loaded once, when the panel is first shown or the page is
// first asked for; built and hidden by the middle area. Without a web
// bridge the view stays empty. GUI thread.
class EraseWatermarkWd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageId = 0x20000000;

    explicit EraseWatermarkWd(QWidget *parent = nullptr);

    LinkWebView *view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    LinkWebView *m_view = nullptr;
};
