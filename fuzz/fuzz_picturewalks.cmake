find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
songvane_fuzzer(fuzz_picturewalks
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_picturewalks.cpp
  ${CMAKE_SOURCE_DIR}/core/OutsidePicture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/HostilePictures.cpp)
target_link_libraries(fuzz_picturewalks PRIVATE Qt5::Gui Qt5::Concurrent JPEG::JPEG ZLIB::ZLIB)
