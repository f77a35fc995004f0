/*
 * Builds the pop-up menu of a downloaded row as a column of flat buttons on the dialog's main
 * frame, in a fixed 192 pixel wide card. The row creates a menu, uses the show functions to hide
 * entries that do not suit its file, and connects to the signals. Each button's click goes to a
 * slot here that passes it on as a signal without arguments, so the menu knows nothing of the file
 * it was opened for.
 */
#include "downloads/DownloadedMenu.h"

#include "downloads/RowPopups.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

DownloadedMenu::DownloadedMenu(QWidget *parent)
    : BaseDialog(parent, true)
{
    setCaptionHeight(0);
    showCaption(false);
    setWindowTitle(tr("Downloaded Menu"));
    baseMainFrame->resize(192, 283);
    // The rules go by type to every entry of the card. The delete entry drops its bottom line
    // through its object name, which has to stay the name given to addEntry below.
    baseMainFrame->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; text-align: left; padding-left: 23px; padding-right: 12px; font-size: 14px; "
        "font-weight: 500; color: #9C9C9C; border-bottom: 1px solid #ededed; }"
        "QPushButton:hover { background: #F7F7F7; }"
        "QPushButton#downloadedMenuDeleteBtn { border-bottom: none; }"));
    auto *layout = new QVBoxLayout(baseMainFrame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_playBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuPlayBtn"));
    m_addPlaylistBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuAddPlaylistBtn"));
    m_fileLocationBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuFileLocationBtn"));
    m_openLinkBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuOpenLinkBtn"));
    m_copyLinkBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuCopyLinkBtn"));
    m_id3Btn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuID3Btn"));
    m_copyLrcBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuCopyLrcBtn"));
    m_deleteBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("downloadedMenuDeleteBtn"));
    for (QPushButton *button : baseMainFrame->findChildren<QPushButton *>()) {
        button->setMaximumHeight(47);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // This is the one call that sets the texts, so a menu speaks the language in force when it was
    // built.
    retranslate();
    useFrameSize();
    setBorderRadius(6);
    // The menu itself takes the focus, because losing it is what closes the menu (focusOutEvent).
    setFocus();

    connect(m_playBtn, &QPushButton::clicked, this, &DownloadedMenu::onPlayClicked);
    connect(m_addPlaylistBtn, &QPushButton::clicked, this, &DownloadedMenu::onAddPlaylistClicked);
    connect(m_fileLocationBtn, &QPushButton::clicked, this, &DownloadedMenu::onFileLocationClicked);
    connect(m_openLinkBtn, &QPushButton::clicked, this, &DownloadedMenu::onOpenLinkClicked);
    connect(m_copyLinkBtn, &QPushButton::clicked, this, &DownloadedMenu::onCopyLinkClicked);
    connect(m_id3Btn, &QPushButton::clicked, this, &DownloadedMenu::onOpenLinkId3Clicked);
    connect(m_copyLrcBtn, &QPushButton::clicked, this, &DownloadedMenu::onOpenLinkLrcClicked);
    connect(m_deleteBtn, &QPushButton::clicked, this, &DownloadedMenu::onDeleteClicked);
}

void DownloadedMenu::retranslate()
{
    m_playBtn->setText(tr("Play"));
    m_addPlaylistBtn->setText(tr("Add to Playlist"));
    m_fileLocationBtn->setText(tr("Open File Location"));
    m_openLinkBtn->setText(tr("Open Link in Browse"));
    m_copyLinkBtn->setText(tr("Copy Link"));
    m_id3Btn->setText(tr("Auto-Fix MP3 Tags✨"));
    m_copyLrcBtn->setText(tr("Find Song Lyrics✨"));
    m_deleteBtn->setText(tr("Delete"));
}

// Hiding an entry does not shrink the card by itself, so the height is set here as well.
void DownloadedMenu::showPlayBtn(bool show)
{
    m_playBtn->setVisible(show);
    RowPopups::setMenuCardSize(this, baseMainFrame, baseMainFrame->width(), 246);
}

void DownloadedMenu::showAddPlaylistBtn(bool show)
{
    m_addPlaylistBtn->setVisible(show);
    RowPopups::setMenuCardSize(this, baseMainFrame, baseMainFrame->width(), 246);
}

// Both promotion entries come and go together: the card is 280 high with them and 260 without.
void DownloadedMenu::showShareID3AndLrc(bool show)
{
    m_id3Btn->setVisible(show);
    m_copyLrcBtn->setVisible(show);
    RowPopups::setMenuCardSize(this, baseMainFrame, baseMainFrame->width(), show ? 280 : 260);
}

// As in the other click slots, the signal goes out before close(), so a slot connected directly
// has finished its work while the menu still exists.
void DownloadedMenu::onPlayClicked()
{
    emit sPlay();
    close();
}

void DownloadedMenu::onAddPlaylistClicked()
{
    emit sAddPlaylist();
    close();
}

void DownloadedMenu::onFileLocationClicked()
{
    emit sFileLocation();
    close();
}

void DownloadedMenu::onOpenLinkClicked()
{
    emit sOpenLink();
    close();
}

void DownloadedMenu::onCopyLinkClicked()
{
    emit sCopyLink();
    close();
}

void DownloadedMenu::onOpenLinkId3Clicked()
{
    emit sOpenLinkID3();
    close();
}

void DownloadedMenu::onOpenLinkLrcClicked()
{
    emit sOpenLinkLrc();
    close();
}

void DownloadedMenu::onDeleteClicked()
{
    emit sDelete();
    close();
}

void DownloadedMenu::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    emit sClose();
    close();
}
