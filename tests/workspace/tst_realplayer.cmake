# Every format and every shape of song is made by ffmpeg and probed by
# ffprobe, then played in real time to its end: on a machine loaded several
# times over that is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
