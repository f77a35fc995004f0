#pragma once

class MainWindow;
class QWidget;

// The search result rows as a search page shows them, made through the
// search-page fixture (the search page that lists them is not built yet):
// thumbnails from the thumbnail cache through the real loader, the banner
// picture from the development server through the download library. Each
// hands back a window of its own (closed after the picture), or null with
// a line on standard error.

// Standard rows without detail: a clip, a live stream, a long title.
QWidget *searchRowsPlain(MainWindow &window);
// A row while its link is parsed, and one whose parse failed: the retry
// form, and the log-in form of a site that wants a log-in.
QWidget *searchRowParsing(MainWindow &window);
QWidget *searchRowParseFailed(MainWindow &window);
QWidget *searchRowParseFailedLogin(MainWindow &window);
// A row with its quality list open: audio and video columns, subtitles.
QWidget *searchRowQualityList(MainWindow &window);
// The rows in batch mode, some checked.
QWidget *searchRowsBatch(MainWindow &window);
// Rows 1 and 3 with the downloaded tag, in normal and in batch mode.
QWidget *searchRowsDownloaded(MainWindow &window);
QWidget *searchRowsDownloadedBatch(MainWindow &window);
// The first row playing its preview (the sample video of the development
// server) in the player page.
QWidget *searchRowPlaying(MainWindow &window);
// Row 1 with the new-product banner under it.
QWidget *searchRowsBanner(MainWindow &window);
// Audio and video quality lines under their headers, with every badge.
QWidget *searchQualityLines(MainWindow &window);
