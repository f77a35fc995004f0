/*
 * Builds a small card of three text entries and turns each click into a signal, after which the
 * menu closes. It carries out no action itself: whoever opens it connects the signals and calls
 * showEndBtn() to choose between two and three entries, which also sets the card's final size. The
 * menu takes the focus when it is built, because losing it is what dismisses the menu.
 */
#include "downloads/DownloadingMenu.h"

#include "core/Formatting.h"
#include "downloads/RowPopups.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DownloadingMenu::DownloadingMenu(QWidget *parent)
    : BaseDialog(parent, true)
{
    setCaptionHeight(0);
    showCaption(false);
    setWindowTitle(tr("Downloading Menu"));
    baseMainFrame->resize(200, 144);
    baseMainFrame->setMinimumWidth(200);
    // The two ids in the last rule are the names passed to addEntry below; they draw the separator
    // lines, so both places must change together.
    baseMainFrame->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; text-align: left; font-size: 14px; font-weight: 500; color: #9C9C9C; "
        "padding-left: 23px; padding-right: 20px; }"
        "QPushButton:hover { background: #F7F7F7; }"
        "QPushButton#openLinkBtn, QPushButton#download_end_btn { border-bottom: 1px solid rgba(0,0,0,0.05); }"));
    auto *layout = new QVBoxLayout(baseMainFrame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_endBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("download_end_btn"));
    m_openLinkBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("openLinkBtn"));
    m_copyLinkBtn = RowPopups::addEntry(layout, baseMainFrame, QStringLiteral("copyLinkBtn"));
    layout->addStretch(1);
    m_endBtn->setText(tr("End Download"));
    m_openLinkBtn->setText(tr("Open Link in Browse"));
    m_copyLinkBtn->setText(tr("Copy Link"));
    // Three entries of 48 px make up the 144 px the card starts with.
    for (QPushButton *button : {m_endBtn, m_openLinkBtn, m_copyLinkBtn})
        button->setMinimumHeight(48);
    useFrameSize();
    setBorderRadius(6);
    setFocus();

    connect(m_endBtn, &QPushButton::clicked, this, &DownloadingMenu::onEndBtnClick);
    connect(m_copyLinkBtn, &QPushButton::clicked, this, &DownloadingMenu::onCopyLinkClicked);
    connect(m_openLinkBtn, &QPushButton::clicked, this, &DownloadingMenu::onOpenLinkClicked);
}

void DownloadingMenu::showEndBtn(bool show)
{
    m_endBtn->setVisible(show);
    const int textWidth = format_text_width(m_openLinkBtn->text(), m_openLinkBtn->font());
    // A link text of 86 px gives the fixed 186, one of 87 px gives 197 and one of 100 px gives
    // 210. The text is measured on each call, so a longer translation widens the card.
    const int width = textWidth < 87 ? 186 : textWidth + 110;
    // Lifts the minimum of 200 set in the constructor, which would otherwise keep the card from
    // shrinking to 186.
    baseMainFrame->setMinimumWidth(0);
    RowPopups::setMenuCardSize(this, baseMainFrame, width, show ? 143 : 96);
}

void DownloadingMenu::onEndBtnClick()
{
    // Ending a live stream asks first, and the row (with this menu) may be
    // deleted while the question is open.
    QPointer<DownloadingMenu> self(this);
    emit sEndClicked();
    if (self)
        close();
}

void DownloadingMenu::onOpenLinkClicked()
{
    emit sOpenLink();
    close();
}

void DownloadingMenu::onCopyLinkClicked()
{
    emit sCopyLink();
    close();
}

void DownloadingMenu::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Goes out before the close, so a directly connected slot runs while the menu is still open.
    emit sClose();
    close();
}
