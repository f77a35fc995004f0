# Loads the download library with dlopen from the folder of the executable.
add_dependencies(${target} quarrioutil)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
# Dozens of runs of the real site engine, each a Python process of about a
# second of CPU time, with a fresh library per test: on a loaded machine
# that is well past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
# The answers the library builds of the site engine's JSON are also called
# directly (compiled in: the library exports only its C functions).
target_sources(${target} PRIVATE
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteAnswers.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Listings.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaHeaders.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/JsonValue.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteLink.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteTable.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Files.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/LinkParser.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/EngineRunner.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/CookieDomain.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Subprocess.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Log.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpProbe.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpSettings.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/RangeReader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaProbe.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaInfoMessage.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(${target} PRIVATE CURL::libcurl PkgConfig::PSL)
