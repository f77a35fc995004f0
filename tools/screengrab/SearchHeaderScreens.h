#pragma once

class MainWindow;
class QWidget;

// The results header in its four faces and the batch-download toolbar full
// and thin, each on its own at a results page's width, as a results page
// fills them. Pictures come from the thumbnail cache through the real
// loader. Each hands back a window of its own (closed after the picture).
QWidget *searchHeaderNormal(MainWindow &window);
QWidget *searchHeaderPlaylist(MainWindow &window);
QWidget *searchHeaderChannel(MainWindow &window);
QWidget *searchHeaderAccount(MainWindow &window);
QWidget *batchToolbarFull(MainWindow &window);
QWidget *batchToolbarThin(MainWindow &window);
