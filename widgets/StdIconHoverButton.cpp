/*
 * Swaps the button's icon on cursor and toggle events: entering or toggling shows the hover image,
 * leaving the resting one, each in its checked or unchecked form.
 */
#include "widgets/StdIconHoverButton.h"

StdIconHoverButton::StdIconHoverButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &QPushButton::toggled, this, &StdIconHoverButton::onToggled);
}

void StdIconHoverButton::setNormalIcon(QPixmap pixmap)
{
    // Stored only; the next enter, leave or toggle puts it on the button.
    m_normalIcon = pixmap;
}

void StdIconHoverButton::setCheckedIcon(QPixmap pixmap)
{
    m_checkedIcon = pixmap;
}

void StdIconHoverButton::setIconHover(QPixmap pixmap)
{
    m_hoverIcon = pixmap;
}

void StdIconHoverButton::setCheckedIconHover(QPixmap pixmap)
{
    m_checkedHoverIcon = pixmap;
}

bool StdIconHoverButton::showsChecked() const
{
    return isCheckable() && isChecked();
}

void StdIconHoverButton::showHoverIcon()
{
    // An image that was never set is a null pixmap and leaves the button without an icon.
    setIcon(showsChecked() ? m_checkedHoverIcon : m_hoverIcon);
}

// A toggle comes from a click, so the cursor is over the button.
void StdIconHoverButton::onToggled(bool)
{
    showHoverIcon();
}

void StdIconHoverButton::enterEvent(QEvent *event)
{
    showHoverIcon();
    QWidget::enterEvent(event);
}

void StdIconHoverButton::leaveEvent(QEvent *event)
{
    setIcon(showsChecked() ? m_checkedIcon : m_normalIcon);
    QWidget::leaveEvent(event);
}
