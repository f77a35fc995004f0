/*
 * Shows a small coloured bubble with text beside a target widget, with a pointer towards it and
 * optionally a close or an OK button. An event filter on the target shows the bubble when the
 * mouse enters and hides it when the mouse leaves; with a close button hovering is ignored, and
 * the owner calls getShowMove() itself. Direction and ratio are shared by the placement and the
 * painting, so set them before the bubble is shown. The buttons hide the bubble and then emit a
 * signal.
 */
#include "widgets/BubbleTipsWidget.h"

#include "widgets/WindowShadow.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Recolours the close image to one grey. SourceIn keeps the image's alpha and replaces only its
// colour, so the shape survives the fill. A null pixmap is returned before a painter is opened on
// it.
QPixmap tintedCloseIcon()
{
    QPixmap pixmap = QPixmap(QStringLiteral(":/image/nav_close@2x.png"))
                         .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), QColor(QStringLiteral("#9C9C9C")));
    return pixmap;
}
} // namespace

// The close button is made in either case and merely hidden when not wanted. initWindow() has to
// run first, as it creates the label that goes into the layout.
BubbleTipsWidget::BubbleTipsWidget(QWidget *parent, bool closeButton)
    : QWidget(parent)
    , m_closeButtonMode(closeButton)
{
    initWindow();
    auto *layout = new QHBoxLayout(this);
    m_layout = layout;
    layout->addWidget(m_content);
    m_closeButton = new QPushButton(this);
    setBubbleButtonStyle(m_closeButton, layout, QSize(16, 16));
    m_closeButton->setVisible(closeButton);
    layout->setContentsMargins(8, 4, closeButton ? 4 : 8, 4);
    connect(m_closeButton, &QPushButton::clicked, this, [this]() {
        // Hiding keeps the bubble for another use; close() would delete it because of
        // WA_DeleteOnClose.
        hide();
        emit sTipResult();
    });
}

// Creates no close button; the unnamed integer is ignored.
BubbleTipsWidget::BubbleTipsWidget(bool okButton, QWidget *parent, int, bool vertical)
    : QWidget(parent)
    , m_okButtonMode(okButton)
{
    initWindow();
    if (vertical) {
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(0);
    } else {
        m_layout = new QHBoxLayout(this);
    }
    m_layout->addWidget(m_content);
    if (okButton) {
        m_okButton = new QPushButton(tr("OK"), this);
        m_layout->addWidget(m_okButton, 0, Qt::AlignCenter);
        connect(m_okButton, &QPushButton::clicked, this, [this]() {
            hide();
            emit sOkClick();
        });
    }
    m_layout->setContentsMargins(8, 4, 8, 4);
}

void BubbleTipsWidget::initWindow()
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Without a shadow there is no transparent rim, so paintEvent() fills the whole window and
    // leaves the pointer out.
    if (!WindowShadow::prepare(this))
        m_inset = 0;
    setAttribute(Qt::WA_DeleteOnClose);
    m_content = new QLabel(this);
    m_content->setStyleSheet(
        QStringLiteral("color: #FFFFFF;font-size: 12px;line-height: 20px;text-align: left;font-weight: 400;"));
}

// A former target keeps its filter, but eventFilter() reacts only to the current one. Null leaves
// the bubble without a target, and getShowMove() then does nothing.
void BubbleTipsWidget::setObjectTip(QWidget *target)
{
    m_target = target;
    if (target)
        target->installEventFilter(this);
}

void BubbleTipsWidget::setDirect(ENDIRECT direction, double ratio)
{
    m_direction = direction;
    m_ratio = ratio;
}

void BubbleTipsWidget::setBackColor(int r, int g, int b, int a)
{
    m_background = QColor(r, g, b, a);
    // The button carries the background colour in its own style sheet, so it is styled again. The
    // cast gives null for a vertical layout, which the helper accepts.
    if (m_closeButton)
        setBubbleButtonStyle(m_closeButton, qobject_cast<QHBoxLayout *>(m_layout), m_closeButton->size());
    update();
}

// Plain text shows markup literally and stays on one line. This turns wrapping off, so
// setFixWidth() has to come after it. The colour's alpha is not used.
void BubbleTipsWidget::setContent(const QString &text, QColor color)
{
    m_content->setTextFormat(Qt::PlainText);
    m_content->setWordWrap(false);
    m_content->setText(text);
    m_content->setStyleSheet(QStringLiteral("background-color:transparent;color: rgb(%1, %2, %3);font-size: 12px;"
                                            "line-height: 18px; text-align: left;")
                                 .arg(color.red())
                                 .arg(color.green())
                                 .arg(color.blue()));
}

void BubbleTipsWidget::setContent(const QString &text, const QString &styleSheet)
{
    m_content->setTextFormat(Qt::RichText);
    m_content->setWordWrap(true);
    m_content->setText(text);
    m_content->setStyleSheet(styleSheet);
}

void BubbleTipsWidget::setContentFont(QFont font)
{
    m_content->setFont(font);
}

void BubbleTipsWidget::setAlignment(Qt::Alignment alignment)
{
    m_content->setAlignment(alignment);
}

void BubbleTipsWidget::setFixWidth(int width)
{
    m_content->setFixedWidth(width);
    m_content->setWordWrap(true);
}

void BubbleTipsWidget::setOkButton(const QString &text, const QString &styleSheet, QSize size)
{
    if (!m_okButton)
        return;
    m_okButton->setText(text);
    m_okButton->setStyleSheet(styleSheet);
    m_okButton->setFixedSize(size);
}

// The top value also serves as the bottom margin, and the right one is replaced by 4 when there is
// a close button.
void BubbleTipsWidget::setLeftTopMargin(int left, int top, int right)
{
    m_leftMargin = left;
    m_topMargin = top;
    m_layout->setContentsMargins(left, top, m_closeButtonMode ? 4 : right, top);
}

void BubbleTipsWidget::getShowMove()
{
    if (!m_target)
        return;
    // Shown before it is measured, because the layout settles the bubble's size on showing and the
    // position below depends on it.
    show();
    QWidget *targetParent = m_target->parentWidget();
    // pos() is relative to the parent, so it is mapped through the parent; for a window it is
    // already global.
    const QPoint global = targetParent ? targetParent->mapToGlobal(m_target->pos()) : m_target->pos();
    const double gx = global.x();
    const double gy = global.y();
    const int tw = m_target->width();
    const int th = m_target->height();
    const double W = width();
    const double H = height();
    const double r = m_ratio;
    double x = 0;
    double y = 0;
    switch (m_direction) {
    case DIRECT_LEFT:
        x = gx - W;
        y = gy - r * (th / 2);
        break;
    case DIRECT_RIGHT:
        x = gx + tw;
        y = gy - r * (th / 2);
        break;
    case DIRECT_BOTTOM:
        x = gx - W * r + tw / 2;
        y = gy + th;
        break;
    default:
        // Puts the pointer, which sits at W * r inside the bubble, over the middle of the target.
        // With a target at x = 300 and 40 wide, a bubble of 120 and a ratio of 0.25, x is 290 and
        // the pointer lands at 320.
        x = gx - W * r + tw / 2;
        y = gy - H;
        break;
    }
    move(int(x), int(y));
    update();
}

void BubbleTipsWidget::setBubbleButtonStyle(QPushButton *button, QHBoxLayout *layout, QSize size)
{
    if (!button)
        return;
    button->setFixedSize(size);
    button->setIcon(QIcon(tintedCloseIcon()));
    button->setIconSize(QSize(16, 16));
    button->setStyleSheet(QStringLiteral("QPushButton{background-color: rgba(%1, %2, %3, %4); border-radius:2px; }")
                              .arg(m_background.red())
                              .arg(m_background.green())
                              .arg(m_background.blue())
                              .arg(m_background.alpha()));
    // The button is added only once, as setBackColor() comes through here again with the same
    // layout.
    if (layout && layout->indexOf(button) < 0)
        layout->addWidget(button);
}

// Events are passed on to the base class in every case, so the target still handles its own
// hovering.
bool BubbleTipsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && !m_closeButtonMode) {
        if (event->type() == QEvent::Enter) {
            if (allowShow)
                getShowMove();
        }
        else if (event->type() == QEvent::Leave)
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

// Moving onto the bubble sends the target a Leave, which reaches eventFilter() and hides a bubble
// without a close button. sendEvent() delivers before it returns, so the event can live on the
// stack.
void BubbleTipsWidget::enterEvent(QEvent *event)
{
    if (m_target) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_target, &leave);
    }
    QWidget::enterEvent(event);
}

void BubbleTipsWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    const qreal W = width();
    const qreal H = height();
    const qreal r = m_ratio;
    painter.drawRoundedRect(QRectF(m_inset, m_inset, W - 2 * m_inset, H - 2 * m_inset), m_radius, m_radius);
    if (!m_inset)
        return;
    // The pointer is drawn in the rim on the side facing the target, so a bubble below its target
    // has it on top. With a width of 120 and a ratio of 0.25 that triangle runs from (26, 10) over
    // the tip (30, 6) to (34, 10).
    QPolygonF pointer;
    switch (m_direction) {
    case DIRECT_RIGHT:
        pointer << QPointF(10, H * r - 4) << QPointF(6, H * r) << QPointF(10, H * r + 4);
        break;
    case DIRECT_BOTTOM:
        pointer << QPointF(W * r - 4, 10) << QPointF(W * r, 6) << QPointF(W * r + 4, 10);
        break;
    case DIRECT_LEFT:
        pointer << QPointF(W - 10, H * r - 4) << QPointF(W - 4, H * r) << QPointF(W - 10, H * r + 4);
        break;
    case DIRECT_TOP:
        pointer << QPointF(W * r - 4, H - 10) << QPointF(W * r, H - 4) << QPointF(W * r + 4, H - 10);
        break;
    }
    if (!pointer.isEmpty())
        painter.drawPolygon(pointer);
}
