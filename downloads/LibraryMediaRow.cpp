/*
 * Builds and runs one line of a library list. buildForm() creates the labels and buttons and must
 * come before finishConstruction(), which connects them; resizeEvent() later replaces the column
 * places set while building. A double click and the pop-up's entries end in the same slots as the
 * buttons. The row keeps only the file id and asks the model for the record whenever it needs one,
 * so a record that is gone shows up as a null pointer. Its number and visibility come from the
 * list item.
 */
#include "downloads/LibraryMediaRow.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "downloads/LibraryMoreWd.h"
#include "engine/DataManage.h"
#include "widgets/OutsideText.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace {

const int kColumnsLeft = 60;
const int kColumnGap = 10;
const int kColumnHeight = 35;
const int kButtonGap = 15;
// The title takes what the other columns and the buttons leave.
const int kTitleReserve = 554;
const int kDurationWidth = 85;
const int kSizeWidth = 150;
const int kDateWidth = 130;

// The selector is tied to the object name, so the sheet takes effect only on a button called
// exactly `name`, such as "music_play_btn" for the prefix "music". An empty `image` leaves out the
// whole image line.
QString buttonRuleOf(const QString &name, const QString &image)
{
    return QStringLiteral("QPushButton#%1\n{ \n\tborder-color: #00ffffff;\n\tborder-width: 1px 1px 1px 1px;\n"
                          "\tbackground: transparent;\n\tborder-style: solid;\n%2}\n\n"
                          "QPushButton#%1:hover\n{\n\tborder-width: 2px 2px 2px 2px;\n}\n\n"
                          "QPushButton#%1:pressed\n{\n\tborder-width: 3px 2px 2px 3px;\n}")
        .arg(name, image.isEmpty() ? QString() : QStringLiteral("\timage: url(:/image/%1);\n").arg(image));
}

QLabel *columnLabel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton *rowButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard focus away from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

const char LibraryMediaRow::kBlue[] = "rgba(28, 141, 252, 1)";

QString LibraryMediaRow::buttonStyle(const QString &name, const QString &image)
{
    return buttonRuleOf(name, image);
}

// `parent` is also kept in a QPointer, which becomes null when that widget is destroyed;
// resizeEvent() then uses the row's own width. It stays the widget given here even if the row gets
// another parent later. The item is a plain pointer and must stay valid as long as the row uses
// it.
LibraryMediaRow::LibraryMediaRow(int fileId, QListWidgetItem *item, QWidget *parent)
    : QWidget(parent)
    , m_fileId(fileId)
    , m_item(item)
    , m_parent(parent)
{
}

LibraryMediaRow::~LibraryMediaRow() = default;

void LibraryMediaRow::buildForm(const QString &prefix, const QString &titleName, int top, int height)
{
    resize(1035, 35);
    m_index = columnLabel(this, prefix + QStringLiteral("_idx"), QRect(28, top, 32, height));
    m_newDot = new QWidget(this);
    m_newDot->setObjectName(prefix + QStringLiteral("_new"));
    m_newDot->setGeometry(16, 15, 4, 4);
    // A radius of 2 px on a 4 x 4 widget turns the square into a round dot.
    m_newDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(QLatin1String(kBlue)));
    m_newDot->setAttribute(Qt::WA_StyledBackground);
    m_title = new QLabel(this);
    m_title->setObjectName(titleName);
    m_title->setGeometry(61, top, 400, height);
    m_title->setMargin(0);
    m_title->setIndent(5);
    m_duration = columnLabel(this, prefix + QStringLiteral("_duration"), QRect(462, top, 70, height));
    m_size = columnLabel(this, prefix + QStringLiteral("_size"), QRect(538, top, 100, height));
    m_date = columnLabel(this, prefix + QStringLiteral("_datelab"), QRect(673, top, 141, height));
    m_playBtn = rowButton(this, prefix + QStringLiteral("_play_btn"), QRect(850, 6, 22, 22));
    m_moreBtn = rowButton(this, prefix + QStringLiteral("_more_btn"), QRect(890, 6, 22, 22));
    // The order must match widths[] in resizeEvent(), which is read with the same index. A column
    // added here needs a width there, or the loop reads past the array.
    m_columns = {m_title, m_duration, m_size, m_date};
}

void LibraryMediaRow::finishConstruction()
{
    connect(m_playBtn, &QPushButton::clicked, this, &LibraryMediaRow::onPlayBtnClicked);
    connect(m_moreBtn, &QPushButton::clicked, this, &LibraryMediaRow::onMoreBtnClicked);
    // The signal reaches every connected row, whichever file changed; onStateChange() picks out
    // its own. With `this` as the context object the connection ends when the row is destroyed.
    connect(DataManage::Instance(nullptr), &DataManage::sChangeFileState, this,
            [this](int fileId, FILE_STATE) { onStateChange(fileId); });
}

QListWidget *LibraryMediaRow::listWidget() const
{
    return m_item ? m_item->listWidget() : nullptr;
}

// The label first gets the whole title and resizeEvent() later shortens it to fit; the tool tip
// keeps the full text.
void LibraryMediaRow::setTitle(const QString &title)
{
    OutsideText::setLabel(m_title, title);
    m_title->setToolTip(OutsideText::styledToolTip(title));
    colourColumn(m_title, true);
}

void LibraryMediaRow::setDuration(const QString &duration)
{
    m_duration->setText(duration);
    colourColumn(m_duration, false);
}

void LibraryMediaRow::setSize(const QString &size)
{
    m_size->setText(size);
    colourColumn(m_size, false);
}

void LibraryMediaRow::setDatatime(const QString &date)
{
    m_date->setText(date);
    colourColumn(m_date, false);
}

// Acts on the item's line in the list, not on this widget. The name also hides QWidget::show(), so
// show() without an argument does not compile on a row.
void LibraryMediaRow::show(bool visible)
{
    QListWidget *list = listWidget();
    if (!list)
        return;
    list->setRowHidden(list->row(m_item), !visible);
}

void LibraryMediaRow::onStateChange(int fileId)
{
    if (fileId != m_fileId)
        return;
    // Whether the entry is new is asked of the model, not taken from the signal. When the record
    // is gone the dot stays as it is.
    const LibraryItemPtr item = DataManage::Instance(nullptr)->getLibraryItemPtr(fileId, false);
    if (item)
        m_newDot->setVisible(item->isNewFile());
}

// Changes only the model's state; the dot is left to onStateChange().
void LibraryMediaRow::markSeen()
{
    DataManage::Instance(nullptr)->changeFileState(m_fileId, FILE_STATE_SEEN);
}

void LibraryMediaRow::onMoreBtnClicked()
{
    markSeen();
    // Each click makes a new pop-up, which deletes itself on closing, so the pointer is not kept.
    LibraryMoreWd *more = createMore();
    connect(more, &LibraryMoreWd::sMorePlay, this, &LibraryMediaRow::onPlayBtnClicked);
    connect(more, &LibraryMoreWd::sMoreFolder, this, &LibraryMediaRow::onOpenFolder);
    connect(more, &LibraryMoreWd::sMoreLink, this, &LibraryMediaRow::onViewLink);
    connect(more, &LibraryMoreWd::sMoreDelete, this, &LibraryMediaRow::onRemove);
    more->showAtCursor();
}

void LibraryMediaRow::onOpenFolder()
{
    const LibraryItemPtr item = DataManage::Instance(nullptr)->getLibraryItemPtr(m_fileId, false);
    if (item)
        open_file_folder_and_select_file(item->filePath);
}

void LibraryMediaRow::onViewLink()
{
    DataManage::Instance(nullptr)->viewSourceLink(m_fileId);
}

void LibraryMediaRow::onRemove()
{
    QListWidget *list = listWidget();
    // The place is looked up at this moment because it shifts when lines above are removed. A
    // directly connected slot may destroy this row, so no member may be touched after the emit.
    emit sRemoveItem(m_fileId, list ? list->row(m_item) : -1);
}

void LibraryMediaRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        onMoreBtnClicked();
    QWidget::mouseReleaseEvent(event);
}

void LibraryMediaRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    onPlayBtnClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void LibraryMediaRow::paintEvent(QPaintEvent *event)
{
    QListWidget *list = listWidget();
    // Setting the number while painting keeps it right after other lines come or go: row 0 shows
    // "1". QLabel ignores an unchanged text, so this does not cause endless repaints.
    m_index->setText(list ? QString::number(list->row(m_item) + 1) : QString());
    QWidget::paintEvent(event);
}

void LibraryMediaRow::resizeEvent(QResizeEvent *event)
{
    const int total = m_parent ? m_parent->width() : width();
    // For a total of 1035 the title gets 1035 - 554 = 481. The columns then start at 60, 551, 646
    // and 806, and x ends at 946, the last gap included.
    const int widths[] = {total - kTitleReserve, kDurationWidth, kSizeWidth, kDateWidth};
    int x = kColumnsLeft;
    for (int i = 0; i < m_columns.size(); ++i) {
        m_columns.at(i)->setGeometry(x, 0, widths[i], kColumnHeight);
        x += widths[i] + kColumnGap;
    }
    const QRect play = m_playBtn->geometry();
    // Only x changes; y and size stay as buildForm() set them. A 22 px wide play button at 900
    // puts the more button at 900 + 22 + 15 = 937.
    m_playBtn->setGeometry(playButtonX(x, total), play.y(), play.width(), play.height());
    const QRect more = m_moreBtn->geometry();
    m_moreBtn->setGeometry(m_playBtn->x() + m_playBtn->width() + kButtonGap, more.y(), more.width(),
                           more.height());
    // The title is shortened afresh from the model's full text, not from the label's, so a row
    // that grows wider gets its cut letters back. A 481 px label leaves 471 px for the text.
    const LibraryItemPtr item = DataManage::Instance(nullptr)->getLibraryItemPtr(m_fileId, false);
    if (item)
        OutsideText::setLabel(m_title, format_elide_text(item->title, m_title->font(), widths[0] - 10));
    QWidget::resizeEvent(event);
}
