songvane_fuzzer(fuzz_id3v2head
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_id3v2head.cpp
  ${CMAKE_SOURCE_DIR}/tags/AudioTagWriter.cpp
  ${CMAKE_SOURCE_DIR}/tags/CheckedFileStream.cpp
  ${CMAKE_SOURCE_DIR}/tags/AudioContainer.cpp
  ${CMAKE_SOURCE_DIR}/tags/FlacMetadataBytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/FlacTagLibReading.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagReading.cpp
  ${CMAKE_SOURCE_DIR}/tags/Mp4TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/AsfHeaderBytes.cpp
  ${CMAKE_SOURCE_DIR}/platform/FileSystemPath_linux.cpp)
target_link_libraries(fuzz_id3v2head PRIVATE PkgConfig::TAGLIB)
