/*
 * Holds the steps that combo boxes with a custom look have in common. Some functions set up the
 * box, its pop-up window and the labels laid over it; the others serve presses, the list height
 * and painting. No state is kept here: the open flag is the caller's, passed by pointer, and the
 * labels are children of the box.
 */
#include "widgets/DropdownSupport.h"

#include "widgets/WindowShadow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace DropdownSupport {

BoxParts buildBoxLayout(QComboBox *box, const QMargins &margins, const QSize &iconSize, const QSize &tailSize,
                        bool scaledTail)
{
    BoxParts parts;
    parts.layout = new QHBoxLayout(box);
    parts.layout->setSpacing(0);
    parts.layout->setContentsMargins(margins);
    parts.icon = new QLabel(box);
    parts.icon->setFixedSize(iconSize);
    parts.icon->setScaledContents(true);
    parts.icon->hide();
    parts.layout->addWidget(parts.icon);
    // The stretch pushes the tail to the right edge; the hidden icon takes no room until it is
    // shown.
    parts.layout->addStretch();
    parts.tail = new QLabel(box);
    parts.tail->setFixedSize(tailSize);
    parts.tail->setScaledContents(scaledTail);
    parts.layout->addWidget(parts.tail);
    return parts;
}

void prepareBox(QComboBox *box)
{
    box->setAttribute(Qt::WA_TranslucentBackground);
    QWidget *popup = box->view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    WindowShadow::prepare(popup);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    box->setMaxVisibleItems(6);
}

void notePress(QComboBox *box, bool *popupOpen, QLabel *tail, const QPixmap &openArrow)
{
    if (*popupOpen) {
        *popupOpen = false;
        box->clearFocus();
        return;
    }
    *popupOpen = true;
    if (tail)
        tail->setPixmap(openArrow);
}

void setPopupMinimumHeight(QComboBox *box, int rowHeight, int extra)
{
    // With rowHeight 28 and extra 10, three items give 94 pixels, while ten items count as eight
    // and give 234.
    const int rows = qMin(box->count(), 8);
    box->view()->window()->setMinimumHeight(rowHeight * rows + extra);
}

void paintWithoutItemIcon(QComboBox *box, QStyleOptionComboBox option)
{
    QPainter painter(box);
    painter.setPen(box->palette().color(QPalette::Text));
    // option is a copy, so blanking the icon here leaves the caller's untouched.
    option.currentIcon = QIcon();
    option.iconSize = QSize(-1, -1);
    box->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, box);
    box->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, box);
}

} // namespace DropdownSupport
