/*
 * Builds a frameless dialog of four entries, each an icon laid over a full-width button, and
 * reports clicks as signals without acting on them. The End entry starts hidden, and showEndBtn()
 * shows or hides it and fits the height to match. Each click handler emits its signal first and
 * then closes the dialog; losing the focus closes it without a signal.
 */
#include "downloads/DownloadingMoreWd.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DownloadingMoreWd::DownloadingMoreWd(QWidget *parent)
    : QDialog(parent)
{
    // The style sheet's QDialog rule selects by this name; without it the white background and the
    // border would not apply.
    setObjectName(QStringLiteral("DownloadingMoreWd"));
    resize(246, 160);
    setStyleSheet(QStringLiteral(
        "QDialog#DownloadingMoreWd { background: white; border: 1px solid rgba(0, 0, 0, 0.1); border-radius: 5px; }"
        "QPushButton { background: transparent; border: none; font-size: 12px; color: black; text-align: left; "
        "padding-left: 46px; }"
        "QPushButton:hover { background: rgba(238,238,238,1); }"
        "QLabel { background: transparent; }"));
    // Has to be installed before the first addEntry call, which adds its container through
    // layout().
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 2, 0, 0);

    QLabel *endIcon = nullptr;
    QLabel *viewLinkIcon = nullptr;
    QLabel *copyLinkIcon = nullptr;
    QLabel *deleteIcon = nullptr;
    QPushButton *end = addEntry(QStringLiteral("EndContainer"), QStringLiteral("EndBtn"), QStringLiteral("EndIcon"),
                                QStringLiteral(":/image/stop.png"), &endIcon);
    QPushButton *viewLink = addEntry(QStringLiteral("viewLinkContainer"), QStringLiteral("viewLinkBtn"),
                                     QStringLiteral("viewLinkIcon"), QStringLiteral(":/image/menu_sites.png"),
                                     &viewLinkIcon);
    QPushButton *copyLink = addEntry(QStringLiteral("copyLinkContainer"), QStringLiteral("copyLinkBtn"),
                                     QStringLiteral("copyLinkIcon"),
                                     QStringLiteral(":/image/mid_operate_more_link.png"), &copyLinkIcon);
    QPushButton *remove = addEntry(QStringLiteral("deleteContainer"), QStringLiteral("deleteBtn"),
                                   QStringLiteral("deleteIcon"), QStringLiteral(":/image/mid_operate_more_empty.png"),
                                   &deleteIcon);
    layout->addStretch(1);
    // Hiding the container takes the button and its icon away together, and the layout then gives
    // the entry no room.
    m_endContainer = end->parentWidget();
    end->setText(tr("End Download"));
    viewLink->setText(tr("Open link in Browser"));
    copyLink->setText(tr("Copy Link"));
    remove->setText(tr("Delete"));

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // The dialog must hold the focus itself for focusOutEvent to fire when the user clicks
    // elsewhere.
    setFocus();
    // A click on these icons reaches the button beneath; the End icon
    // keeps its clicks.
    for (QLabel *icon : {viewLinkIcon, copyLinkIcon, deleteIcon})
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Q_UNUSED(endIcon)

    connect(end, &QPushButton::clicked, this, &DownloadingMoreWd::onEndBtnClick);
    connect(viewLink, &QPushButton::clicked, this, &DownloadingMoreWd::onViewLinkBtnClick);
    connect(copyLink, &QPushButton::clicked, this, &DownloadingMoreWd::onCopyLinkBtnClick);
    connect(remove, &QPushButton::clicked, this, &DownloadingMoreWd::onDeleteBtnClick);
    m_endContainer->hide();
    // Three entries: a top margin of 2, 3 x 34 for the rows and 2 x 2 for the gaps come to 108,
    // which fits into 110.
    resize(246, 110);
}

// Makes one entry and appends it to the layout, so the order of the calls is the order on screen.
// The container belongs to the dialog, and the button and the label belong to the container, so
// all go with the dialog. `iconLabel` must not be null.
QPushButton *DownloadingMoreWd::addEntry(const QString &name, const QString &buttonName, const QString &iconName,
                                         const QString &icon, QLabel **iconLabel)
{
    auto *container = new QWidget(this);
    container->setObjectName(name);
    container->setFixedHeight(34);
    auto *button = new QPushButton(container);
    button->setObjectName(buttonName);
    button->setGeometry(0, 0, 247, 34);
    button->setCursor(Qt::PointingHandCursor);
    // A click must not move the focus to the button: the dialog would lose it on the press and
    // close before clicked() is emitted.
    button->setFocusPolicy(Qt::NoFocus);
    auto *label = new QLabel(container);
    label->setObjectName(iconName);
    // Centred in the 34 px row (9 + 16 + 9). The icon ends at x = 32, left of the text, which the
    // style sheet's padding starts at 46.
    label->setGeometry(16, 9, 16, 16);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(icon));
    label->raise();
    layout()->addWidget(container);
    *iconLabel = label;
    return button;
}

void DownloadingMoreWd::showEndBtn(bool show)
{
    m_endContainer->setVisible(show);
    // The End entry adds its 34 px and one gap of 2, hence 146 instead of 110.
    resize(246, show ? 146 : 110);
}

void DownloadingMoreWd::onEndBtnClick()
{
    // Directly connected slots run to their end before the dialog closes.
    emit sEndClicked();
    close();
}

void DownloadingMoreWd::onViewLinkBtnClick()
{
    emit sMoreViewLink();
    close();
}

void DownloadingMoreWd::onCopyLinkBtnClick()
{
    emit sMoreCopyLink();
    close();
}

void DownloadingMoreWd::onDeleteBtnClick()
{
    emit sMoreDelete();
    close();
}

// Any loss of the focus dismisses the dialog, as with a popup menu; no signal tells the owner
// about it.
void DownloadingMoreWd::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    close();
}
