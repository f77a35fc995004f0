# The key-latency run sends keys through the X server's test extension
# (libxtst-dev); without it the benchmark skips that run.
include(${CMAKE_CURRENT_SOURCE_DIR}/BenchXTest.cmake)
