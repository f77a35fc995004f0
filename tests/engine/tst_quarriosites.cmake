# Loads the download library with dlopen from the folder of the executable.
add_dependencies(${target} quarrioutil)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
# Dozens of runs of the real site engine, each a Python process of about a
# second of CPU time, with a fresh library per test: on a loaded machine
# that is well past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
