#pragma once

#include <QWidget>

class LinkWebView;
class QResizeEvent;

// A panel with one web view showing the fixed external page (page id
// 0x20000000), loaded once when the panel is made; built and hidden by the
// middle area. Without a web bridge the view stays empty. GUI thread.
class EraseWatermarkWd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageId = 0x20000000;

    explicit EraseWatermarkWd(QWidget *parent = nullptr);

    LinkWebView *view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LinkWebView *m_view = nullptr;
};
