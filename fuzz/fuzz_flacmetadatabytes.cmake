songvane_fuzzer(fuzz_flacmetadatabytes
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_flacmetadatabytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacMetadataBytes.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/FlacTagLibReading.cpp)
target_link_libraries(fuzz_flacmetadatabytes PRIVATE PkgConfig::TAGLIB)
