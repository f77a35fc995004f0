songvane_fuzzer(fuzz_id3v2values
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_id3v2values.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/core/Id3v2FrameSize.cpp
  ${CMAKE_SOURCE_DIR}/core/SynchronisedId3v2Head.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagReading.cpp)
target_link_libraries(fuzz_id3v2values PRIVATE PkgConfig::TAGLIB PkgConfig::FFMPEG)
