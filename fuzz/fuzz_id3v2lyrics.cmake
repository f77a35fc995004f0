songvane_fuzzer(fuzz_id3v2lyrics
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_id3v2lyrics.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2Lyrics.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/core/Id3v2FrameSize.cpp
  ${CMAKE_SOURCE_DIR}/core/SynchronisedId3v2Head.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagReading.cpp)
target_link_libraries(fuzz_id3v2lyrics PRIVATE PkgConfig::TAGLIB)
