#include "core/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstPaint::FirstPaint(QObject *parent)
    : QObject(parent)
{
}

FirstPaint &FirstPaint::instance()
{
    // Lives as long as the process: work may be handed over at any time.
    static FirstPaint *paint = new FirstPaint;
    return *paint;
}

void FirstPaint::expect()
{
    FirstPaint &self = instance();
    if (self.m_awaited)
        return;
    self.m_awaited = true;
    const int watch = ++self.m_watch;
    QTimer::singleShot(kLongestWaitMs, &self, [&self, watch] {
        if (watch == self.m_watch)
            self.release();
    });
}

void FirstPaint::watch(QWidget *window)
{
    FirstPaint &self = instance();
    if (!self.m_awaited || !window)
        return;
    if (self.m_window)
        self.m_window->removeEventFilter(&self);
    self.m_window = window;
    window->installEventFilter(&self);
    connect(window, &QObject::destroyed, &self, [&self, window] {
        if (self.m_window == window || !self.m_window)
            self.release();
    });
}

void FirstPaint::whenPainted(QObject *context, std::function<void()> work)
{
    FirstPaint &self = instance();
    // While earlier work still waits for its turn, later work queues up
    // behind it.
    if (!self.m_awaited && self.m_waiting.isEmpty()) {
        work();
        return;
    }
    self.m_waiting.append(Waiting{context, std::move(work)});
}

bool FirstPaint::isAwaited()
{
    return instance().m_awaited;
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own paint event comes first in a frame, before its
    // children's: the frame is complete once control is back in the loop.
    if (event->type() == QEvent::Paint && watched == m_window)
        release();
    return QObject::eventFilter(watched, event);
}

void FirstPaint::release()
{
    if (!m_awaited)
        return;
    m_awaited = false;
    ++m_watch;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    QMetaObject::invokeMethod(this, &FirstPaint::runWaiting, Qt::QueuedConnection);
}

void FirstPaint::runWaiting()
{
    // Work handed over while this runs queues up behind and runs here too.
    while (!m_awaited && !m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        if (next.context)
            next.work();
    }
}
