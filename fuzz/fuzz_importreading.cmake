songvane_fuzzer(fuzz_importreading
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_importreading.cpp
  ${CMAKE_SOURCE_DIR}/tags/ImportReading.cpp)
target_link_libraries(fuzz_importreading PRIVATE PkgConfig::TAGLIB)
