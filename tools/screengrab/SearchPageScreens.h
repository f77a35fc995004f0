#pragma once

class MainWindow;
class QWidget;

// A results page of its own (the main window does not show the pages in
// this build), driven as the search controller drives it: a started search
// and an answer from the search-response fixture files. Each hands back a
// window of its own (closed after the picture); no request leaves the tool.

// A keyword search's results.
QWidget *searchPageResults(MainWindow &window);
// Nothing found for a keyword, and for a link.
QWidget *searchPageNothingFound(MainWindow &window);
QWidget *searchPageNothingFoundLink(MainWindow &window);
// The site wants a log-in; no access to the content.
QWidget *searchPageLogin(MainWindow &window);
QWidget *searchPageNoAccess(MainWindow &window);
// The footer with Retry after a failed next page.
QWidget *searchPageRetry(MainWindow &window);
// "No more results" at the end of the last page.
QWidget *searchPageNoMore(MainWindow &window);
// Batch mode over a keyword search's results: the full toolbar; and over
// posts: the thin toolbar.
QWidget *searchPageBatch(MainWindow &window);
QWidget *searchPageBatchPosts(MainWindow &window);
