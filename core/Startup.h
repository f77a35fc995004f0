#pragma once

// The whole start-up sequence of the application, from the first line of
// main() to the end of the event loop. Returns the process exit code.
int songvaneMain(int &argc, char **argv);
