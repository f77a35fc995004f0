/*
 * Generates three style rules from the box height and keeps them in step with it. Construction,
 * resizing, onToggled() and the addItem() defined here all go through setStyleSheet(), which swaps
 * the rules applied last for those of m_baseHeight; resizeEvent() therefore stores the new height
 * first. The tail label shows the closed arrow at the start and again in hidePopup(), while a
 * press hands the open one to DropdownSupport.
 */
#include "widgets/StdDropdown.h"

#include "widgets/DropdownSupport.h"
#include "widgets/StyleSheetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QResizeEvent>

namespace {
// For h = 30 the arrow area and the side margins are 30 / 2 - 6 = 9 px, the list's top margin 30 /
// 5 = 6 px and its rows 5 * 30 / 6 = 25 px.
QString defaultSheet(int h)
{
    return QStringLiteral(
               "StdDropdown{background:#E7E7E7;color:#707070;}"
               "StdDropdown::drop-down{border-width:0px;width:%1px;height:%1px;margin-right:%1px;}"
               "StdDropdown QListView{background:#F1F1F1;border:1px solid #E7E7E7;border-radius:6px;"
               "margin-top:%2px;margin-right:%1px;margin-bottom:0px;margin-left:%1px;}"
               "StdDropdown QListView::item{height:%3px;padding-left:2px;color:#707070;border-radius:6px;}"
               "StdDropdown QListView::item:selected{background:#B7B7B7;color:#ffffff;}")
        .arg(h / 2 - 6)
        .arg(h / 5)
        .arg(5 * h / 6);
}

// The product comes first: h = 30 gives 18 px, whereas 3 / 5 * h would be 0 in integers.
QString fontRule(int h)
{
    return QStringLiteral("StdDropdown{ font-size: %1px; } StdDropdown QListView { font-size: %1px; font-weight: 400; } ")
        .arg(3 * h / 5);
}

// Half the height rounds the ends into half circles, 15 px at h = 30, and the equal padding keeps
// the text clear of the curve.
QString radiusRule(int h)
{
    return QStringLiteral("StdDropdown { border-radius: %1px; padding-left: %1px;} ").arg(h / 2);
}
} // namespace

StdDropdown::StdDropdown(QWidget *parent)
    : QComboBox(parent)
{
    m_baseHeight = 30;
    DropdownSupport::prepareBox(this);
    setStyleSheet(QString());

    // With h = 30 the side margins are 15 px and both labels 20 x 20; resizeEvent() applies the
    // same fractions to the real height.
    const int h = m_baseHeight;
    const DropdownSupport::BoxParts parts = DropdownSupport::buildBoxLayout(
        this, QMargins(h / 2, 0, h / 2, 0), QSize(2 * h / 3, 2 * h / 3), QSize(2 * h / 3, 2 * h / 3), true);
    m_layout = parts.layout;
    m_iconLabel = parts.icon;
    m_tailLabel = parts.tail;

    m_popupOpen = false;
    m_closedArrow = QPixmap(QStringLiteral(":/image/std_dropdown.png"));
    m_openArrow = QPixmap(QStringLiteral(":/image/std_dropup.png"));
    m_tailLabel->setPixmap(m_closedArrow);

    // The box takes ownership of the view, so nothing here deletes it.
    setView(new QListView);
}

void StdDropdown::setStyleSheet(const QString &styleSheet)
{
    const int h = m_baseHeight;
    const QString defaults = defaultSheet(h);
    const QString font = fontRule(h);
    const QString radius = radiusRule(h);
    // The rules of the last call are taken out before the new ones go in: when the box grows from
    // 30 to 40, the 18 px font rule makes way for the 24 px one. Otherwise each caller that passes
    // styleSheet() back would leave one more set of rules behind.
    QString sheet = withoutFormerRules(styleSheet, m_appliedDefault, defaults);
    sheet = withoutFormerRules(sheet, m_appliedFont, font);
    sheet = withoutFormerRules(sheet, m_appliedRadius, radius);
    m_appliedDefault = defaults;
    m_appliedFont = font;
    m_appliedRadius = radius;

    QString result = withDefaultSheet(defaults, sheet);
    if (!sheet.contains(font))
        result += font;
    if (!sheet.contains(radius))
        result += radius;
    QWidget::setStyleSheet(result);
}

void StdDropdown::onToggled(bool)
{
    setStyleSheet(styleSheet());
}

void StdDropdown::addItem(const QString &text, const QVariant &userData)
{
    // insertItem() at count() appends; addItem() with these arguments would pick this overload
    // again and recurse.
    insertItem(count(), QIcon(), text, userData);
    setStyleSheet(styleSheet());
}

void StdDropdown::setIcon(QPixmap pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->show();
}

void StdDropdown::setTailIcon(QPixmap pixmap)
{
    m_tailLabel->setPixmap(pixmap);
}

void StdDropdown::hidePopup()
{
    m_tailLabel->setPixmap(m_closedArrow);
    m_popupOpen = false;
    QComboBox::hidePopup();
}

void StdDropdown::mousePressEvent(QMouseEvent *event)
{
    DropdownSupport::notePress(this, &m_popupOpen, m_tailLabel, m_openArrow);
    QComboBox::mousePressEvent(event);
}

void StdDropdown::resizeEvent(QResizeEvent *event)
{
    const int h = event->size().height();
    m_baseHeight = h;
    m_layout->setContentsMargins(h / 2, 0, h / 2, 0);
    m_iconLabel->setFixedSize(2 * h / 3, 2 * h / 3);
    m_tailLabel->setFixedSize(2 * h / 3, 2 * h / 3);
    setStyleSheet(styleSheet());
}
