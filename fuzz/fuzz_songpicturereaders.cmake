songvane_fuzzer(fuzz_songpicturereaders
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_songpicturereaders.cpp
  ${SONGVANE_SONG_PICTURE_SOURCES})
target_link_libraries(fuzz_songpicturereaders PRIVATE PkgConfig::TAGLIB Qt5::Gui Qt5::Concurrent)
