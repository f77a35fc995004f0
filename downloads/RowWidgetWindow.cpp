#include "downloads/RowWidgetWindow.h"

#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/RecordListItem.h"
#include "downloads/SpareRowDelegate.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QVariant>

#include <utility>

namespace {

const char *const kWindowProperty = "rowWidgetWindow";

// A row widget whose menu (a window of its own, a child of the row) is
// open: the menu acts on the row's record.
bool hasOpenPopup(const QWidget *widget)
{
    for (const QObject *child : widget->children()) {
        const auto *popup = qobject_cast<const QWidget *>(child);
        if (popup && popup->isWindow() && popup->isVisible())
            return true;
    }
    return false;
}

} // namespace

RowWidgetWindow::RowWidgetWindow(QListWidget *list, int window, Make make, Fill fill)
    : m_list(list)
    , m_window(window)
    , m_make(std::move(make))
    , m_fill(std::move(fill))
{
    list->setProperty(kWindowProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // Every row is 100 px high: the list lays out any number of rows
    // without asking each for its size.
    list->setUniformItemSizes(true);
    // Row widgets leave their rows as spares.
    if (!qobject_cast<SpareRowDelegate *>(list->itemDelegate()))
        list->setItemDelegate(new SpareRowDelegate(list));

    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowWidgetWindow::changed);
    QAbstractItemModel *model = list->model();
    // Rows that go take their widgets with them (the list frees them).
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    m_widgets.remove(m_list->item(row));
            });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_widgets.clear(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowWidgetWindow::changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &RowWidgetWindow::changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, &RowWidgetWindow::changed);
    connect(model, &QAbstractItemModel::modelReset, this, &RowWidgetWindow::changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowWidgetWindow::changed);
    list->viewport()->installEventFilter(this);
}

RowWidgetWindow::~RowWidgetWindow()
{
    m_list->setProperty(kWindowProperty, QVariant());
}

RowWidgetWindow *RowWidgetWindow::of(const QListWidget *list)
{
    return list ? qobject_cast<RowWidgetWindow *>(list->property(kWindowProperty).value<QObject *>()) : nullptr;
}

bool RowWidgetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        changed();
    return QObject::eventFilter(watched, event);
}

void RowWidgetWindow::changed()
{
    update();
}

void RowWidgetWindow::update()
{
    if (m_holds > 0 || m_placing) {
        m_pending = true;
        return;
    }
    m_placing = true;
    // Placing lays the rows out, which may move the scroll position: once
    // more then.
    for (int round = 0; round < 3; ++round) {
        m_pending = false;
        place();
        if (!m_pending)
            break;
    }
    m_placing = false;
}

void RowWidgetWindow::place()
{
    const int count = m_list->count();
    if (count == 0) {
        m_first = 0;
        return;
    }
    // The rows that show, from the top to the bottom edge of the view.
    const QWidget *viewport = m_list->viewport();
    const int x = viewport->width() / 2;
    const QModelIndex topIndex = m_list->indexAt(QPoint(x, 0));
    const QModelIndex bottomIndex = m_list->indexAt(QPoint(x, qMax(0, viewport->height() - 1)));
    // While rows come or go the list has cleared its layout until its next
    // turn of the event loop, and finds no row at a point: the rows that
    // show are reckoned from the scroll position then, every row being as
    // high as the next. Never more rows than the view can show: a window
    // over the whole list would put a widget on every row.
    const int pitch = rowPitch();
    const int shown = viewport->height() / pitch + 1;
    const int scrolled = m_list->verticalScrollBar()->value();
    const int reckonedTop = m_list->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? scrolled
                                                                                             : scrolled / pitch;
    const int top = qBound(0, topIndex.isValid() ? topIndex.row() : reckonedTop, count - 1);
    const int bottom = qBound(top, bottomIndex.isValid() ? bottomIndex.row() : top + shown, qMin(count - 1, top + shown));
    // They and a row on either side, at least the window; moved no further
    // than that asks.
    const int size = qMax(m_window, bottom - top + 3);
    const int lowest = qMax(0, qMin(bottom + 1, count - 1) - size + 1);
    const int highest = qMax(lowest, top - 1);
    m_first = qMin(qBound(lowest, m_first, highest), qMax(0, count - size));
    const int end = qMin(count, m_first + size);

    QSet<QListWidgetItem *> inside;
    inside.reserve(end - m_first);
    for (int row = m_first; row < end; ++row)
        inside.insert(m_list->item(row));

    QList<DownloadedOperateWd *> spares = DownloadedRows::spareRows(m_list);
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        DownloadedOperateWd *widget = it.value();
        if (!widget) {
            it = m_widgets.erase(it);
            continue;
        }
        if (inside.contains(it.key()) || hasOpenPopup(widget)) {
            ++it;
            continue;
        }
        QListWidgetItem *row = it.key();
        it = m_widgets.erase(it);
        takeOff(row, widget);
        spares.append(widget);
    }
    for (int at = m_first; at < end; ++at) {
        QListWidgetItem *item = m_list->item(at);
        if (m_widgets.value(item))
            continue;
        // A row given its widget by the list's owner.
        if (auto *widget = qobject_cast<DownloadedOperateWd *>(m_list->itemWidget(item))) {
            m_widgets.insert(item, widget);
            continue;
        }
        if (RecordListItem *row = RecordListItem::of(item))
            putOn(row, spares);
    }
    // Spares beyond what the window could use go.
    const int kept = qMax(0, size - m_widgets.size());
    while (spares.size() > kept) {
        DownloadedOperateWd *extra = spares.takeLast();
        SpareRowDelegate::markSpare(extra, false);
        extra->deleteLater();
    }
}

int RowWidgetWindow::rowPitch() const
{
    const QListWidgetItem *first = m_list->item(0);
    const int height = first ? first->sizeHint().height() : -1;
    return qMax(1, (height > 0 ? height : DownloadedRows::kRowHeight) + m_list->spacing());
}

void RowWidgetWindow::takeOff(QListWidgetItem *row, DownloadedOperateWd *widget)
{
    if (RecordListItem *record = RecordListItem::of(row))
        record->setNewMark(widget->isNew());
    // The list hides the widget as it lets it go and leaves it to the
    // delegate, which keeps a spare one.
    SpareRowDelegate::markSpare(widget, true);
    m_list->closePersistentEditor(row);
    widget->hide();
    // No record, no row, nothing on its way.
    widget->rebind(-1, nullptr);
}

void RowWidgetWindow::putOn(RecordListItem *row, QList<DownloadedOperateWd *> &spares)
{
    DownloadedOperateWd *widget = nullptr;
    if (!spares.isEmpty()) {
        widget = spares.takeFirst();
        SpareRowDelegate::markSpare(widget, false);
        widget->rebind(row->fileId(), row);
    } else {
        widget = m_make(row);
    }
    m_fill(widget, row->record());
    if (row->hasNewMark())
        widget->setIsNew(row->newMark());
    m_list->setItemWidget(row, widget);
    m_widgets.insert(row, widget);
}

RowWidgetWindow::Hold::Hold(const QListWidget *list)
    : m_window(RowWidgetWindow::of(list))
{
    if (m_window)
        ++m_window->m_holds;
}

RowWidgetWindow::Hold::~Hold()
{
    if (m_window && --m_window->m_holds == 0)
        m_window->update();
}
