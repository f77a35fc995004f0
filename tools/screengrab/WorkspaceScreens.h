#pragma once

class MainWindow;
class QWidget;

// The lyrics workspace as a user of this brand meets it, on the songs of
// tools/sample-music imported with "Add Folder" and matched against the
// development server's catalogue. Each step goes on from where the one
// before left the workspace, so they are taken in this order; each hands
// back what is to be pictured, or null (with a line on standard error)
// when the workspace did not get there.

// The "Lyrics Match" tab after the import: every row missing its lyrics.
QWidget *workspaceImported(MainWindow &window);
// During "Auto Match", the lyrics of four songs found and their writes
// held: no row finished, no "Done" yet, the fifth song failed.
QWidget *workspaceWriting(MainWindow &window);
// The question a close asks while those lyrics wait to be written, over the
// workspace; it is answered Cancel, so nothing quits.
QWidget *workspaceCloseWhileWriting(MainWindow &window);
// After "Auto Match": rows matched and written, one failed with its retry;
// the band counts it beside "Done", with no tip that all were saved.
QWidget *workspaceMatched(MainWindow &window);
// The editor pane showing a matched song's lyrics.
QWidget *workspaceEditorView(MainWindow &window);
// The editor pane in edit mode, with Cancel and Save.
QWidget *workspaceEditorEdit(MainWindow &window);
// The lyrics search the editor's search button starts, with its results.
QWidget *workspaceSearchFromEditor(MainWindow &window);
// The preview of the first result, over the workspace.
QWidget *workspacePreview(MainWindow &window);
// Results with the "Search instead for" line.
QWidget *workspaceSearchSuggestion(MainWindow &window);
// A search that finds nothing.
QWidget *workspaceSearchNothingFound(MainWindow &window);
// The player bar playing, with the play-queue pop-up open.
QWidget *workspacePlayQueue(MainWindow &window);
// The player bar playing, with the volume pop-up open.
QWidget *workspaceVolume(MainWindow &window);
// The note the player bar shows when the song played from its row has lost
// its file since the import.
QWidget *workspaceMissingSong(MainWindow &window);
// The reminder a click on the window's close button shows, over the
// workspace; it is answered with its close button, so nothing quits.
QWidget *workspaceCloseReminder(MainWindow &window);
// The title bar's options menu over the workspace.
QWidget *workspaceOptionsMenu(MainWindow &window);
// The add button's arrow menu ("Add Files", "Add Folder") over the workspace.
QWidget *workspaceAddMenu(MainWindow &window);
// With "Save lyrics as local files" off, the M4A song matched again: its
// row fails, its tip saying the lyrics were not saved and which setting
// keeps them.
QWidget *workspaceLyricsNotSaved(MainWindow &window);
// A song added with the lyrics its own lyrics frame holds.
QWidget *workspaceOwnLyricsFrame(MainWindow &window);
