#pragma once

class MainWindow;
class QWidget;

// The site browser's parse panel (the main window shows no site browser in
// this build), in a window of its own as a browser tab holds it: each hands
// back that window (closed after the picture), or null with a line on
// standard error. The answers are parse answers of our own, fed to the
// panel as the download library's wrapper delivers them; no parse runs.

// Waiting for the library's answer.
QWidget *browserParseLoading(MainWindow &window);
// An answer with a video and an audio column, subtitles and its thumbnail.
QWidget *browserParseAnswer(MainWindow &window);
// A failed parse with Retry.
QWidget *browserParseFailed(MainWindow &window);
