songvane_fuzzer(fuzz_synchronisedid3v2head
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_synchronisedid3v2head.cpp
  ${CMAKE_SOURCE_DIR}/core/SynchronisedId3v2Head.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/core/Id3v2FrameSize.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagReading.cpp)
target_link_libraries(fuzz_synchronisedid3v2head PRIVATE PkgConfig::FFMPEG PkgConfig::TAGLIB)
