#include "search/page/SearchMusicHistoryListItem.h"

#include "core/Formatting.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace {
const char kStyle[] = "QWidget#SearchMusicHistoryListItem\n{\nbackground: #fff;\n}\nQPushButton#itemBtn\n{\n"
                      "font-family:\"Poppins\",\"Microsoft YaHei\";\nfont-size: 14px;\nText-align:left;\n"
                      "color: #9C9C9C;\nborder: 0;\npadding: 0 0px 0 16px;\n}\nQPushButton#itemBtn:hover\n{\n"
                      "background: #F5F5F7;\n}\nQPushButton#closeBtn\n{\nborder: 0;\nbackground: none;\n}";
// Room kept free between the text and the close button.
const int kTextAllowance = 20;
} // namespace

SearchMusicHistoryListItem::SearchMusicHistoryListItem(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchMusicHistoryListItem"));
    setWindowTitle(QStringLiteral("Form"));
    resize(375, 26);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyle));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_itemBtn = new QPushButton(this);
    m_itemBtn->setObjectName(QStringLiteral("itemBtn"));
    m_itemBtn->setMinimumHeight(26);
    m_itemBtn->setCursor(Qt::PointingHandCursor);
    m_itemBtn->setFocusPolicy(Qt::NoFocus);
    m_itemBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_itemBtn);
    auto *inside = new QHBoxLayout(m_itemBtn);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addStretch(1);
    m_closeBtn = new QPushButton(m_itemBtn);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(20, 20);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
    m_closeBtn->setStyleSheet(QStringLiteral("margin-right: 10px"));
    m_closeBtn->setIcon(QIcon(QStringLiteral(":/image/download_tips_close.png")));
    m_closeBtn->setIconSize(QSize(10, 10));
    inside->addWidget(m_closeBtn, 0, Qt::AlignRight | Qt::AlignVCenter);

    connect(m_itemBtn, &QPushButton::clicked, this, &SearchMusicHistoryListItem::onItemClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &SearchMusicHistoryListItem::onCloseClicked);
}

void SearchMusicHistoryListItem::setListItem(QListWidgetItem *item)
{
    m_listItem = item;
}

void SearchMusicHistoryListItem::setText(const QString &text)
{
    m_text = text;
    elide();
}

void SearchMusicHistoryListItem::elide()
{
    const int room = m_itemBtn->width() - m_closeBtn->width() - kTextAllowance;
    m_itemBtn->setText(format_elide_text(m_text, m_itemBtn->font(), qMax(0, room)));
}

void SearchMusicHistoryListItem::setBigStyle(bool big)
{
    m_big = big;
    if (big)
        m_itemBtn->setStyleSheet(QStringLiteral("font-size:18px;"));
    m_itemBtn->setFocusPolicy(Qt::NoFocus);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
}

void SearchMusicHistoryListItem::showCloseBtn(bool show)
{
    m_closeBtn->setVisible(show);
}

void SearchMusicHistoryListItem::setHighlight(const QString &)
{
    m_itemBtn->setStyleSheet(m_itemBtn->styleSheet() + QStringLiteral(" QPushButton { color: #39C146; }"));
}

void SearchMusicHistoryListItem::onItemClicked()
{
    emit sSearchItem(m_text);
}

void SearchMusicHistoryListItem::onCloseClicked()
{
    emit sDeleteItem(m_text, m_listItem);
}

void SearchMusicHistoryListItem::resizeEvent(QResizeEvent *event)
{
    // The layout has given the button its new width already.
    elide();
    QWidget::resizeEvent(event);
}
