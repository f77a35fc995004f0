# The sound server is killed, ended or loses its sink and comes back, round
# after round.
set(SONGVANE_TEST_TIMEOUT 900)
# The test object's base, with slots of its own.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/workspace/SoundServerPlayerTest.h)
