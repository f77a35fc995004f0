#pragma once

class MainWindow;
class QWidget;

// The post result rows (photo and video posts) as a post search page shows
// them, made through the search-page fixture (the search page that lists
// them is not built yet), with thumbnails from the thumbnail cache through
// the real loader. Each hands back a window of its own (closed after the
// picture), or null with a line on standard error.

// A photo post and a video post.
QWidget *postRows(MainWindow &window);
// The same rows in batch mode, one checked.
QWidget *postRowsBatch(MainWindow &window);
// A video post with its detail panel open (save folder and Download).
QWidget *postRowDetail(MainWindow &window);
// A video post with its quality list built from the hit's variants.
QWidget *postRowQualityList(MainWindow &window);
// A video post playing its preview (the sample video of the development
// server) in the player page.
QWidget *postRowPlaying(MainWindow &window);
