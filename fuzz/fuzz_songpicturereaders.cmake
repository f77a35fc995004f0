songvane_fuzzer(fuzz_songpicturereaders
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_songpicturereaders.cpp
  ${CMAKE_SOURCE_DIR}/tags/SongPictures.cpp
  ${CMAKE_SOURCE_DIR}/tags/AudioContainer.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagBytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/Id3v2TagReading.cpp
  ${CMAKE_SOURCE_DIR}/core/OutsidePicture.cpp
  ${CMAKE_SOURCE_DIR}/core/SplicedFile.cpp
  ${CMAKE_SOURCE_DIR}/core/SplicedFile.h)
target_link_libraries(fuzz_songpicturereaders PRIVATE PkgConfig::TAGLIB Qt5::Gui Qt5::Concurrent)
