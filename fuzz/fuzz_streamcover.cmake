songvane_fuzzer(fuzz_streamcover
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_streamcover.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/SongFileReading.cpp
  ${CMAKE_SOURCE_DIR}/core/WorkingFile.cpp
  ${CMAKE_SOURCE_DIR}/core/FileHelpers.cpp
  ${CMAKE_SOURCE_DIR}/core/OutsidePicture.cpp
  ${CMAKE_SOURCE_DIR}/core/SnapshotCache.cpp
  ${CMAKE_SOURCE_DIR}/core/Formatting.cpp)
target_link_libraries(fuzz_streamcover PRIVATE PkgConfig::FFMPEG Qt5::Widgets Qt5::Concurrent)
