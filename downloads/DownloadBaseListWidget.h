#pragma once

#include <QListWidget>
#include <QPoint>

class CustomScrollBar;

// The list control of the download and search-result lists. It creates no
// rows itself: it tells its owner when the vertical position sits at an end,
// on every wheel event and on every pass of the event loop while the slider
// is held after a vertical move, so that the owner can add a row at that
// end. While the slider is held at an end the value is set back to that end
// after each report. An empty range counts as the bottom end. GUI thread.
class DownloadBaseListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit DownloadBaseListWidget(QWidget *parent = nullptr);

    CustomScrollBar *customScrollBar() const { return m_scrollBar; }
    // Whether the scroll bar's drag timer runs.
    bool isActiveTimer() const;

signals:
    void sScrollBarMax();
    void sScrollBarMin();
    // Every change of the vertical scroll position.
    void sValueChanged(int value);
    void sWheelPosChange(QPoint point);

public slots:
    void onScrollSliderMoving();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    CustomScrollBar *m_scrollBar = nullptr;
};
