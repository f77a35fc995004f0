songvane_fuzzer(fuzz_id3v2head
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_id3v2head.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AudioTagWriter.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/CheckedFileStream.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AudioContainer.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacMetadataBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacTagLibReading.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/Id3v2TagReading.cpp
  ${CMAKE_SOURCE_DIR}/platform/FileSystemPath_linux.cpp)
target_link_libraries(fuzz_id3v2head PRIVATE PkgConfig::TAGLIB)
