#pragma once

#include "data/LibraryItem.h"

class DownloadingOperateWd;
class QListWidgetItem;

// The downloading list's record of one unfinished task, kept whether or not
// the task is on screen. The row and its list entry are set only while the
// task lies inside the list's window of rows; they belong to the list, and
// the record never frees them. Shared through QSharedPointer; GUI thread.
struct DownloadingWdItemsInfo
{
    DownloadingOperateWd *operateWd = nullptr;
    QListWidgetItem *listItem = nullptr;
    LibraryItemPtr libraryItem;
};
