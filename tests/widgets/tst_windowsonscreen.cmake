# Clicks go through the X server (XTest), as a user's do.
include(${CMAKE_SOURCE_DIR}/tests/support/XServerInput.cmake)
