/*
 * Keeps a row of tab buttons, lays them out and paints the shapes behind them, while the buttons
 * report mouse events by signal. A slot finds the button's index through sender(), changes
 * m_current or m_hover, asks for a repaint and, for a click or a close, tells the owner. Adding,
 * removing and resizing end in resizeAllBtns(), and paintEvent() reads the geometry back from the
 * buttons. The owner keeps a parallel list of contents, so the order in which the signals leave
 * matters.
 */
#include "browser/TabHeadBtnContainerWd.h"
#include "ui_TabHeadBtnContainerWd.h"

#include "browser/TabHeaderBtnWd.h"
#include "widgets/OwnedSingleShot.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>

namespace {
const int kTabWidth = 125;
const int kFirstTabLeft = 8;
const int kTabTop = 2;
// Room kept right of the tabs for the add button.
const int kAddButtonRoom = 37;
const int kAddButtonGap = 12;
const int kAddButtonAlone = 20;
const int kSeparatorInset = 6;
const int kFlare = 6;
const int kRemovedBtnDeleteMs = 200;
} // namespace

TabHeadBtnContainerWd::TabHeadBtnContainerWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TabHeadBtnContainerWd)
{
    ui->setupUi(this);
    connect(ui->addButton, &QPushButton::clicked, this, &TabHeadBtnContainerWd::newTab);
}

TabHeadBtnContainerWd::~TabHeadBtnContainerWd()
{
    delete ui;
}

void TabHeadBtnContainerWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
}

TabHeaderBtnWd *TabHeadBtnContainerWd::getHeaderBtn(int index) const
{
    return inRange(index) ? m_btns.at(index) : nullptr;
}

void TabHeadBtnContainerWd::setCurrentIndex(int index, bool sendSinal)
{
    if (!inRange(index))
        return;
    m_current = index;
    update();
    // An owner that is answering currentIndexChanged passes false; a signal sent then would call
    // it back without end.
    if (sendSinal)
        emit currentIndexChanged(index);
}

void TabHeadBtnContainerWd::setCurrentIndex(int index)
{
    setCurrentIndex(index, true);
}

int TabHeadBtnContainerWd::addNewTab(QString title)
{
    auto *btn = new TabHeaderBtnWd(this);
    btn->setTitle(title);
    btn->show();
    connect(btn, &TabHeaderBtnWd::close, this, &TabHeadBtnContainerWd::onTabBtnClose);
    connect(btn, &TabHeaderBtnWd::leave, this, &TabHeadBtnContainerWd::onTabBtnLeave);
    connect(btn, &TabHeaderBtnWd::hover, this, &TabHeadBtnContainerWd::onTabBtnHover);
    connect(btn, &TabHeaderBtnWd::clicked, this, &TabHeadBtnContainerWd::onTabBtnClicked);
    m_btns.append(btn);
    const int index = m_btns.size() - 1;
    m_current = index;
    update();
    emit currentIndexChanged(index);
    resizeAllBtns();
    return index;
}

int TabHeadBtnContainerWd::removeTab(int index)
{
    if (!inRange(index) || !m_btns.at(index))
        return -1;
    // Out of the list at once, so layout and painting no longer count the button, although the
    // object lives until the timer fires.
    TabHeaderBtnWd *btn = m_btns.takeAt(index);
    // Its close button hid it already; a tab removed by a call hides too.
    btn->hide();
    // Sent before m_current is corrected and currentIndexChanged goes out: a listener has then
    // dropped its own entry, and the new index fits both lists.
    emit removeTabWd(index);
    // With three tabs and current 2, a removal leaves two tabs and 2 steps back to 1. Removing the
    // only tab takes 0 to -1, and no currentIndexChanged follows.
    if (m_current >= m_btns.size())
        --m_current;
    if (inRange(m_current)) {
        update();
        emit currentIndexChanged(m_current);
    }
    // The removal may be running inside this button's own close signal, so the button is not
    // deleted here. The guarded pointer reads null if something else destroys it before the timer
    // fires.
    QPointer<TabHeaderBtnWd> removed(btn);
    startOwnedSingleShot(this, QStringLiteral("tabBtnDeleteTimer"), kRemovedBtnDeleteMs, [removed] {
        if (removed)
            removed->deleteLater();
    });
    resizeAllBtns();
    return index;
}

void TabHeadBtnContainerWd::currentHover(int index)
{
    // There is no lower bound, so -1, the index of a sender that is not in the list, clears the
    // hover.
    if (index < m_btns.size())
        m_hover = index;
    update();
}

void TabHeadBtnContainerWd::setTabTitle(int index, QString title)
{
    if (inRange(index))
        m_btns.at(index)->setTitle(title);
}

void TabHeadBtnContainerWd::setTabIcon(int index, QIcon icon)
{
    if (inRange(index))
        m_btns.at(index)->setIcon(icon);
}

void TabHeadBtnContainerWd::onTabBtnHover()
{
    currentHover(getSenderBtnIndex());
}

void TabHeadBtnContainerWd::onTabBtnLeave()
{
    m_hover = -1;
    update();
}

void TabHeadBtnContainerWd::onTabBtnClose()
{
    removeTab(getSenderBtnIndex());
}

void TabHeadBtnContainerWd::onTabBtnClicked()
{
    const int index = getSenderBtnIndex();
    if (!inRange(index))
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

int TabHeadBtnContainerWd::getSenderBtnIndex() const
{
    // sender() is set only while a slot runs for a signal, so this has to be called from such a
    // slot. A button already taken out of the list gives -1.
    auto *btn = qobject_cast<TabHeaderBtnWd *>(sender());
    return btn ? m_btns.indexOf(btn) : -1;
}

void TabHeadBtnContainerWd::resizeAllBtns()
{
    const int right = width() - 1;
    const int bottom = height() - 1;
    const int n = m_btns.size();
    const int available = right - kAddButtonRoom;
    // In a bar 600 wide, available is 562. Three tabs need 375 and keep their 125 pixels; five
    // need 625, so each gets 562 / 5, cut to 112.
    const bool squeezed = n > 0 && available < n * kTabWidth;
    // Right edge of the first tab; every tab is as wide as the first.
    const int firstRight = squeezed ? static_cast<int>(double(available) / n) + kFirstTabLeft - 1
                                    : kFirstTabLeft + kTabWidth - 1;
    int left = kFirstTabLeft;
    int lastRight = 0;
    for (TabHeaderBtnWd *btn : qAsConst(m_btns)) {
        // A QRect made from two corners includes both: 8 to 132 is 125 pixels. Since neighbours
        // share a column, the next tabs run from 132 to 256 and from 256 to 380.
        const QRect rect(QPoint(left, kTabTop), QPoint(left + firstRight - kFirstTabLeft, bottom));
        btn->setGeometry(rect);
        // The next tab starts on this tab's last column.
        left = rect.right();
        lastRight = rect.right();
    }
    // Without tabs the add button stands at 20. After three full tabs ending at 380 it stands at
    // 392; once the tabs are squeezed it stays at the start of its reserved room.
    int addX = kAddButtonAlone;
    if (squeezed)
        addX = available;
    else if (n > 0)
        addX = lastRight + kAddButtonGap;
    ui->addButton->move(addX, ui->addButton->y());
    update();
}

void TabHeadBtnContainerWd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeAllBtns();
}

void TabHeadBtnContainerWd::drawHeaderBtnState(QPainter &painter, TabHeaderBtnWd *btn, const QColor &color)
{
    // For a tab from 8 to 132 with its bottom at 37, the flare runs from (8, 32) out to (2, 38),
    // across to (138, 38) and back to (132, 32). The first tab's left margin of 8 leaves room for
    // the 6 pixels.
    const QRect rect = btn->geometry();
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, 6, 6, Qt::AbsoluteSize);
    // The flare joins the tab's bottom to the content below.
    const QPolygon flare(QVector<QPoint>{QPoint(rect.left(), rect.bottom() - kFlare + 1),
                         QPoint(rect.left() - kFlare, rect.bottom() + 1),
                         QPoint(rect.right() + kFlare, rect.bottom() + 1),
                         QPoint(rect.right(), rect.bottom() - kFlare + 1),
                         QPoint(rect.left(), rect.bottom() - kFlare + 1)});
    QPainterPath path;
    path.addPolygon(flare);
    path.closeSubpath();
    painter.drawPath(path);
}

void TabHeadBtnContainerWd::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), QColor(QStringLiteral("#eaeaec")));
    painter.setPen(QColor(0, 0, 0, 25));
    for (TabHeaderBtnWd *btn : qAsConst(m_btns)) {
        const QRect r = btn->geometry();
        painter.drawLine(QPoint(r.right(), r.top() + kSeparatorInset), QPoint(r.right(), r.bottom() - kSeparatorInset));
    }
    if (inRange(m_hover))
        drawHeaderBtnState(painter, m_btns.at(m_hover), QColor(QStringLiteral("#f4f5f6")));
    // Painted last, so the white shape covers the separators and the hover shape it overlaps, also
    // when the current tab is the hovered one.
    if (inRange(m_current))
        drawHeaderBtnState(painter, m_btns.at(m_current), QColor(QStringLiteral("#fff")));
}
