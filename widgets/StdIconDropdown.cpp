/*
 * Leaves the look to the owner's sheet and handles geometry, popup height and painting. The
 * popup's minimum height is set anew from the row height and m_popupExtra in
 * setPopupExtraHeight(), on change events and right before the list opens. A resize scales the
 * margins and the icon label, whereas the tail label keeps the size it got at construction.
 */
#include "widgets/StdIconDropdown.h"

#include "widgets/ComboView.h"
#include "widgets/DropdownSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {
// The default of m_popupExtra is the same 28, one spare row, so the two change together.
constexpr int kRowHeight = 28;
} // namespace

StdIconDropdown::StdIconDropdown(QWidget *parent)
    : QComboBox(parent)
{
    m_baseHeight = 30;
    DropdownSupport::prepareBox(this);
    setStyleSheet(QString());

    const int h = m_baseHeight;
    const DropdownSupport::BoxParts parts = DropdownSupport::buildBoxLayout(
        this, QMargins(h / 2, 0, h / 4, 0), QSize(2 * h / 3, 2 * h / 3), QSize(20, 20), true);
    m_layout = parts.layout;
    m_iconLabel = parts.icon;
    m_tailLabel = parts.tail;

    m_popupOpen = false;
    setView(new ComboView);
}

void StdIconDropdown::setStyleSheet(const QString &styleSheet)
{
    // No rules are added, so passing styleSheet() back in, as onToggled() and resizeEvent() do,
    // leaves the text unchanged.
    QWidget::setStyleSheet(styleSheet);
}

void StdIconDropdown::onToggled(bool)
{
    setStyleSheet(styleSheet());
}

void StdIconDropdown::setIcon(QPixmap pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->show();
}

void StdIconDropdown::setTailIcon(QPixmap pixmap)
{
    m_closedArrow = pixmap;
    m_tailLabel->setPixmap(pixmap);
}

void StdIconDropdown::setPopupExtraHeight(int pixels)
{
    m_popupExtra = pixels;
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, m_popupExtra);
}

void StdIconDropdown::showPopup()
{
    // Items may have come or gone since the last change event.
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, m_popupExtra);
    QComboBox::showPopup();
}

void StdIconDropdown::hidePopup()
{
    m_popupOpen = false;
    QComboBox::hidePopup();
}

void StdIconDropdown::mousePressEvent(QMouseEvent *event)
{
    // The tail keeps the owner's image.
    DropdownSupport::notePress(this, &m_popupOpen, nullptr, QPixmap());
    QComboBox::mousePressEvent(event);
}

// The base class would step to another item here; with an empty handler, a wheel turn over the box
// cannot change the choice.
void StdIconDropdown::wheelEvent(QWheelEvent *)
{
}

// The base handler is not called, as it would draw the item's icon beside the one in m_iconLabel.
void StdIconDropdown::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    DropdownSupport::paintWithoutItemIcon(this, option);
}

void StdIconDropdown::resizeEvent(QResizeEvent *event)
{
    const int h = event->size().height();
    m_baseHeight = h;
    m_layout->setContentsMargins(h / 2, 0, h / 2, 0);
    // A box 36 px high gets an icon label of 24 x 24.
    m_iconLabel->setFixedSize(2 * h / 3, 2 * h / 3);
    setStyleSheet(styleSheet());
}

void StdIconDropdown::changeEvent(QEvent *event)
{
    // Change events are not told apart by type: a new font, style or language each sets the popup
    // height again.
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, m_popupExtra);
    QComboBox::changeEvent(event);
}
