/*
 * Creates named widgets and labels for hand-built forms, brings a folder path into request form,
 * and starts a self-deleting ball animation over the main window.
 */
#include "downloads/PasteLinkParts.h"

#include "core/Formatting.h"
#include "mainwindow/MainWindow.h"
#include "widgets/BallWd.h"
#include "widgets/OwnedSingleShot.h"

#include <QLabel>
#include <QWidget>

namespace PasteLinkParts {

namespace {
// A ball is gone once its flight (1200 ms) has ended.
const int kBallLifetimeMs = 2000;
} // namespace

QWidget *container(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QString &style)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setStyleSheet(style);
    return result;
}

QString requestFolder(const QString &folder)
{
    QString result = format_dir_path(folder);
    // format_dir_path may leave several slashes at the end; a path ending in "///" loses one per
    // pass until a single one remains.
    while (result.endsWith(QLatin1String("//")))
        result.chop(1);
    return result;
}

void flyDownloadBall()
{
    // The cast gives null for a missing or different window, and then no ball is made.
    auto *window = qobject_cast<MainWindow *>(g_mainWindow);
    if (!window)
        return;
    auto *ball = new BallWd(window);
    ball->init(nullptr);
    ball->animation(window->redBallAnimationEndPoint());
    // 2000 ms leaves 800 ms after the flight before the ball is deleted.
    startOwnedSingleShot(ball, QStringLiteral("deleteTimer"), kBallLifetimeMs, [ball]() { ball->deleteLater(); });
}

} // namespace PasteLinkParts
