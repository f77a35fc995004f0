#include "widgets/LSlider.h"

#include <QCursor>

#include <cmath>
#include <limits>

namespace {
// maximum * x / width, truncated toward zero; false for a slider without
// width.
bool valueAt(int maximum, int x, int width, int *value)
{
    if (width <= 0)
        return false;
    const double exact = std::trunc(double(maximum) * x / width);
    // Far outside a slider with a huge range the value would not fit an int.
    const double lowest = std::numeric_limits<int>::min();
    const double highest = std::numeric_limits<int>::max();
    *value = int(qBound(lowest, exact, highest));
    return true;
}
} // namespace

LSlider::LSlider(QWidget *parent)
    : QSlider(parent)
{
}

LSlider::LSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

void LSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    const int x = mapFromGlobal(QCursor::pos()).x();
    int value = 0;
    if (valueAt(maximum(), x, width(), &value))
        emit clickvValueChanged(value);
}
