#pragma once

class MainWindow;
class QWidget;

// The site browser's tab strip and a browser tab, as the site browser holds
// them (the main window does not show it in this build). Each hands back a
// window of its own (closed after the picture), or null with a line on
// standard error.

// Three tabs: a sites tab, a page's tab with its icon (current) and a long
// title under the mouse.
QWidget *browserTabStrip(MainWindow &window);
// Eight tabs in a 400-pixel strip.
QWidget *browserTabStripSqueezed(MainWindow &window);
// A tab over a clip page of the development server's sample site, with the
// parse button and its tip bubble as the shake 5 s after the load shows
// them.
QWidget *browserTabParseButton(MainWindow &window);
// The site browser with two tabs: the sites page and a page of the
// development server (current).
QWidget *siteBrowserTwoTabs(MainWindow &window);
// The white loading panel with its ring at 40 %.
QWidget *networkLoading40(MainWindow &window);
