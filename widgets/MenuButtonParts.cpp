/*
 * Sets the labels' contents and places them from the button's size at the call; a later resize
 * needs the placing calls again.
 */
#include "widgets/MenuButtonParts.h"

#include <QLabel>

namespace MenuButtonParts {

void placeTitle(QLabel *title, const QWidget *button, const QString &text)
{
    title->setText(text);
    // A button narrower than 36 gives width 0, not a negative one.
    title->setGeometry(36, 0, qMax(0, button->width() - 36), button->height());
}

void placeTail(QLabel *tail, const QWidget *button, const QPixmap &pixmap)
{
    tail->setPixmap(pixmap);
    // For a 200 x 40 button this is x 181, y 13.
    tail->setGeometry(button->width() - 19, (button->height() - 14) / 2, 14, 14);
}

void fillNumber(QLabel *number, unsigned int count)
{
    const QRect old = number->geometry();
    const bool many = count > 99;
    number->setText(many ? QStringLiteral("99+") : QString::number(count));
    number->setGeometry(old.left(), old.top(), many ? 24 : 20, old.height());
    number->setAlignment(Qt::AlignCenter);
}

} // namespace MenuButtonParts
