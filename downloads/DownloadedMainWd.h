#pragma once

#include "data/LibraryItem.h"

#include <QVector>
#include <QWidget>

// The downloaded library on the middle area's Downloaded page.
// First cut: the operations the middle area calls; the tabs and their lists
// come with the library's own work.
class DownloadedMainWd : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadedMainWd(QWidget *parent = nullptr);

    // Drops the entries whose files are gone.
    void CheckInvalidFiles();

public slots:
    // The library's items whose files exist, newest first, at start.
    void onAllLibraryData(QVector<LibraryItemPtr> allItems);
};
