#include "downloads/DownloadingWd.h"

DownloadingWd::DownloadingWd(QWidget *parent)
    : QWidget(parent)
{
}

void DownloadingWd::loadAllDbLibraryItemVec(QList<LibraryItemPtr> const &tasks)
{
    Q_UNUSED(tasks)
}

void DownloadingWd::reParseLogin()
{
}

void DownloadingWd::onPauseAll()
{
}

void DownloadingWd::onStartall()
{
}
