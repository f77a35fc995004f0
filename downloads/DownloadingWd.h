#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QWidget>

// The list of running downloads on the middle area's Downloading page.
// First cut: the operations the middle area calls; the list itself and its
// rows come with the downloading list's own work.
class DownloadingWd : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadingWd(QWidget *parent = nullptr);

    // The unfinished tasks of the library at start, oldest first.
    void loadAllDbLibraryItemVec(QList<LibraryItemPtr> const &tasks);
    // Parses again the tasks that wait for a log-in.
    void reParseLogin();

signals:
    void sDownloadingCountChanged(int count);

public slots:
    void onPauseAll();
    void onStartall();
};
