#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QWidget;

// Work the first frame of the shown main window does not need waits until
// that frame is painted: the window is on screen sooner, and the work runs
// in the event loop's turn right after the paint, in the order it was handed
// over.
//
// Start-up says that a window is to be shown (expect) before it makes
// anything whose work may wait, and hands the window over once it is shown
// (watch). Everywhere else (a start at log-in, whose window stays hidden; a
// test that makes a widget on its own) no paint is awaited and the work runs
// at once, as it always did. A window destroyed before its first paint, or
// never painted within kLongestWaitMs of being watched, releases the work
// all the same.
//
// GUI thread.
class FirstPaint : public QObject
{
    Q_OBJECT
public:
    // A paint that never comes (a window the desktop never exposes) holds
    // the work back no longer than this.
    static const int kLongestWaitMs = 10000;

    // From now on work waits for the first paint of the window watch() will
    // be given.
    static void expect();
    // The window whose first paint releases the work; it is shown already.
    static void watch(QWidget *window);
    // Runs `work` now when no first paint is awaited; otherwise in the
    // event loop's turn after the paint, unless `context` is gone by then.
    static void whenPainted(QObject *context, std::function<void()> work);
    // Whether work waits for a first paint.
    static bool isAwaited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    explicit FirstPaint(QObject *parent = nullptr);
    static FirstPaint &instance();
    // Ends the wait: what waited runs in the next turn of the event loop.
    void release();
    void runWaiting();

    bool m_awaited = false;
    QPointer<QWidget> m_window;
    QVector<Waiting> m_waiting;
    // Counts the watches, so that the time limit of an earlier one does not
    // end a later wait.
    int m_watch = 0;
};
