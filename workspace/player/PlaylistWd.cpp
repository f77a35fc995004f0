/*
 * Keeps the play-queue pop-up in step with the Playlist singleton. Playlist's signals and the
 * pop-up's own buttons end in slots that change the rows of m_rows; the model's change signals,
 * scrolling, viewport resizes and showing then lead to placeRows(), which lays pooled
 * PlaylistItemWd widgets over the rows in view. m_loaded says whether m_rows stands for the queue
 * or has yet to be read from Playlist. m_placing and m_placeAgain fold placements asked for during
 * a pass or a removal into a later one. While the pop-up is hidden no widgets are placed, and
 * showEvent() catches up.
 */
#include "workspace/player/PlaylistWd.h"

#include "core/Formatting.h"
#include "core/qss_settings.h"
#include "workspace/player/PlaylistItemWd.h"
#include "workspace/player/PlaylistRowsModel.h"

#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The category ensureLoaded() reads and the clear button empties; onClearMusics() ignores notices
// for others.
const int kQueueCategory = 1;

// The pop-up's sheet with the rows' sheet: one for the pop-up and every row
// it ever shows, built once.
const QString &popupStyleSheet()
{
    // The selectors go by the object names given in setupForm(): a name changed in one place only
    // loses its style without an error.
    static const QString sheet =
        QStringLiteral("QPushButton#playlist_clearButton\n{ \n\tbackground: transparent;\n\tfont-size:12px;\n}\n\n"
                       "QFrame#playlist_frame{background:#fff;}"
                       "QFrame#playlist_headframe{background:#fff;border-bottom:1px solid rgba(222, 227, 239, 1);}"
                       "QLabel#playlist_label{color:#101417;}"
                       "QLabel#playlist_musiclabel{font-size:12px;color:#4f4f4f;}"
                       "QPushButton#playlist_closebtn{background: transparent; border: none;"
                       " image: url(:/image/playlist_close.png);}"
                       "QListView#playlist_listwd{border: none; background:#fff;"
                       " alternate-background-color:#f7f8fa;}")
        + PlaylistItemWd::rowsStyleSheet();
    return sheet;
}

// Copies the fields a row needs; the item is dereferenced unchecked, so it must not be null.
PlaylistRowsModel::Row rowOf(const PlaylistItemPtr &item)
{
    PlaylistRowsModel::Row row;
    row.entryId = item->id;
    row.fileId = item->fileId;
    row.third = item->categoryId;
    row.title = item->title;
    row.duration = item->duration;
    return row;
}

} // namespace

PlaylistWd::PlaylistWd(QWidget *parent)
    : QWidget(parent)
{
    // Comes first, because the connections below need the buttons, m_rows and m_list it creates.
    setupForm();
    connect(m_closeBtn, &QPushButton::clicked, this, &PlaylistWd::onHide);
    connect(m_clearBtn, &QPushButton::clicked, this, &PlaylistWd::onClearBtnClicked);
    Playlist *model = Playlist::Instance();
    connect(model, &Playlist::sMediaStateChanged, this, &PlaylistWd::onMediaStateChanged);
    connect(model, &Playlist::sRefreshMusics, this, &PlaylistWd::onRefreshMusics);
    connect(model, &Playlist::sAddMusic, this, &PlaylistWd::onAddMusic);
    connect(model, &Playlist::sRemoveMusic, this, &PlaylistWd::onRemoveMusic);
    connect(model, &Playlist::sRemoveMusics, this, &PlaylistWd::onRemoveMusics);
    connect(model, &Playlist::sClearMusics, this, &PlaylistWd::onClearMusics);

    // The list lays its rows out first (its connections come first); then
    // the row widgets go over the rows in view.
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, &PlaylistWd::placeRows);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, &PlaylistWd::placeRows);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &PlaylistWd::placeRows);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, &PlaylistWd::placeRows);
    connect(m_rows, &PlaylistRowsModel::playStateChangedAt, this, &PlaylistWd::onRowStateChanged);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlaylistWd::placeRows);
    m_list->viewport()->installEventFilter(this);
    // The queue is read when the pop-up is first shown.
}

void PlaylistWd::setupForm()
{
    setObjectName(QStringLiteral("PlayerlistWd"));
    resize(480, 500);
    setFocusPolicy(Qt::NoFocus);
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(popupStyleSheet());
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("playlist_frame"));
    // There is no layout: the children keep these rectangles when the pop-up is resized, so this
    // size has to change together with the resize() above.
    m_frame->setGeometry(0, 0, 480, 500);
    m_head = new QFrame(m_frame);
    m_head->setObjectName(QStringLiteral("playlist_headframe"));
    m_head->setGeometry(0, 0, 480, 45);
    m_title = new QLabel(m_head);
    m_title->setObjectName(QStringLiteral("playlist_label"));
    m_title->setGeometry(10, 10, 75, 21);
    m_closeBtn = new QPushButton(m_head);
    m_closeBtn->setObjectName(QStringLiteral("playlist_closebtn"));
    m_closeBtn->setGeometry(445, 12, 20, 20);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_countLabel = new QLabel(m_frame);
    m_countLabel->setObjectName(QStringLiteral("playlist_musiclabel"));
    m_countLabel->setGeometry(10, 53, 230, 20);
    m_clearBtn = new QPushButton(m_frame);
    m_clearBtn->setObjectName(QStringLiteral("playlist_clearButton"));
    m_clearBtn->setGeometry(330, 48, 131, 28);
    m_clearBtn->setEnabled(false);
    m_clearBtn->setFlat(true);
    m_clearBtn->setCursor(Qt::PointingHandCursor);
    m_clearBtn->setIcon(QIcon(QStringLiteral(":/image/playlist_empty.png")));
    m_clearBtn->setIconSize(QSize(22, 22));
    m_rows = new PlaylistRowsModel(this);
    m_list = new QListView(m_frame);
    m_list->setObjectName(QStringLiteral("playlist_listwd"));
    // Leaves a pixel of the frame free at the sides and the bottom: 1 + 478 = 479 of 480 across,
    // 82 + 417 = 499 of 500 down.
    m_list->setGeometry(1, 82, 478, 417);
    // The view measures one row and takes its size for the others, so rows must not differ in
    // height.
    m_list->setUniformItemSizes(true);
    m_list->setModel(m_rows);
    // Children do not inherit the pop-up's focus policy, so each one that could take the focus by
    // a click is set by itself.
    for (QWidget *widget : {static_cast<QWidget *>(m_closeBtn), static_cast<QWidget *>(m_clearBtn),
                            static_cast<QWidget *>(m_list)})
        widget->setFocusPolicy(Qt::NoFocus);

    m_frame->setFrameShape(QFrame::NoFrame);
    m_head->setFrameShape(QFrame::NoFrame);
    m_list->setAlternatingRowColors(true);
    qss_settings::setScrollBarQss(m_list->verticalScrollBar(), QStringLiteral("#fff"),
                                  QStringLiteral("rgb(217, 217, 217)"), QStringLiteral("rgb(217, 217, 217)"),
                                  QStringLiteral("rgb(217, 217, 217)"), 20, 0, 10);
    retranslateForm();
}

void PlaylistWd::retranslateForm()
{
    m_title->setText(tr("Play Queue"));
    m_closeBtn->setToolTip(format_tooltip_text(tr("Close")));
    m_countLabel->setText(tr("%1 songs in the playlist").arg(0));
    m_clearBtn->setText(tr("Empty the List"));
    m_clearBtn->setToolTip(format_tooltip_text(tr("Empty the List")));
}

void PlaylistWd::onLanguageChangedNotify()
{
    // This order matters: retranslateForm() writes a count of 0, which refrehHeadeLabels() then
    // replaces with the real one.
    retranslateForm();
    refrehHeadeLabels();
}

void PlaylistWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureLoaded();
    refrehHeadeLabels();
    // Rows changed while the pop-up was hidden were not placed, even if the queue was already
    // loaded, so they are placed here.
    placeRows();
}

bool PlaylistWd::eventFilter(QObject *watched, QEvent *event)
{
    // A resize can bring rows into view without a signal from the model or the scroll bar. The
    // event is not consumed, so the list still handles it.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void PlaylistWd::ensureLoaded()
{
    if (!m_loaded)
        refreshPlaylists(kQueueCategory);
}

void PlaylistWd::onClearBtnClicked()
{
    m_rows->clear();
    // An emptied list counts as read: songs added from now on are appended by onAddMusic(), and
    // the next showing does not read the queue again.
    m_loaded = true;
    Playlist::Instance()->clearAllMusics(kQueueCategory);
    refrehHeadeLabels();
}

void PlaylistWd::onHide()
{
    // Qt::NoFocus bars focus by click and Tab only; setFocus() still takes it.
    setFocus(Qt::OtherFocusReason);
    hide();
}

void PlaylistWd::refreshPlaylists(int categoryId)
{
    const QVector<PlaylistItemPtr> items = Playlist::Instance()->getCategoryItems(categoryId);
    QVector<PlaylistRowsModel::Row> rows;
    rows.reserve(items.size());
    for (const PlaylistItemPtr &item : items)
        rows << rowOf(item);
    m_rows->setRows(std::move(rows));
    m_loaded = true;
    m_list->scrollToTop();
    refrehHeadeLabels();
}

void PlaylistWd::refrehHeadeLabels()
{
    // Counts the pop-up's own rows, not Playlist's, so callers change m_rows first. With 3 rows
    // the clear button is enabled, with 0 it is disabled.
    const int count = m_rows->rowCount();
    m_countLabel->setText(tr("%1 songs in the playlist").arg(count));
    m_clearBtn->setEnabled(count > 0);
}

void PlaylistWd::refreshRowTxt()
{
    placeRows();
}

// Appends without looking at m_loaded; onAddMusic() checks it first, since a later first read
// would replace the row.
void PlaylistWd::addNewMusic(int third, int fileId, int entryId, const QString &, const QString &title,
                             const QString &duration)
{
    PlaylistRowsModel::Row row;
    row.entryId = entryId;
    row.fileId = fileId;
    row.third = third;
    row.title = title;
    row.duration = duration;
    m_rows->append(row);
    refrehHeadeLabels();
}

void PlaylistWd::onMediaStateChanged(int fileId, Playlist::PlaylistState state)
{
    // Paused and stopped both count as not playing. The model keeps the state, so a row scrolled
    // into view later gets it from showRow().
    const bool playing = state == Playlist::PlayingState;
    emit currentItemStateChanged(fileId, playing);
    m_rows->setPlayState(fileId, playing);
}

void PlaylistWd::onAddMusic(int, int playlistId)
{
    // Not read yet: the first showing reads the entry with the others.
    if (!m_loaded)
        return;
    // The lookup may give null; then no row is added.
    if (const PlaylistItemPtr item = Playlist::Instance()->getPlaylistItem(playlistId))
        addNewMusic(item->categoryId, item->fileId, item->id, item->path, item->title, item->duration);
    refrehHeadeLabels();
}

void PlaylistWd::onRefreshMusics(int categoryId)
{
    if (isVisible()) {
        refreshPlaylists(categoryId);
        return;
    }
    // Read again when shown.
    m_rows->clear();
    // Until the next read, onAddMusic() passes over new songs and onRemoveMusics() reads the queue
    // instead of taking rows out.
    m_loaded = false;
}

void PlaylistWd::onRemoveMusic(int fileId)
{
    onRemoveMusics({fileId});
}

void PlaylistWd::onRemoveMusics(const QVector<int> &fileIds)
{
    if (m_loaded) {
        // The rows go in blocks; the widgets follow once, after the last.
        m_placing = true;
        // With m_placing set, a rowsRemoved signal reaching placeRows() only sets m_placeAgain:
        // three separate blocks removed cost one placement, not three.
        m_rows->removeFileIds(fileIds);
        // Has to be reset before the call below, which would otherwise return without placing
        // anything.
        m_placing = false;
        placeRows();
    } else {
        // Whether anything is left: the queue as it stands now.
        ensureLoaded();
    }
    // Serves both branches: the last row was removed, or the queue was just read and found empty.
    if (m_rows->rowCount() == 0)
        emit Playlist::Instance()->sShowPlayer(false);
    refrehHeadeLabels();
}

void PlaylistWd::onClearMusics(int categoryId)
{
    if (categoryId != kQueueCategory)
        return;
    m_rows->clear();
    m_loaded = true;
    refrehHeadeLabels();
}

PlaylistItemWd *PlaylistWd::rowWidget(int row) const
{
    for (PlaylistItemWd *widget : m_pool) {
        // Widgets number their rows from 1, so list row 0 is the widget numbered 1. Hidden spares
        // are passed over.
        if (!widget->isHidden() && widget->rowNumber() == row + 1)
            return widget;
    }
    return nullptr;
}

void PlaylistWd::placeRows()
{
    // Laying the list out on the way may scroll it, which places the rows
    // again: once more after this pass instead of inside it.
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    do {
        // Reset before the pass, not after it, so that a request made during the pass is still
        // there for the loop's test.
        m_placeAgain = false;
        placeRowsOnce();
    } while (m_placeAgain);
    m_placing = false;
}

void PlaylistWd::placeRowsOnce()
{
    if (!isVisible())
        return;
    // The rows in view, top to bottom.
    QVector<int> inView;
    const int count = m_rows->rowCount();
    const int height = m_list->viewport()->height();
    // The index is invalid when the list is empty or no row lies at the top; the loop then starts
    // at count and does not run, and every widget ends up spare and hidden.
    const QModelIndex top = count > 0 ? m_list->indexAt(QPoint(0, 0)) : QModelIndex();
    for (int row = top.isValid() ? top.row() : count; row < count; ++row) {
        const QRect rect = m_list->visualRect(m_rows->index(row));
        // Rows partly in view are included. With a height of 417 and rows of, say, 50 pixels,
        // unscrolled, row 8 starts at 400 and is taken, while row 9 at 450 ends the loop.
        if (rect.top() >= height)
            break;
        inView << row;
    }

    // A widget that shows a song still in view keeps it; the others take
    // the rows that came into view.
    QHash<int, PlaylistItemWd *> showing;
    QVector<PlaylistItemWd *> spare;
    for (PlaylistItemWd *widget : m_pool) {
        // A file id of -1 means no song. A second widget showing the same file becomes a spare, as
        // the hash holds one widget per file.
        if (!widget->isHidden() && widget->fileId() != -1 && !showing.contains(widget->fileId()))
            showing.insert(widget->fileId(), widget);
        else
            spare << widget;
    }
    QVector<PlaylistItemWd *> placed(inView.size(), nullptr);
    // take() removes what it finds and gives null otherwise: if file 7 is in view twice, the first
    // row keeps its widget and the second gets another below.
    for (int i = 0; i < inView.size(); ++i)
        placed[i] = showing.take(m_rows->row(inView.at(i)).fileId);
    // Only after all rows have claimed their widgets is it known that those left show songs out of
    // view and may be handed on.
    for (PlaylistItemWd *widget : qAsConst(showing))
        spare << widget;
    for (int i = 0; i < inView.size(); ++i) {
        PlaylistItemWd *widget = placed.at(i);
        if (!widget) {
            if (spare.isEmpty()) {
                // As a child of the viewport the widget shares visualRect()'s coordinates and is
                // deleted with the viewport. One is made only when no spare is left, so the pool
                // grows to the largest number of rows in view at once.
                widget = new PlaylistItemWd(m_list->viewport());
                m_pool << widget;
            } else {
                widget = spare.takeLast();
            }
        }
        showRow(widget, inView.at(i));
    }
    for (PlaylistItemWd *widget : qAsConst(spare)) {
        widget->hide();
        // Drops the song and the number, so the spare no longer stands for the row it showed.
        widget->setFileId(-1);
        widget->refreshRowTxt(0);
    }
}

void PlaylistWd::showRow(PlaylistItemWd *widget, int row)
{
    const PlaylistRowsModel::Row &fields = m_rows->row(row);
    widget->setEntryId(fields.entryId);
    widget->setFileId(fields.fileId);
    widget->setThird(fields.third);
    widget->setTitle(fields.title);
    widget->setDuration(fields.duration);
    widget->refreshRowTxt(row + 1);
    // A reused widget may still carry the mark of its former song, so the player's state is
    // applied each time.
    widget->onCurrentItemStateChanged(m_rows->currentFileId(), m_rows->isPlaying());
    // Placed before it is shown, so it does not appear at its former position.
    widget->setGeometry(m_list->visualRect(m_rows->index(row)));
    widget->show();
}

void PlaylistWd::onRowStateChanged(int row)
{
    // Nothing is lost by returning: the next showing places the rows with the current state.
    if (!isVisible())
        return;
    // Null when the row is out of view; showRow() applies the state once it scrolls in.
    if (PlaylistItemWd *widget = rowWidget(row))
        widget->onCurrentItemStateChanged(m_rows->currentFileId(), m_rows->isPlaying());
}
