/*
 * Shows a label that fades itself out, and keeps a record of a view's window. The label's show
 * event emits shown(), which starts a pause followed by an opacity fade; the end of that run hides
 * the label, and hiding clears the flag so that the next show starts the run again. The window
 * owns one such label and stores the geometry of the view's top-level window when it is
 * constructed.
 */
#include "browser/FullScreenWindow.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWebEngineView>

FullScreenNotification::FullScreenNotification(QWidget *parent)
    : QLabel(parent)
{
    setText(tr("You are now in full screen mode. Press ESC to quit!"));
    setStyleSheet(QStringLiteral("font-size: 24px;color: white;background-color: black;border-color: white;"
                                 "border-width: 2px;border-style: solid;padding: 100px"));
    setAttribute(Qt::WA_TransparentForMouseEvents);

    // setGraphicsEffect() gives the effect to the label, which deletes it; the fade animates this
    // same object's opacity.
    auto *effect = new QGraphicsOpacityEffect;
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);

    m_animation = new QSequentialAnimationGroup(this);
    m_animation->addPause(kPauseMs);
    auto *fade = new QPropertyAnimation(effect, "opacity", m_animation);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    m_animation->addAnimation(fade);

    connect(this, &FullScreenNotification::shown, m_animation, [this] { m_animation->start(); });
    connect(m_animation, &QAbstractAnimation::finished, this, &QWidget::hide);
}

void FullScreenNotification::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // A further show event with no hide in between finds the flag set and does not restart the
    // fade.
    if (!m_previouslyVisible && isVisible())
        emit shown();
    m_previouslyVisible = isVisible();
}

void FullScreenNotification::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    m_previouslyVisible = false;
}

FullScreenWindow::FullScreenWindow(QWebEngineView *view, QWidget *parent)
    : QWidget(parent)
    , m_notification(new FullScreenNotification(this))
{
    if (view)
        m_oldGeometry = view->window()->geometry();
}

void FullScreenWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
