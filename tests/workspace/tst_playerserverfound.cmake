# Seven runs in processes of their own, some waiting out a held server's
# time-outs, and a song that waits 20 s for its server.
set(SONGVANE_TEST_TIMEOUT 900)
# The test object's base, with slots of its own.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace/SoundServerPlayerTest.h)
# The song's row double-clicked through the X server, as a user's mouse does.
include(${CMAKE_SOURCE_DIR}/tests/support/XServerInput.cmake)
