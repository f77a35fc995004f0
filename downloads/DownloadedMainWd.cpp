#include "downloads/DownloadedMainWd.h"

DownloadedMainWd::DownloadedMainWd(QWidget *parent)
    : QWidget(parent)
{
}

void DownloadedMainWd::CheckInvalidFiles()
{
}

void DownloadedMainWd::onAllLibraryData(QVector<LibraryItemPtr> allItems)
{
    Q_UNUSED(allItems)
}
