#pragma once

#include <QEasingCurve>
#include <QPoint>
#include <QWidget>

#include <memory>

class QPropertyAnimation;

namespace Ui {
class BallWd;
}

// The small red ball that flies from the cursor (or a given point) to a
// target while shrinking, as feedback that an item went to a list. An owner
// makes one ball, calls init() with its target and reuses it for every
// flight; a new flight restarts the one animation, while every flight's own
// timer hides the ball shortly after that flight began. Points are global and
// mapped into the ball's parent (a ball without a parent works in global
// coordinates). GUI thread.
class BallWd : public QWidget
{
    Q_OBJECT
public:
    explicit BallWd(QWidget *parent = nullptr);
    ~BallWd() override;

    // Empties the geometry, stores the target (whose point (10, 10) ends the
    // flights without a target point) and creates the animation once.
    void init(QWidget *target);

    // A ball in the nearest main window around `widget`, flying from the
    // cursor to `targetPt`, used once.
    static void showAnimation(const QPoint &targetPt, QWidget *widget);
    static void showAnimation(const QWidget *widget);
    // The nearest QMainWindow among `widget` and its ancestors, or null.
    static QWidget *topWindowParent(QWidget *widget);

    // The one animation of the ball's geometry; null before init().
    QPropertyAnimation *geometryAnimation() const { return m_animation.get(); }

public slots:
    // From the cursor to the target; nothing without a target.
    void animation();
    // From `startPt` to the target; nothing without a target.
    void animationV2(QPoint startPt);
    // From the cursor to `targetPt`.
    void animation(QPoint targetPt);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint fromGlobal(const QPoint &global) const;
    void flyToTarget(const QPoint &startGlobal);
    void fly(const QRect &from, const QRect &to, int duration, QEasingCurve::Type easing, int hideAfter);

    Ui::BallWd *ui;
    QWidget *m_target = nullptr;
    std::unique_ptr<QPropertyAnimation> m_animation;
};
