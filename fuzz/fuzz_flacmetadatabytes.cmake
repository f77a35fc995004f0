songvane_fuzzer(fuzz_flacmetadatabytes
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_flacmetadatabytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/FlacMetadataBytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/FlacTagLibReading.cpp)
target_link_libraries(fuzz_flacmetadatabytes PRIVATE PkgConfig::TAGLIB)
