/*
 * Draws a small clickable label whose colours follow its check state and the pointer, and reports
 * a press with the URL it holds. setChecked() stores the state that enterEvent() and leaveEvent()
 * consult before they recolour; all colour changes pass through applyLook().
 */
#include "search/page/filterItemBtn.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
const char kLightBackground[] = "rgba(241, 244, 248, 1)";
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kNormalText[] = "rgba(92, 92, 92, 1)";
const char kWhite[] = "rgba(255, 255, 255, 1)";
const char kDisabledText[] = "rgba(217, 217, 217, 1)";
} // namespace

filterItemBtn::filterItemBtn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("filterItemBtn"));
    resize(106, 30);
    setFixedHeight(30);
    // A QWidget subclass does not paint a style sheet background by itself without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("widget"));
    outer->addWidget(m_body);
    auto *inner = new QHBoxLayout(m_body);
    inner->setSpacing(4);
    inner->setContentsMargins(8, 0, 8, 0);
    m_text = new QLabel(m_body);
    m_text->setObjectName(QStringLiteral("text"));
    inner->addWidget(m_text);
    m_closeBtn = new QPushButton(m_body);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(12, 12);
    m_closeBtn->setStyleSheet(QStringLiteral("border:0px;"));
    m_closeBtn->setIcon(QIcon(QStringLiteral(":/image/filter_close.png")));
    m_closeBtn->setIconSize(QSize(12, 12));
    inner->addWidget(m_closeBtn);

    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    m_closeBtn->hide();
    // Reads m_filter at the time of the click, so a later setFilter() is honoured.
    connect(m_closeBtn, &QPushButton::clicked, this, [this]() { emit sClicked(m_filter); });
}

void filterItemBtn::applyLook(const char *background, const char *textColour)
{
    setStyleSheet(QStringLiteral("background:%1;border-radius:8px").arg(QLatin1String(background)));
    m_text->setStyleSheet(QStringLiteral("font-size:12px;color:%1").arg(QLatin1String(textColour)));
}

void filterItemBtn::setText(const QString &text)
{
    m_text->setText(text);
    applyLook(kLightBackground, kNormalText);
    adjustSize();
}

QString filterItemBtn::text() const
{
    return m_text->text();
}

void filterItemBtn::setFilter(const QString &url)
{
    m_filter = url;
}

void filterItemBtn::setChecked(filterItemBtn::CheckState state)
{
    m_state = state;
    switch (state) {
    case Selected:
        applyLook(kAccent, kWhite);
        break;
    case Disabled:
        applyLook(kLightBackground, kDisabledText);
        // Qt gives a disabled widget no mouse presses, so the chip emits nothing; the cleared
        // hover flag keeps its grey look.
        setEnabled(false);
        m_hoverEnabled = false;
        break;
    case Normal:
    default:
        applyLook(kLightBackground, kNormalText);
        break;
    }
    m_closeBtn->setVisible(state == Selected);
    // The chip sits in no layout and has to size itself: the close button adds 12 pixels plus 4 of
    // spacing.
    adjustSize();
}

// Emits on the press, not the release. A left press on the close button is accepted there and does
// not arrive here, so it is reported once, through clicked.
void filterItemBtn::mousePressEvent(QMouseEvent *event)
{
    emit sClicked(m_filter);
    QWidget::mousePressEvent(event);
}

void filterItemBtn::enterEvent(QEvent *event)
{
    if (m_hoverEnabled && m_state != Selected)
        applyLook(kAccent, kWhite);
    QWidget::enterEvent(event);
}

void filterItemBtn::leaveEvent(QEvent *event)
{
    if (m_hoverEnabled && m_state != Selected)
        applyLook(kLightBackground, kNormalText);
    QWidget::leaveEvent(event);
}
