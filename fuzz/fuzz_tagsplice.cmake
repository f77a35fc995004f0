songvane_fuzzer(fuzz_tagsplice
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_tagsplice.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AudioTagSplices.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AudioTagWriter.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/CheckedFileStream.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AudioContainer.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacMetadataBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacTagLibReading.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/Id3v2TagReading.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/Mp4TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/AsfHeaderBytes.cpp
  ${CMAKE_SOURCE_DIR}/core/WorkingFile.cpp
  ${CMAKE_SOURCE_DIR}/platform/FileSystemPath_linux.cpp)
target_link_libraries(fuzz_tagsplice PRIVATE PkgConfig::TAGLIB)
