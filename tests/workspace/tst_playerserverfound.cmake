# Two rows in processes of their own, each waiting out a held server's
# time-outs, and a song that waits 20 s for its server.
set(SONGVANE_TEST_TIMEOUT 600)
# The test object's base, with slots of its own.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace/SoundServerPlayerTest.h)
