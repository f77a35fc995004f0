#pragma once

#include <QStringList>

// The names of the analytics events queued so far, oldest first.
QStringList analyticsEvents();
