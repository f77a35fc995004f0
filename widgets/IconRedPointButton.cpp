/*
 * Swaps the button's icon as the mouse enters, leaves, presses and releases it and as it is
 * enabled or disabled, and keeps a small badge near its top right corner. The icon setters only
 * store their pixmap, which appears at the next matching event. resizeEvent() works out the
 * badge's x position, and showRedPoint() uses it again.
 */
#include "widgets/IconRedPointButton.h"

#include "core/AppColor.h"

#include <QEvent>
#include <QResizeEvent>

namespace {
constexpr int kRedPointTop = 4;
constexpr int kRedPointRightInset = 12;
} // namespace

IconRedPointButton::IconRedPointButton(QWidget *parent)
    : QPushButton(parent)
    , m_redPoint(new QWidget(this))
{
    m_redPoint->setAttribute(Qt::WA_StyledBackground);
    m_redPoint->hide();
}

void IconRedPointButton::setNormalIcon(QPixmap pixmap)
{
    m_normalIcon = pixmap;
}

void IconRedPointButton::setHoverIcon(QPixmap pixmap)
{
    m_hoverIcon = pixmap;
}

void IconRedPointButton::setDisableIcon(QPixmap pixmap)
{
    m_disableIcon = pixmap;
}

void IconRedPointButton::setClickedIcon(QPixmap pixmap)
{
    m_clickedIcon = pixmap;
}

// Only the size of rect counts, as move() then replaces its position; a width of 8 gives a radius
// of 4.
void IconRedPointButton::showRedPoint(bool show, QRect rect)
{
    m_redPoint->setGeometry(rect);
    m_redPoint->move(m_redPointX, kRedPointTop);
    m_redPoint->setStyleSheet(QStringLiteral("background: %1;border-radius: %2px;")
                                  .arg(AppColor::Instance()->badge())
                                  .arg(rect.width() / 2));
    m_redPoint->setVisible(show);
}

void IconRedPointButton::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled()) {
        // Keeps the icon showing now, at most 64 by 64, for the release to restore.
        m_savedIcon = icon().pixmap(64, 64);
        setIcon(m_clickedIcon);
    }
    QPushButton::mousePressEvent(event);
}

void IconRedPointButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (isEnabled())
        setIcon(m_savedIcon);
    // Comes after the icon is restored, so a slot on clicked() that sets another icon has the last
    // word.
    QPushButton::mouseReleaseEvent(event);
}

void IconRedPointButton::enterEvent(QEvent *event)
{
    if (isEnabled())
        setIcon(m_hoverIcon);
    QWidget::enterEvent(event);
}

void IconRedPointButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        setIcon(m_normalIcon);
    QWidget::leaveEvent(event);
}

void IconRedPointButton::resizeEvent(QResizeEvent *event)
{
    // A button 40 wide puts the badge at x 28.
    m_redPointX = event->size().width() - kRedPointRightInset;
    m_redPoint->move(m_redPointX, kRedPointTop);
    QPushButton::resizeEvent(event);
}

void IconRedPointButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        setIcon(isEnabled() ? m_normalIcon : m_disableIcon);
    QPushButton::changeEvent(event);
}
