# The sound server is held still for up to a minute, four times.
set(SONGVANE_TEST_TIMEOUT 900)
# The test object's base, with slots of its own.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace/SoundServerPlayerTest.h)
