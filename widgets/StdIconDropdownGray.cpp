/*
 * Draws a combo box whose closed face is a row of labels, an icon and a tail label serving as the
 * arrow. Sizes follow the height: resizeEvent() stores it, resizes the labels and runs
 * setStyleSheet() again, which swaps the rules generated for the old height for new ones. A press
 * hands m_popupOpen and the arrow label to DropdownSupport, and hidePopup() resets both. The
 * list's minimum height is set again on each change event and before each opening.
 */
#include "widgets/StdIconDropdownGray.h"

#include "widgets/ComboView.h"
#include "widgets/DropdownSupport.h"
#include "widgets/StyleSheetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {
// The 28px item height plus the 1px bottom border that defaultSheet() gives a row.
constexpr int kRowHeight = 29;
constexpr int kPopupExtra = 16;

// Only the list's top margin depends on the height, by integer division: 30 and 34 both give 6px,
// 40 gives 8px. setStyleSheet() later looks for this exact text to take it out again.
QString defaultSheet(int h)
{
    return QStringLiteral(
               "StdIconDropdownGray{background:#F3F3F3;color:#000;border-radius:4px;padding-left:12px;"
               "border:1px solid rgba(243,243,243,1);font-size:14px;}"
               "StdIconDropdownGray::drop-down{border-width:0px;width:8px;height:5px;margin-right:12px;}"
               "StdIconDropdownGray QListView{background:#FFF;border:1px solid rgba(243,243,243,1);font-size:14px;"
               "border-radius:4px;margin-top:%1px;margin-right:0px;margin-bottom:0px;margin-left:0px;}"
               "StdIconDropdownGray QListView::item{height:28px;padding:0 15px 0 9px;color:#000;"
               "border-top-left-radius:4px;border-top-right-radius:4px;border-bottom:1px solid rgba(0,0,0,0.05);"
               "background:rgba(247,247,247,1);}"
               "StdIconDropdownGray QListView::item:selected{background:rgba(255,255,255,1);}")
        .arg(h / 5);
}
} // namespace

StdIconDropdownGray::StdIconDropdownGray(QWidget *parent)
    : QComboBox(parent)
{
    m_baseHeight = 30;
    DropdownSupport::prepareBox(this);
    setStyleSheet(QString());

    const int h = m_baseHeight;
    // The margins and the 20 by 20 sizes computed here last until the first resizeEvent() sets its
    // own.
    const DropdownSupport::BoxParts parts = DropdownSupport::buildBoxLayout(
        this, QMargins(h / 2, 0, h / 4, 0), QSize(2 * h / 3, 2 * h / 3), QSize(2 * h / 3, 2 * h / 3), true);
    m_layout = parts.layout;
    m_iconLabel = parts.icon;
    m_tailLabel = parts.tail;

    m_popupOpen = false;
    m_closedArrow = QPixmap(QStringLiteral(":/image/std_dropdown.png"));
    m_openArrow = QPixmap(QStringLiteral(":/image/std_dropup.png"));
    m_tailLabel->setPixmap(m_closedArrow);

    // The combo box takes ownership of the view.
    setView(new ComboView);
}

void StdIconDropdownGray::setStyleSheet(const QString &styleSheet)
{
    const QString defaults = defaultSheet(m_baseHeight);
    // From height 30 to 40 the text with the 6px margin is removed and the one with 8px goes in
    // front; from 30 to 34 both texts are equal and the sheet stays as it is.
    const QString sheet = withoutFormerRules(styleSheet, m_appliedDefault, defaults);
    m_appliedDefault = defaults;
    // Qualified, because a plain call would recurse into this method.
    QWidget::setStyleSheet(withDefaultSheet(defaults, sheet));
}

void StdIconDropdownGray::onToggled(bool)
{
    setStyleSheet(styleSheet());
}

void StdIconDropdownGray::setIcon(QPixmap pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->show();
}

void StdIconDropdownGray::setTailIcon(QPixmap pixmap)
{
    // Shown until hidePopup() puts the closed arrow back.
    m_tailLabel->setPixmap(pixmap);
}

void StdIconDropdownGray::showPopup()
{
    // Items may have come or gone since the last change event.
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, kPopupExtra);
    QComboBox::showPopup();
}

void StdIconDropdownGray::hidePopup()
{
    m_tailLabel->setPixmap(m_closedArrow);
    m_popupOpen = false;
    QComboBox::hidePopup();
}

void StdIconDropdownGray::mousePressEvent(QMouseEvent *event)
{
    DropdownSupport::notePress(this, &m_popupOpen, m_tailLabel, m_openArrow);
    QComboBox::mousePressEvent(event);
}

// The event stays accepted, so a scrolling parent does not get it either.
void StdIconDropdownGray::wheelEvent(QWheelEvent *)
{
}

void StdIconDropdownGray::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    DropdownSupport::paintWithoutItemIcon(this, option);
}

void StdIconDropdownGray::resizeEvent(QResizeEvent *event)
{
    const int h = event->size().height();
    // Must be stored before setStyleSheet() below, which generates the rules from it.
    m_baseHeight = h;
    m_layout->setContentsMargins(h / 2, 0, h / 2, 0);
    m_iconLabel->setFixedSize(2 * h / 3, 2 * h / 3);
    m_tailLabel->setFixedSize(8, 5);
    setStyleSheet(styleSheet());
}

void StdIconDropdownGray::changeEvent(QEvent *event)
{
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, kPopupExtra);
    QComboBox::changeEvent(event);
}
