/*
 * Turns mouse events on one tab into signals and fits the title, icon and close button into
 * whatever width the strip gives it. The tab keeps no index and does not know whether it is
 * current; the strip works that out from the sender. m_title holds the title between calls, so
 * that a language change can show it again.
 */
#include "browser/TabHeaderBtnWd.h"
#include "ui_TabHeaderBtnWd.h"

#include "core/Formatting.h"
#include "widgets/OutsideText.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// Room the close button keeps to the tab's right edge.
const int kCloseRightMargin = 6;
// The icon shows while the close button starts at this x or further right.
const int kIconMinCloseX = 22;
const int kEmptyTitleWidth = 78;
} // namespace

TabHeaderBtnWd::TabHeaderBtnWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TabHeaderBtnWd)
{
    ui->setupUi(this);
    // The button hides at once; the strip lays the others out and deletes
    // it a little later.
    connect(ui->tabCloseBtn, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->tabCloseBtn, &QPushButton::clicked, this, &TabHeaderBtnWd::close);
    ui->tabCloseBtn->setToolTip(format_tooltip_text(tr("Close")));
}

TabHeaderBtnWd::~TabHeaderBtnWd()
{
    delete ui;
}

void TabHeaderBtnWd::onLanguageChangedNotify()
{
    // retranslateUi() writes the form's own texts again, so the stored title has to be shown after
    // it.
    ui->retranslateUi(this);
    setTitle(m_title);
}

void TabHeaderBtnWd::setTitle(QString title)
{
    // Giving the stored title back in, as a language change does, is harmless: "All Sites" stays
    // as it is, and an empty title stays empty and gets the newly translated fallback.
    m_title = title == QLatin1String("Title") ? QStringLiteral("All Sites") : title;
    if (!title.isEmpty()) {
        // Page titles are text, not markup.
        OutsideText::setLabel(ui->tabtitleLab, m_title);
        setToolTip(OutsideText::styledToolTip(m_title));
    } else {
        ui->tabtitleLab->setText(format_elide_text(tr("All Sites"), ui->tabtitleLab->font(), kEmptyTitleWidth));
        setToolTip(format_tooltip_text(tr("All Sites")));
    }
    ui->tabCloseBtn->setToolTip(format_tooltip_text(tr("Close")));
}

void TabHeaderBtnWd::setIcon(QIcon icon)
{
    ui->tabIconLab->setPixmap(icon.pixmap(16, 16));
}

void TabHeaderBtnWd::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void TabHeaderBtnWd::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
    // Cleared on every release, so a release that follows no left press sends no click.
    m_pressed = false;
}

void TabHeaderBtnWd::enterEvent(QEvent *event)
{
    emit hover();
    QWidget::enterEvent(event);
}

void TabHeaderBtnWd::leaveEvent(QEvent *event)
{
    emit leave();
    QWidget::leaveEvent(event);
}

void TabHeaderBtnWd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QRect close = ui->tabCloseBtn->geometry();
    // moveRight() keeps the button's size. In a tab 42 wide the right edge goes to 36; a button 16
    // wide would then start at 21, below 22, and the icon would hide.
    close.moveRight(width() - kCloseRightMargin);
    ui->tabCloseBtn->setGeometry(close);
    QRect title = ui->tabtitleLab->geometry();
    title.setRight(close.left() - 1);
    ui->tabtitleLab->setGeometry(title);
    ui->tabIconLab->setVisible(close.left() >= kIconMinCloseX);
}

void TabHeaderBtnWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setTitle(m_title);
        return;
    }
    QWidget::changeEvent(event);
}
