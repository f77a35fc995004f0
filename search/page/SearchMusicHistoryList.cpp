#include "search/page/SearchMusicHistoryList.h"

#include "engine/Quarrioutil.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const int kEntryHeight = 36;
const int kTitleHeight = 32;
const int kVerticalMargin = 8;

const char kStyle[] = "SearchMusicHistoryList{background:#FFFFFF;border:1px solid #E5E8EC;border-radius:8px;}"
                      "QLabel#historyTitle{color:#9C9C9C;font-size:12px;padding-left:20px;}"
                      "QPushButton#entryBtn{border:none;background:transparent;color:#101417;font-size:14px;"
                      "text-align:left;padding-left:20px;}"
                      "QPushButton#entryBtn:hover{background:#F1F4F8;}"
                      "QPushButton#deleteBtn{border:none;background:transparent;}";
} // namespace

SearchMusicHistoryList::SearchMusicHistoryList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchMusicHistoryList"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromLatin1(kStyle));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, kVerticalMargin, 0, kVerticalMargin);
    m_layout->setSpacing(0);
}

void SearchMusicHistoryList::setTexts(bool isHistory, const QVector<QString> &texts)
{
    m_isHistory = isHistory;
    m_texts = texts.mid(0, kMaxEntries);
    rebuild();
}

void SearchMusicHistoryList::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }

    if (m_isHistory) {
        auto *title = new QLabel(tr("Search History"), this);
        title->setObjectName(QStringLiteral("historyTitle"));
        title->setFixedHeight(kTitleHeight);
        m_layout->addWidget(title);
    }
    for (const QString &text : qAsConst(m_texts)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("entryRow"));
        row->setFixedHeight(kEntryHeight);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 12, 0);
        rowLayout->setSpacing(0);

        auto *entry = new QPushButton(text, row);
        entry->setObjectName(QStringLiteral("entryBtn"));
        entry->setFocusPolicy(Qt::NoFocus);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setFixedHeight(kEntryHeight);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(entry, &QPushButton::clicked, this, [this, text]() { emit sSearchText(text); });
        rowLayout->addWidget(entry);

        if (m_isHistory) {
            auto *erase = new QPushButton(row);
            erase->setObjectName(QStringLiteral("deleteBtn"));
            erase->setFocusPolicy(Qt::NoFocus);
            erase->setCursor(Qt::PointingHandCursor);
            erase->setFixedSize(24, 24);
            erase->setIcon(QIcon(QStringLiteral(":/image/downloading_operate_delete.png")));
            // Queued: the button goes with its entry.
            connect(erase, &QPushButton::clicked, this, [this, text]() { eraseEntry(text); }, Qt::QueuedConnection);
            rowLayout->addWidget(erase);
        }
        m_layout->addWidget(row);
    }
    fitHeight();
}

void SearchMusicHistoryList::fitHeight()
{
    int height = 2 * kVerticalMargin + m_texts.size() * kEntryHeight;
    if (m_isHistory)
        height += kTitleHeight;
    setFixedHeight(height);
}

void SearchMusicHistoryList::eraseEntry(const QString &text)
{
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->EraseAssociateHistory(text);
    m_texts.removeAll(text);
    rebuild();
    if (m_texts.isEmpty())
        hide();
    emit sKillSearchText(text);
}
