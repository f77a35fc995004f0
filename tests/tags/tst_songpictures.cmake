# Each song made by ffmpeg and read back by ffmpeg and ffprobe, which decode
# the covers of thousands of pixels a side to learn their size: on a machine
# loaded several times over that is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
