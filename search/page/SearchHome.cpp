#include "search/page/SearchHome.h"

#include "core/AppInfo.h"
#include "core/LinkTranslatorManage.h"

#include <QEvent>
#include <QLabel>

namespace {
QLabel *tipLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("font-size: 14px; color: black;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}
} // namespace

SearchHome::SearchHome(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchHome"));
    resize(939, 593);
    setStyleSheet(QStringLiteral("background: #FFF;"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("label"));
    m_picture->setGeometry(10, 10, 448, 265);
    m_picture->setFixedSize(448, 265);
    m_picture->setScaledContents(true);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/image/search_tip.png")));
    m_tip1 = tipLabel(this, "label_tip1", QRect(50, 250, 308, 111));
    m_tip2 = tipLabel(this, "label_tip2", QRect(450, 210, 371, 121));
    retranslateUi();
    setTextForOem();
}

void SearchHome::retranslateUi()
{
    m_tip1->setText(tr("Search by song, artist, album, and lyrics."));
    m_tip2->setText(tr("Copy a music or video link, and click \"+ Paste URL\" to download."));
}

void SearchHome::setTextForOem()
{
    const QString name = AppInfo::Instance()->appName();
    if (name == QLatin1String("Nuvotta")) {
        m_tip1->setText(tr("Search by username, hashtag, or any term related to the topic you are interested in."));
        m_tip2->setText(tr("Copy a TikTok URL, and click \"+ Paste\" to download."));
    } else if (name == QLatin1String("Quistal") || name == QLatin1String("Glimsey")
               || name == QLatin1String("Zorvik")) {
        m_tip1->setText(tr("Search for any video you want to download."));
        m_tip2->setText(tr("Copy a video or music link, and click \"+ Paste URL\" to download."));
    } else if (name == QLatin1String("Birrasol") || name == QLatin1String("Tonvero")
               || name == QLatin1String("Oskerra") || name == QLatin1String("Lupeko")) {
        m_tip1->setText(tr("Search by song, artist, album, and lyrics."));
        m_tip2->setText(tr("Copy a video or music link, and click \"+ Paste URL\" to download."));
    } else {
        m_tip1->setText(tr("Search for any content you want to download."));
        m_tip2->setText(tr("Copy a music or video link, and click \"+ Paste URL\" to download."));
    }
    const QString language = LinkTranslatorManage::Instance()->currentLanguage();
    const bool chinese = language == QLatin1String("zh-cn") || language == QLatin1String("zh-tw");
    m_tip2->move(450, chinese ? 215 : 210);
}

void SearchHome::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        setTextForOem();
    }
    QFrame::changeEvent(event);
}
