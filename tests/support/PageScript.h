#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

// Runs a script in the page and waits (up to 30 s) for its answer; an
// invalid value, with a warning, when none comes.
inline QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 30000))
        qWarning() << "script gave no answer:" << script;
    return result;
}
