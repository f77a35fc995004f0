#include "downloads/MusicWd.h"

#include "downloads/NoFilesYet.h"

MusicWd::MusicWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MusicWd"));
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->initGoHome();
    m_noFilesYet->hide();
}

void MusicWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    m_libraryItemVec = records;
    resetLibraryItemVecIndex();
    updateCount();
}

void MusicWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isMusic())
        return;
    m_libraryItemVec.prepend(item);
    updateCount();
    resetLibraryItemVecIndex();
}

void MusicWd::onNotNewFile(LibraryItem *item)
{
    if (!item || !item->isMusic())
        return;
    // The rows that show the mark come with the list; the records share the
    // caller's state already.
}

void MusicWd::resetLibraryItemVecIndex()
{
    for (int i = 0; i < m_libraryItemVec.size(); ++i)
        m_libraryItemVec[i]->musicListIndex = i;
}

void MusicWd::updateCount()
{
    m_noFilesYet->setVisible(m_libraryItemVec.isEmpty());
    emit sUpdateTableWidgetCount(1, m_libraryItemVec.size());
}
