#include "search/page/SearchMusicHistoryList.h"

#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "search/page/SearchMusicHistoryListItem.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// By class: owners give the list names of their own.
const char kStyle[] = "SearchMusicHistoryList{background: #FFFFFF; border: 1px solid #9C9C9C; "
                      "border-radius: 8px;}"
                      "QLabel#searchHistoryTitle{font-size: 16px; color: black;}"
                      "QListWidget#listWidget{border: none; background: #FFFFFF;}"
                      "QListWidget#listWidget::item{background: #FFFFFF;}";
// The library keeps a few dozen entries; a file far beyond that is not its
// history and is left alone.
const qint64 kMaxHistoryFileBytes = 4 * 1024 * 1024;

// The stored history's texts; empty when the file is missing, too large or
// not a JSON array. The text ends at the first zero byte.
QVector<QString> readHistoryFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHistoryFileBytes)
        return {};
    QByteArray bytes = file.read(kMaxHistoryFileBytes);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromUtf8(bytes);
    QJsonArray array;
    if (text.isEmpty() || parse_json_array(text, &array) != 0)
        return {};
    QVector<QString> texts;
    for (const QJsonValue &value : qAsConst(array))
        texts << value.toString();
    return texts;
}
} // namespace

SearchMusicHistoryList::SearchMusicHistoryList(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchMusicHistoryList"));
    resize(460, 219);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyle));

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 8, 0, 9);

    m_titleWidget = new QWidget(this);
    m_titleWidget->setObjectName(QStringLiteral("titleWidget"));
    m_titleWidget->setMaximumHeight(32);
    auto *titleLayout = new QHBoxLayout(m_titleWidget);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(16, 0, 10, 0);
    m_title = new QLabel(m_titleWidget);
    m_title->setObjectName(QStringLiteral("searchHistoryTitle"));
    m_title->setMinimumHeight(29);
    m_title->setMaximumHeight(37);
    QFont titleFont = m_title->font();
    titleFont.setFamily(QStringLiteral("Poppins"));
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("font-family:\"Poppins\",\"Microsoft YaHei\""));
    titleLayout->addWidget(m_title);
    titleLayout->addStretch(1);
    m_clearBtn = new QPushButton(m_titleWidget);
    m_clearBtn->setObjectName(QStringLiteral("clearSearchHistoryListBtn"));
    m_clearBtn->setFixedSize(28, 28);
    m_clearBtn->setCursor(Qt::PointingHandCursor);
    m_clearBtn->setFocusPolicy(Qt::NoFocus);
    m_clearBtn->setFlat(true);
    m_clearBtn->setStyleSheet(QStringLiteral("border: none;"));
    m_clearBtn->setIcon(QIcon(QStringLiteral(":/image/download_list_widget/delete_n.png")));
    m_clearBtn->setIconSize(QSize(20, 20));
    titleLayout->addWidget(m_clearBtn);
    m_layout->addWidget(m_titleWidget);

    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setFocusPolicy(Qt::NoFocus);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setMinimumHeight(0);
    m_layout->addWidget(m_listWidget);

    retranslateUi();
    connect(m_clearBtn, &QPushButton::clicked, this, &SearchMusicHistoryList::onClearBtnClicked);
}

void SearchMusicHistoryList::retranslateUi()
{
    setWindowTitle(tr("Search History List"));
    m_title->setText(tr("Search History"));
}

void SearchMusicHistoryList::onLanguageChangedNotify()
{
    retranslateUi();
}

void SearchMusicHistoryList::setTexts(bool isHistory, const QVector<QString> &texts)
{
    const int count = qMin(int(kMaxEntries), texts.size());
    m_isHistory = isHistory;
    m_texts = texts.mid(0, count);
    m_listWidget->hide();
    m_listWidget->clear();
    m_titleWidget->setVisible(isHistory);
    if (count == 0)
        return;

    for (const QString &text : qAsConst(m_texts)) {
        auto *row = new QListWidgetItem(m_listWidget);
        row->setSizeHint(QSize(0, m_rowHeight));
        auto *entry = new SearchMusicHistoryListItem(this);
        entry->setListItem(row);
        entry->showCloseBtn(isHistory);
        entry->setBigStyle(m_big);
        entry->setText(text);
        connect(entry, &SearchMusicHistoryListItem::sSearchItem, this, &SearchMusicHistoryList::onSearchItem);
        connect(entry, &SearchMusicHistoryListItem::sDeleteItem, this, &SearchMusicHistoryList::onCloseItem);
        m_listWidget->setItemWidget(row, entry);
    }
    m_listWidget->show();

    int height = m_topAllowance + m_bottomAllowance + count * m_rowHeight;
    if (isHistory)
        height += m_spacing + m_titleHeight;
    setGeometry(x(), y(), width(), height);
}

void SearchMusicHistoryList::setBigStyle(bool big)
{
    m_big = big;
    m_rowHeight = 40;
    m_topAllowance = 16;
    m_bottomAllowance = 20;
    if (big) {
        m_title->setStyleSheet(QStringLiteral("font-size: 22px;"));
        m_layout->setContentsMargins(0, 16, 0, 20);
    }
}

void SearchMusicHistoryList::onSearchItem(QString text)
{
    emit sSearchText(text);
}

void SearchMusicHistoryList::onCloseItem(QString text, QListWidgetItem *listItem)
{
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->EraseAssociateHistory(text);
    const int row = listItem ? m_listWidget->row(listItem) : -1;
    if (row >= 0) {
        // The entry widget goes with its row, after this click has returned.
        delete m_listWidget->takeItem(row);
        if (row < m_texts.size())
            m_texts.remove(row);
    }
    if (m_listWidget->count() > 0)
        setGeometry(x(), y(), width(), height() - m_rowHeight);
    else
        close();
    emit sKillSearchText(text);
}

void SearchMusicHistoryList::onClearBtnClicked()
{
    const QVector<QString> texts = readHistoryFile(StoragePath::searchHistoryPath());
    if (Quarrioutil *wrapper = Quarrioutil::Instance()) {
        for (const QString &text : texts)
            wrapper->EraseAssociateHistory(text);
    }
    hide();
}
