#pragma once

class MainWindow;
class QWidget;

// The batch selection page on its own, filled with three search hits (two
// ticked, one not), their thumbnails from the thumbnail cache. Hands back a
// window of its own (closed after the picture).
QWidget *batchPageThreeRows(MainWindow &window);
