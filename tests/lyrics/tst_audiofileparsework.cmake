# A hundred cases, most with songs made by ffmpeg and read by the real
# FFmpeg libraries (covers and frames of thousands of pixels a side among
# them): on a machine loaded several times over that is past the usual five
# minutes.
set(SONGVANE_TEST_TIMEOUT 600)
