/*
 * Builds and runs the pop-up menu of a library row. A subclass constructs the card, adds its
 * entries and then calls finish(), which needs the four common buttons to exist; showAtCursor()
 * places and shows the result. A click becomes one of four signals for the row to act on, after
 * which the pop-up closes.
 */
#include "downloads/LibraryMoreWd.h"

#include "downloads/RowPopups.h"

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {
const int kIconSize = 16;
const int kIconX = 16;
const int kIconTop = 9;
const int kMinimumX = 10;

// The card's rule matches only a dialog with this object name. The 46 px padding keeps the text
// clear of the icon, which covers x 16 to 32.
QString popupStyle(const QString &objectName, const QString &hover)
{
    return QStringLiteral("QDialog#%1 { background: white; border: 1px solid rgba(0, 0, 0, 0.1); "
                          "border-radius: 5px; }"
                          "QPushButton { background: transparent; border: none; font-size: 12px; color: black; "
                          "text-align: left; padding-left: 46px; }"
                          "QPushButton:hover { background: %2; }"
                          "QLabel { background: transparent; }")
        .arg(objectName, hover);
}
} // namespace

LibraryMoreWd::LibraryMoreWd(QWidget *parent, const QString &objectName, const QString &hover)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(objectName);
    setStyleSheet(popupStyle(objectName, hover));
    // Closing deletes the object, so a pop-up must be created with new and not be used after it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
}

QPushButton *LibraryMoreWd::addEntry(const char *buttonName, const char *iconName, const QString &icon, int y,
                                     int width, QLabel **iconLabel)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setGeometry(0, y, width, kEntryHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(iconName));
    // (34 - 16) / 2 = 9 centres the icon in its entry: at y 68 it starts at 77.
    label->setGeometry(kIconX, y + kIconTop, kIconSize, kIconSize);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(icon));
    label->raise();
    if (iconLabel)
        *iconLabel = label;
    return button;
}

// With `top` 34 the folder, link and delete entries stand at 34, 68 and 102 and end at 136. Play
// has its own width, and a larger `top` leaves room below it for further entries.
void LibraryMoreWd::addCommonEntries(int playWidth, const QString &playIcon, int top, int width)
{
    m_playBtn = addEntry("playBtn", "playIcon", playIcon, 0, playWidth, &m_playIcon);
    m_folderBtn = addEntry("folderBtn", "folderIcon", QStringLiteral(":/image/mid_operate_more_folder.png"), top,
                           width);
    m_linkBtn = addEntry("linkBtn", "linkIcon", QStringLiteral(":/image/menu_sites.png"), top + kEntryHeight, width);
    m_deleteBtn = addEntry("deleteBtn", "deleteIcon", QStringLiteral(":/image/mid_operate_more_empty.png"),
                           top + 2 * kEntryHeight, width);
}

void LibraryMoreWd::finish()
{
    // Changing the window flags hides a visible widget, so this has to happen before the pop-up is
    // shown.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // The common entries refuse the focus, so the dialog itself takes it; focusOutEvent() depends
    // on that.
    setFocus();
    // The icons are siblings lying over the buttons and would otherwise swallow clicks. Only
    // labels that exist by now are covered, so entries must be added before finish().
    for (QLabel *icon : findChildren<QLabel *>())
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_playBtn, &QPushButton::clicked, this, &LibraryMoreWd::onPlayBtnClick);
    connect(m_folderBtn, &QPushButton::clicked, this, &LibraryMoreWd::onFolderBtnClick);
    connect(m_linkBtn, &QPushButton::clicked, this, &LibraryMoreWd::onLinkBtnClick);
    connect(m_deleteBtn, &QPushButton::clicked, this, &LibraryMoreWd::onDeleteBtnClick);
}

QPoint LibraryMoreWd::placeAtCursor(const QPoint &cursor, const QSize &size, const QRect &available)
{
    // A cursor at (500, 300) and a card 180 wide give (320, 301); with the cursor at x 100 the
    // result -80 is raised to 10.
    const QPoint wanted(std::max(cursor.x() - size.width(), kMinimumX), std::max(cursor.y() + 1, 0));
    return RowPopups::keepInside(wanted, size, available);
}

void LibraryMoreWd::showAtCursor()
{
    move(placeAtCursor(QCursor::pos(), size(), RowPopups::availableArea()));
    show();
}

void LibraryMoreWd::onPlayBtnClick()
{
    emitAndClose([this]() { emit sMorePlay(); });
}

void LibraryMoreWd::onFolderBtnClick()
{
    emitAndClose([this]() { emit sMoreFolder(); });
}

void LibraryMoreWd::onLinkBtnClick()
{
    emitAndClose([this]() { emit sMoreLink(); });
}

void LibraryMoreWd::onDeleteBtnClick()
{
    emitAndClose([this]() { emit sMoreDelete(); });
}

void LibraryMoreWd::focusOutEvent(QFocusEvent *event)
{
    QDialog::focusOutEvent(event);
    // A handler that opens another window can lead here before emitAndClose() reaches its own
    // close(); the QPointer there covers a pop-up that is already gone.
    close();
}
