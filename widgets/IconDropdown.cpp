/*
 * Dresses a combo box with its own icon and arrow labels and a style sheet that depends on its
 * height. Sheets set on the box go through its own setStyleSheet(), which swaps in the base rules
 * for the current height; resizeEvent() records the height and runs it again. A press on the
 * closed box marks the list open and turns the arrow up before the base class acts, and
 * hidePopup() resets both.
 */
#include "widgets/IconDropdown.h"

#include "widgets/ComboView.h"
#include "widgets/DropdownSupport.h"
#include "widgets/StyleSheetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {
constexpr int kRowHeight = 28;
constexpr int kPopupExtra = 10;

QString baseSheet(int listTopMargin)
{
    return QStringLiteral(
               "IconDropdown{background:#FFF;color:#000;border-radius:4px;padding-left:10px;"
               "border:1px solid rgba(197,197,197,1);font-size:14px;font-family:'Poppins','Open Sans';}"
               "IconDropdown::drop-down{border-width:0px;width:8px;height:5px;margin-right:12px;}"
               "IconDropdown QListView{background:#FFF;border:1px solid rgba(197,197,197,1);font-size:14px;"
               "border-radius:4px;margin-top:%1px;margin-right:0px;margin-bottom:0px;margin-left:0px;}"
               "IconDropdown QListView::item{height:28px;padding:0 15px 0 9px;color:#000;"
               "border-top-left-radius:4px;border-top-right-radius:4px;border-bottom:1px solid rgba(0,0,0,0.05);}"
               "IconDropdown QListView::item:selected{background:rgba(247,247,247,1);}")
        .arg(listTopMargin);
}
} // namespace

IconDropdown::IconDropdown(QWidget *parent)
    : QComboBox(parent)
    , m_downPixmap(QStringLiteral(":/image/std_dropdown.png"))
    , m_upPixmap(QStringLiteral(":/image/std_dropup.png"))
{
    DropdownSupport::prepareBox(this);
    setStyleSheet(QString());

    // The final false leaves the arrow pixmap unscaled in its label.
    const DropdownSupport::BoxParts parts =
        DropdownSupport::buildBoxLayout(this, QMargins(10, 0, 4, 0), QSize(12, 12), QSize(8, 5), false);
    m_layout = parts.layout;
    m_iconLabel = parts.icon;
    m_arrowLabel = parts.tail;
    m_arrowLabel->setPixmap(m_downPixmap);
    m_listOpen = false;

    setView(new ComboView);
}

void IconDropdown::setStyleSheet(const QString &styleSheet)
{
    // The list's top margin is a fifth of the box height, rounded down: 30 gives 6 and 38 gives 7.
    const QString base = baseSheet(m_height / 5);
    // The last base is remembered because its text changes with the height, so the new one would
    // not match the rules already in the sheet.
    const QString sheet = withoutFormerRules(styleSheet, m_appliedBase, base);
    m_appliedBase = base;
    // Naming the base class avoids a call back into this method, which hides it.
    QWidget::setStyleSheet(withDefaultSheet(base, sheet));
}

void IconDropdown::onToggled(bool)
{
    setStyleSheet(styleSheet());
}

void IconDropdown::addItem(const QString &text, const QVariant &userData)
{
    setStyleSheet(styleSheet());
    // insertItem() is used because addItem() with a text would call this method again.
    insertItem(count(), QIcon(), text, userData);
}

void IconDropdown::setIcon(QPixmap pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->show();
}

void IconDropdown::setTailIcon(QPixmap pixmap)
{
    m_arrowLabel->setPixmap(pixmap);
}

void IconDropdown::showPopup()
{
    // Items may have come or gone since the last change event.
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, kPopupExtra);
    // Runs after the minimum height is set, so five items open in at least 5 * 28 + 10 = 150
    // pixels.
    QComboBox::showPopup();
}

void IconDropdown::hidePopup()
{
    m_arrowLabel->setPixmap(m_downPixmap);
    m_listOpen = false;
    QComboBox::hidePopup();
}

void IconDropdown::mousePressEvent(QMouseEvent *event)
{
    DropdownSupport::notePress(this, &m_listOpen, m_arrowLabel, m_upPixmap);
    QComboBox::mousePressEvent(event);
}

void IconDropdown::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls whatever holds the box, never the selection.
    event->ignore();
}

void IconDropdown::paintEvent(QPaintEvent *)
{
    // initStyleOption() is protected in QComboBox, so the option is filled here and handed to the
    // shared painter.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    DropdownSupport::paintWithoutItemIcon(this, option);
}

void IconDropdown::resizeEvent(QResizeEvent *event)
{
    // Must be stored before setStyleSheet() below, which derives the list margin from it.
    m_height = event->size().height();
    m_layout->setContentsMargins(10, 0, 4, 0);
    m_iconLabel->setFixedSize(12, 12);
    m_arrowLabel->setFixedSize(12, 12);
    setStyleSheet(styleSheet());
}

void IconDropdown::changeEvent(QEvent *event)
{
    DropdownSupport::setPopupMinimumHeight(this, kRowHeight, kPopupExtra);
    QComboBox::changeEvent(event);
}
