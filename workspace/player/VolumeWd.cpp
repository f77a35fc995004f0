/*
 * Builds and paints a small volume card whose slider is the single source of volume changes.
 * Dragging, a wheel turn and a volume handed in from outside all end in the slider's valueChanged,
 * which updates the label and emits changeCurrentVolume. The margin settled in the constructor
 * drives both the child geometry and the painting.
 */
#include "workspace/player/VolumeWd.h"

#include "widgets/WindowShadow.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QSlider>
#include <QWheelEvent>

namespace {
const int kStep = 5;
const int kInitialVolume = 50;
} // namespace

VolumeWd::VolumeWd(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_slider(new QSlider(Qt::Vertical, this))
    , m_label(new QLabel(this))
{
    setMouseTracking(true);
    if (WindowShadow::prepare(this)) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, 38));
        shadow->setBlurRadius(15);
        setGraphicsEffect(shadow);
    } else {
        // Must be settled before the size and child positions below, which are all computed from
        // it.
        m_margin = 0;
    }
    // With the margin of 15 this gives 94 x 242, around a card of 64 x 212; with none, the window
    // is exactly the card.
    setFixedSize(2 * m_margin + 64, kArrowHeight + 2 * m_margin + 206);

    m_slider->setGeometry(m_margin + 22, m_margin + 14, 20, 148);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical{background:transparent;width:4px;border-radius:2px;margin-top:6px;margin-bottom:6px;}"
        "QSlider::handle:vertical{width:12px;height:12px;margin:-4px;border:none;border-radius:6px;"
        "background:rgba(28, 141, 252, 1);}"
        "QSlider::add-page:vertical{background:rgba(28, 141, 252, 1);border-radius:2px;}"
        "QSlider::sub-page:vertical{background:rgba(239, 239, 239, 1);border-radius:2px;}"));
    m_label->setGeometry(m_margin, m_margin + 172, 64, 16);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_label->setStyleSheet(QStringLiteral("font-size:14px;font-weight:460;font-family:Open Sans;color:rgba(16, 20, 23, 1)"));

    setVolumeText(kInitialVolume);
    m_slider->setValue(kInitialVolume);
    // Connected after the initial value is set, so construction emits no volume; that is why the
    // label was filled by hand.
    connect(m_slider, &QSlider::valueChanged, this, &VolumeWd::onVolumeChanged);
}

void VolumeWd::setVolumeText(int volume)
{
    m_label->setText(QStringLiteral("%1%").arg(volume));
}

int VolumeWd::volumeForSliderValue(int value)
{
    // The slider keeps QSlider's default range of 0 to 99, so without this step 100 could not be
    // reached.
    return value >= 98 ? 100 : value;
}

int VolumeWd::wheelTarget(int value, int deltaY)
{
    // Going up, 95 gives 100 and so does 96; going down, 4 gives 0. A zero delta changes nothing.
    if (deltaY > 0)
        return value < 96 ? value + kStep : 100;
    if (deltaY < 0)
        return value >= kStep ? value - kStep : 0;
    return value;
}

void VolumeWd::onVolumeChanged(int value)
{
    const int volume = volumeForSliderValue(value);
    setVolumeText(volume);
    emit changeCurrentVolume(volume);
}

void VolumeWd::onNotifyHistoryVolume(int volume)
{
    setVolumeText(volume);
    // A differing value re-enters onVolumeChanged and is emitted again; 100 is clamped to 99 and
    // mapped back to 100.
    m_slider->setValue(volume);
}

void VolumeWd::wheelEvent(QWheelEvent *event)
{
    QDialog::wheelEvent(event);
    const int target = wheelTarget(m_slider->value(), event->pixelDelta().y());
    m_slider->setValue(target);
    setVolumeText(target);
}

void VolumeWd::focusOutEvent(QFocusEvent *event)
{
    const QRect globalRect(mapToGlobal(QPoint(0, 0)), size());
    if (globalRect.contains(QCursor::pos()))
        setFocus(Qt::OtherFocusReason);
    else
        hide();
    QDialog::focusOutEvent(event);
}

void VolumeWd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const int w = width();
    const int h = height();
    painter.drawRoundedRect(QRect(m_margin, m_margin, w - 2 * m_margin, h - 2 * m_margin), kRadius, kRadius);
    // Without a margin the card fills the window, leaving no room below it for the arrow.
    if (!m_margin)
        return;
    const QPolygon arrow({QPoint((w - kArrowWidth) / 2, h - m_margin),
                          QPoint(w / 2, h - m_margin + kArrowHeight),
                          QPoint((w + kArrowWidth) / 2, h - m_margin)});
    painter.drawPolygon(arrow, Qt::OddEvenFill);
}
