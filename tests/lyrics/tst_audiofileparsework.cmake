# A hundred cases, most with songs made by ffmpeg and read by the real
# FFmpeg libraries (covers and frames of thousands of pixels a side among
# them): on a machine loaded several times over that is past the usual five
# minutes.
set(SONGVANE_TEST_TIMEOUT 600)
# Songs read by a reader that crashes, hangs or answers late on request
# (tests/support/FakeReader.cpp).
add_dependencies(${target} songvane-fakereader)
