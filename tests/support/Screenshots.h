#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QtTest>

// Screenshots of real windows (tests marked SONGVANE_TEST_NEEDS_DISPLAY run
// under xvfb-run) for the developer to look at, in build/screenshots/.
namespace Screenshots {

inline QString folder()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
}

// Waits until the widget's window shows, then saves it as <name>.png.
inline void save(QWidget *widget, const QString &name)
{
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QTest::qWait(150);
    const QString path = QDir(folder()).filePath(name + QStringLiteral(".png"));
    QVERIFY(widget->grab().save(path));
    qInfo().noquote() << "screenshot:" << path;
}

} // namespace Screenshots
