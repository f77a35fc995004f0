#pragma once

#include <QDebug>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest>

// Runs a script in the page and waits (up to 30 s) for its answer; an
// invalid value, with a warning, when none comes.
//
// The answer may come after the wait has given up (a busy machine, a script
// that opens many windows): it then lands in state the callback shares,
// never in this function's stack frame, which is gone by then.
inline QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = QSharedPointer<Answer>::create();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 30000))
        qWarning() << "script gave no answer:" << script;
    return answer->value;
}

// Clicks the view's content at `at` with a real mouse event, as a user
// does (so the engine counts it as a user gesture), and waits until the
// page's counter `counter` (a script expression giving a number) has grown.
// A click the page has not counted after 5 s (its content not ready for
// input yet) is made again; false when none was counted within 60 s. A
// page sees a click of another button than the left one as "auxclick".
inline bool clickCounted(QWebEngineView *view, QWebEnginePage *page, const QPoint &at,
                         const QString &counter = QStringLiteral("window.clicks"),
                         Qt::MouseButton button = Qt::LeftButton)
{
    if (!QTest::qWaitFor([view] { return view->focusProxy() != nullptr; }, 30000))
        return false;
    const QString count = QStringLiteral("Number(%1) || 0").arg(counter);
    const int before = evaluate(page, count).toInt();
    return QTest::qWaitFor(
        [&] {
            QTest::mouseClick(view->focusProxy(), button, Qt::NoModifier, at);
            return QTest::qWaitFor([&] { return evaluate(page, count).toInt() > before; }, 5000);
        },
        60000);
}

// Waits until the page's own-page rights (clipboard, windows without a
// click; LinkWebEnginePage) are granted and have reached its renderer: the
// settings go there with the next turn of the event loop, before the
// script that follows them.
inline bool ownPageRightsGranted(QWebEnginePage *page)
{
    if (!QTest::qWaitFor([page] { return page->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows); },
                         30000))
        return false;
    return evaluate(page, QStringLiteral("true")).toBool();
}
