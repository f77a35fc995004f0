/*
 * Paints the title cell in layers: the base background first, since it would cover the rest, then
 * order number, cover and title. The number, cover path and title come from the roles that
 * TableWidget stores on the title item. The parts share one painter, so each must leave the font
 * and pen of the base style for the next.
 */
#include "workspace/TableTitleDelegate.h"

#include "workspace/CoverThumbnails.h"
#include "workspace/FileTableMetrics.h"

#include <QPainter>

TableTitleDelegate::TableTitleDelegate(QObject *parent)
    : TableItemDelegate(parent)
    , m_defaultCover(QPixmap(QStringLiteral(":/image/tagsmith/none_picture.png"))
                         .scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
{
}

int TableTitleDelegate::coverFileReads()
{
    return CoverThumbnails::fileReads();
}

void TableTitleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    QFont font = option.font;
    drawBaseStyle(painter, option, index, font);
    drawOrder(painter, option, index);
    drawCover(painter, option, index);
    drawTitle(painter, option, index, font);
    painter->restore();
}

void TableTitleDelegate::drawOrder(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QFont oldFont = painter->font();
    const QPen oldPen = painter->pen();
    QFont font = oldFont;
    font.setFamily(QStringLiteral("Open Sans"));
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(FileTableMetrics::orderColour(option.state & QStyle::State_Selected));
    painter->drawText(FileTableMetrics::orderRect(option.rect), Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(index.data(FileTableMetrics::OrderRole).toInt()));
    // drawTitle draws with whatever font and pen the painter holds, and its text is fitted for the
    // base font. Without this step the title would appear in the number's font and colour.
    painter->setFont(oldFont);
    painter->setPen(oldPen);
}

void TableTitleDelegate::drawCover(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QString path = index.data(FileTableMetrics::CoverRole).toString();
    if (path.isEmpty()) {
        painter->drawPixmap(FileTableMetrics::defaultCoverPosition(option.rect), m_defaultCover);
        return;
    }
    // Until the thumbnail is decoded the place stays empty; a cover that
    // cannot be shown (missing, broken, or refused for the size it states)
    // is shown as no cover.
    CoverThumbnails *thumbnails = CoverThumbnails::instance();
    QPixmap thumbnail;
    // Three outcomes: a thumbnail found is drawn, an unreadable cover gets the default picture,
    // and one in neither group draws nothing in this pass.
    if (thumbnails->find(path, &thumbnail))
        painter->drawPixmap(FileTableMetrics::coverPosition(option.rect), thumbnail);
    else if (thumbnails->isUnreadable(path))
        painter->drawPixmap(FileTableMetrics::defaultCoverPosition(option.rect), m_defaultCover);
}

void TableTitleDelegate::drawTitle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                   const QFont &font) const
{
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(FileTableMetrics::titleRect(option.rect), Qt::AlignLeft | Qt::AlignVCenter,
                      FileTableMetrics::titleText(title, font, option.rect.width()));
}
