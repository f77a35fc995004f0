songvane_fuzzer(fuzz_songreadinganswer
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_songreadinganswer.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/MessageReader.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderPool.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderProcess.cpp
  ${CMAKE_SOURCE_DIR}/core/ModuleDirectory.cpp
  ${CMAKE_SOURCE_DIR}/core/OutsidePicture.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/SongFileReading.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/SongReading.cpp
  ${CMAKE_SOURCE_DIR}/core/SynchronisedId3v2Head.cpp
  ${CMAKE_SOURCE_DIR}/core/Id3v2FrameSize.cpp
  ${CMAKE_SOURCE_DIR}/tags/ImportedValues.cpp
  ${CMAKE_SOURCE_DIR}/core/Formatting.cpp)
target_link_libraries(fuzz_songreadinganswer PRIVATE PkgConfig::FFMPEG Qt5::Widgets Qt5::Concurrent ${CMAKE_DL_LIBS})
