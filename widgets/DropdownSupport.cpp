#include "widgets/DropdownSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>

namespace DropdownSupport {

void preparePopupWindow(QComboBox *box)
{
    QWidget *popup = box->view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
}

void setPopupMinimumHeight(QComboBox *box, int rowHeight, int extra)
{
    const int rows = qMin(box->count(), 8);
    box->view()->window()->setMinimumHeight(rowHeight * rows + extra);
}

void paintWithoutItemIcon(QComboBox *box, QStyleOptionComboBox option)
{
    QPainter painter(box);
    painter.setPen(box->palette().color(QPalette::Text));
    option.currentIcon = QIcon();
    option.iconSize = QSize(-1, -1);
    box->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, box);
    box->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, box);
}

} // namespace DropdownSupport
