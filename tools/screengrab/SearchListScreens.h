#pragma once

class MainWindow;
class QWidget;

// Results pages (not shown by the main window in this build) with a list
// answer, and in batch mode while they load all pages of a tab. Answers
// come from the search-response fixtures; no request leaves the tool. Each
// hands back a window of its own, closed after the picture.

// The playlist, channel, account and hashtag heads over their lists.
QWidget *searchListPlaylist(MainWindow &window);
QWidget *searchListChannel(MainWindow &window);
QWidget *searchListAccount(MainWindow &window);
QWidget *searchListHashtag(MainWindow &window);
// Batch mode with 3 of 10 hits checked while the next pages load.
QWidget *searchBatchLoading(MainWindow &window);
// Batch mode after a page failed to load: "Try again".
QWidget *searchBatchLoadFailed(MainWindow &window);
// Batch mode at the limit of loaded hits: "Show all >".
QWidget *searchBatchShowAll(MainWindow &window);
