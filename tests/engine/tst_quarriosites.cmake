# Loads the download library with dlopen from the folder of the executable.
add_dependencies(${target} quarrioutil)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
# Dozens of runs of the real site engine, each a Python process of about a
# second of CPU time, with a fresh library per test: on a loaded machine
# that is well past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
# The answers the library builds of the site engine's JSON are also called
# directly.
include(${CMAKE_SOURCE_DIR}/engine/quarrio/SiteAnswerSources.cmake)
target_sources(${target} PRIVATE ${QUARRIO_SITE_ANSWER_SOURCES})
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(${target} PRIVATE CURL::libcurl PkgConfig::PSL)
