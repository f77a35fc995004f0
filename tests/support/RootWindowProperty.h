#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A string property of the X display's root window (DISPLAY), set as a
// desktop session sets one, by xprop, and removed again. The display must
// stay open meanwhile (a test on a display holds it): an X server left by
// its last client forgets its root window's properties. True once xprop
// did it.
inline bool setRootWindowProperty(const QString &name, const QString &value)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("-f"), name, QStringLiteral("8s"), QStringLiteral("-set"), name, value});
    return xprop.waitForFinished(30000) && xprop.exitStatus() == QProcess::NormalExit && xprop.exitCode() == 0;
}

inline bool removeRootWindowProperty(const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), name});
    return xprop.waitForFinished(30000) && xprop.exitStatus() == QProcess::NormalExit && xprop.exitCode() == 0;
}
