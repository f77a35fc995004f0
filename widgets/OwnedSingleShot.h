#pragma once

#include <QString>

#include <functional>

class QObject;
class QTimer;

// Runs `action` once, `msec` milliseconds from now, unless `owner` is
// destroyed first: the timer is a child of the owner, so a delayed close or
// hide never touches a pop-up that went away with its parent. The timer
// carries the object name `name` and removes itself after firing; tests find
// it by that name to read its interval or fire it early. GUI thread.
QTimer *startOwnedSingleShot(QObject *owner, const QString &name, int msec, std::function<void()> action);
