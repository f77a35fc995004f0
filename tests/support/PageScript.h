#pragma once

#include <QDebug>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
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
