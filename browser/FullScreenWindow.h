#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

class QSequentialAnimationGroup;
class QHideEvent;
class QShowEvent;
class QWebEngineView;

// The label that tells how to leave full screen: each time it becomes
// visible it waits 3000 ms, fades out over 2000 ms and hides. GUI thread.
class FullScreenNotification : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 3000;
    static constexpr int kFadeMs = 2000;

    explicit FullScreenNotification(QWidget *parent = nullptr);

    // The pause-then-fade run, for tests (they move its time on).
    QSequentialAnimationGroup *fadeAnimation() const { return m_animation; }

signals:
    // The label went from hidden to visible.
    void shown();

protected:
    void showEvent(QShowEvent *event) override;
    // Hiding forgets the last show, so the next show fades again.
    void hideEvent(QHideEvent *event) override;

private:
    QSequentialAnimationGroup *m_animation = nullptr;
    bool m_previouslyVisible = false;
};

// What the site browser keeps while a page is in full screen. It is made
// hidden and nothing shows it: there is no full-screen presentation of its
// own; the page's full-screen state lives in the shared view. It remembers
// the geometry of the view's top-level window. GUI thread.
class FullScreenWindow : public QWidget
{
    Q_OBJECT
public:
    FullScreenWindow(QWebEngineView *view, QWidget *parent = nullptr);

    FullScreenNotification *notification() const { return m_notification; }
    QRect oldGeometry() const { return m_oldGeometry; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FullScreenNotification *m_notification = nullptr;
    QRect m_oldGeometry;
};
