#include "downloads/VideoWd.h"

#include "downloads/NoFilesYet.h"

VideoWd::VideoWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoWd"));
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->initGoHome();
    m_noFilesYet->hide();
}

void VideoWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    m_libraryItemVec = records;
    resetLibraryItemVecIndex();
    updateCount();
}

void VideoWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isVideo())
        return;
    m_libraryItemVec.prepend(item);
    updateCount();
    resetLibraryItemVecIndex();
}

void VideoWd::onNotNewFile(LibraryItem *item)
{
    if (!item || !item->isVideo())
        return;
    // The rows that show the mark come with the list; the records share the
    // caller's state already.
}

void VideoWd::resetLibraryItemVecIndex()
{
    for (int i = 0; i < m_libraryItemVec.size(); ++i)
        m_libraryItemVec[i]->videoListIndex = i;
}

void VideoWd::updateCount()
{
    m_noFilesYet->setVisible(m_libraryItemVec.isEmpty());
    emit sUpdateTableWidgetCount(2, m_libraryItemVec.size());
}
