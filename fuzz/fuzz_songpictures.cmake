songvane_fuzzer(fuzz_songpictures
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_songpictures.cpp
  ${SONGVANE_SONG_PICTURE_SOURCES})
target_link_libraries(fuzz_songpictures PRIVATE PkgConfig::TAGLIB Qt5::Gui Qt5::Concurrent)
