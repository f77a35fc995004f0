# Eight writes at once of songs of several megabytes of tags, in four
# formats, and a song of 750 MB of tags (sparse): on a loaded machine that
# is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
