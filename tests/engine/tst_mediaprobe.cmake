# The probe (and the reader of remote files it also serves) is compiled in:
# the download library exports only its C functions. The probe asks the
# reader process beside this test (songvane-reader) to read.
target_sources(${target} PRIVATE
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaProbe.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaInfoMessage.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Log.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/RangeReader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Files.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpSettings.cpp)
target_link_libraries(${target} PRIVATE CURL::libcurl ${CMAKE_DL_LIBS})
add_dependencies(${target} songvane-reader songvane-fakereader)
