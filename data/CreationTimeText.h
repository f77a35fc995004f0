#pragma once

#include <QString>
#include <QVariant>

// A library row's creation time as the downloaded views show it
// ("yyyy/MM/dd hh:mm"): the text QDateTime makes of the stored value, empty
// for one it cannot read.
QString createTimeText(const QVariant &value);
