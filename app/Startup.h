#pragma once

#include "core/Config.h"
#include "core/StartupOptions.h"

#include <QStringList>

// The whole start-up sequence of the application, from the first line of
// main() to the end of the event loop. Returns the process exit code.
int songvaneMain(int &argc, char **argv);

// Display-scaling settings; must run before the application object exists.
void prepareDisplayScaling();

// Everything after the application object exists: brand resources, the
// claim of the data folder, client configuration, style sheet and fonts, the
// services, the main window, the event loop and the tear-down. Returns the
// exit code of the event loop, -1 (after telling the user) when the brand
// resources cannot be loaded, or 0 at once when another copy runs on the
// same data folder (which is asked to show its window). GUI thread; needs a
// QApplication.
int runStartup(const StartupOptions &options = StartupOptions());

class Quarrioutil;

// The base layer (core/ but this file, data/, platform/) includes nothing of
// the folders above it; where it needs them, start-up hands it a hook or
// connects a signal of its, at the step that makes what it reaches. Tests
// that make the same objects without start-up wire them with the same calls.
//
// Once the download library's wrapper exists: LinkHelpers' list questions,
// and the advertisement service's picture downloads, their reports and the
// product arguments of the client configuration. The hooks look the wrapper
// up when they run: once it is gone they answer as if there were none.
void connectCoreToDownloadLibrary();
// Once the web bridge, and with it the configuration store, exists: the
// stored download quality and subtitle language reach the search page, the
// application object's language keys reach the web pages, and killApp gets
// its whole tear-down (applicationKillAppSteps()). Calling it again replaces
// the connections it made.
void connectCoreToWebBridge();
// killApp's tear-down as the application runs it, in this order: the
// advertisement data, the web pages, the event loop, the download library.
Config::KillAppSteps applicationKillAppSteps();

// The tear-down's first steps after the main window is gone, whichever way
// the event loop ended: the download library ends all of its tasks (its
// threads are joined, so none still holds the wrapper when it is deleted),
// and the lyrics store's dispatcher and writer pool stop. First the picture
// thread ends (its queued work dropped, OutsidePicture::endWork()), the
// cover thumbnails' decoding and the web bridge's notification worker, and
// every import.
void endBackgroundWork(Quarrioutil &library);
// What the tear-down would end, when the process ends through exit() while
// the event loop runs (core/ProcessExit.h), on the thread that ends it:
// the sound server's link, the songs' decoding, the imports; on the GUI thread the
// download model's threads, the cover thumbnails' decoding, the search's
// thumbnail loader and endBackgroundWork() (or, with no `library`, the
// lyrics store's threads alone; the writes under way are waited for to
// their end); the idle readers; on the GUI thread the database's last rows
// and its checkpoint, and the work on Qt's shared pool.
// No window is touched and no event loop turns.
void endWithoutEventLoop(Quarrioutil *library);

// The process's last step after runStartup(), before the application object
// goes: the sound server's link ends (SoundServerLink::end(), which waits for
// no server). Returns `exitCode`.
int endSoundBeforeExit(int exitCode);

// True when one argument is exactly "-m": the application was started at
// log-in and keeps its window hidden.
bool isStartedOnBoot(const QStringList &arguments);

// The 21 font files registered at start-up, in their order (the twelve
// upright faces on a pool thread, done before the main window is made; the
// nine italic faces in the event loop, after the shown window's first paint).
QStringList startupFontFiles();
