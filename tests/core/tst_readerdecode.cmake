# The reader's decode handler, run in this process over a socket pair.
target_sources(${target} PRIVATE
  ${CMAKE_SOURCE_DIR}/reader/DecodeHandler.cpp
  ${CMAKE_SOURCE_DIR}/reader/ReaderChannel.cpp)
target_link_libraries(${target} PRIVATE PkgConfig::FFMPEG)
