/*
 * Switches the tab's look by swapping two things together: the icon's pixmap, loaded from its path
 * at each change, and the style sheet of the whole widget. setTextColor() builds the two sheets,
 * and the hover handlers and setChecked() then only choose between them. While m_checked is set,
 * entering and leaving change nothing but the cursor. Both setTextColor() and setIcon() put on the
 * unchecked look, so setChecked(true) belongs after them.
 */
#include "widgets/ImageButton.h"

#include "ui_ImageButton.h"

#include <QPixmap>

ImageButton::ImageButton(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::image_buttonClass)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
    // The pixmap is stretched to the label's fixed size, so setIconSize() alone decides how large
    // an icon appears.
    ui->icon->setScaledContents(true);
    ui->icon->setFixedSize(16, 16);
    ui->horizontalLayout->setSpacing(8);
    ui->horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // Qt keeps the labels' first style rules until the tab is polished, so a
    // colour set before the tab is shown would be lost. Polished now, every
    // sheet change reaches the labels at once.
    ensurePolished();
    setTextColor(QStringLiteral("#797979"), QStringLiteral("#1C8DFC"), QStringLiteral("#1C8DFC"));
}

ImageButton::~ImageButton()
{
    delete ui;
}

void ImageButton::setTextColor(QString normal, QString hover, QString checked)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    m_checkedColor = checked;
    // Each arg() fills only its own literal because it binds tighter than the plus: the plain rule
    // gets normal, the hover rule gets checked.
    m_uncheckedStyle = QStringLiteral("QLabel{font-weight:460;font-size: 14px;;line-height: 16px;color:%1}").arg(normal)
        + QStringLiteral("QLabel:hover{font-weight:460;font-size: 14px;;line-height: 16px;color:%1}").arg(checked);
    m_checkedStyle = QStringLiteral("QLabel{font-weight:460;font-size: 14px;line-height: 16px;;color:%1}").arg(checked);
    setStyleSheet(m_uncheckedStyle);
}

void ImageButton::setIcon(QString normal, QString hover, QString checked)
{
    m_normalIcon = normal;
    m_hoverIcon = hover;
    m_checkedIcon = checked;
    ui->icon->setPixmap(QPixmap(normal));
}

void ImageButton::setText(QString text)
{
    ui->text->setText(text);
}

void ImageButton::setSpacing(int spacing)
{
    ui->horizontalLayout->setSpacing(spacing);
}

void ImageButton::setMargin(int left, int top, int right, int bottom)
{
    ui->horizontalLayout->setContentsMargins(left, top, right, bottom);
}

void ImageButton::setIconSize(int width, int height)
{
    ui->icon->setFixedSize(width, height);
}

void ImageButton::setChecked(bool checked)
{
    m_checked = checked;
    setStyleSheet(checked ? m_checkedStyle : m_uncheckedStyle);
    ui->icon->setPixmap(QPixmap(checked ? m_checkedIcon : m_normalIcon));
}

void ImageButton::mousePressEvent(QMouseEvent *event)
{
    // Emitted for any mouse button. QWidget's handler then ignores the press, so it also travels
    // on to the parent widget.
    emit sClicked();
    QWidget::mousePressEvent(event);
}

void ImageButton::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    if (!m_checked) {
        ui->icon->setPixmap(QPixmap(m_hoverIcon));
        // The hover rule of the unchecked sheet colours only a label directly under the pointer;
        // this sheet colours the text wherever the pointer is on the tab.
        setStyleSheet(m_checkedStyle);
    }
    QWidget::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent *event)
{
    if (!m_checked) {
        ui->icon->setPixmap(QPixmap(m_normalIcon));
        setStyleSheet(m_uncheckedStyle);
    }
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}
