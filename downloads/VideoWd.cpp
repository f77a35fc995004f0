#include "downloads/VideoWd.h"

#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/NoFilesYet.h"

#include <QVBoxLayout>

VideoWd::VideoWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoWd"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 16, 10, 10);
    m_list = new DownloadBaseListWidget(this);
    m_list->setObjectName(QStringLiteral("video_tab"));
    layout->addWidget(m_list);
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->initGoHome();
    m_noFilesYet->hide();
}

void VideoWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    m_libraryItemVec = records;
    resetLibraryItemVecIndex();
    for (int i = 0; i < m_nShowCount && i < m_libraryItemVec.size(); ++i)
        insertLibraryItem(m_libraryItemVec.at(i), false);
    updateCount();
}

void VideoWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isVideo())
        return;
    m_libraryItemVec.prepend(item);
    updateCount();
    if (m_list->count() < m_nShowCount) {
        if (const LibraryItemPtr shown = DownloadedRows::neighbour(m_list, m_libraryItemVec, true))
            insertLibraryItem(shown, true);
    }
    resetLibraryItemVecIndex();
}

void VideoWd::onNotNewFile(LibraryItem *item)
{
    if (item && item->isVideo())
        DownloadedRows::clearNewMark(m_list, item->fileId);
}

void VideoWd::insertLibraryItem(const LibraryItemPtr &item, bool atTop)
{
    DownloadedOperateWd *row = DownloadedRows::insert(m_list, item->fileId, atTop, m_nShowCount);
    row->setLibraryItemPtr(item);
    row->setIndex(item->videoListIndex);
    row->setIsNew(item->isNewFile());
    row->setDate(item->createtm);
    row->setSize(item->getFormatFileSize());
    row->setFormat(item->format);
    row->showQuality(item->quality > 0);
    row->setQuality(QString::number(item->quality) + QStringLiteral("P"));
    row->showCC(item->has_cc == 1);
    row->setDuration(item->duration);
    if (item->show_snapshot == 1)
        row->setSnapshot(item->snapshot);
    row->setFavicon(item->favicon);
    row->setTitle(item->title);
    DownloadedRows::place(m_list, row);
}

void VideoWd::resetLibraryItemVecIndex()
{
    for (int i = 0; i < m_libraryItemVec.size(); ++i)
        m_libraryItemVec[i]->videoListIndex = i;
    DownloadedRows::showPositions(m_list, m_libraryItemVec, &LibraryItem::videoListIndex);
}

void VideoWd::updateCount()
{
    m_noFilesYet->setVisible(m_libraryItemVec.isEmpty());
    emit sUpdateTableWidgetCount(2, m_libraryItemVec.size());
}
