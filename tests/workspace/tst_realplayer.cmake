# Every format and every shape of song is made by ffmpeg and probed by
# ffprobe, then played to its end by the real reader: on a machine loaded
# several times over that is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
