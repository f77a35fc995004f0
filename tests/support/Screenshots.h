#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QString>
#include <QWidget>
#include <QtTest>

// Display tests save what they show to build/screenshots/ for the developer
// to look at: once the widget is on screen and painted, as "<name>.png".
// False when the widget never showed or the picture could not be written.
inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    if (!QDir().mkpath(folder) || !QTest::qWaitForWindowExposed(widget))
        return false;
    QTest::qWait(150);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        return false;
    qInfo().noquote() << "screenshot:" << path;
    return true;
}
