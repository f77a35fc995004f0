# The search keys are sent through the X server's test extension and the
# window read back from the server; without them the key run is skipped.
include(${CMAKE_CURRENT_SOURCE_DIR}/BenchXTest.cmake)
