songvane_fuzzer(fuzz_localmediainput
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_localmediainput.cpp)
target_link_libraries(fuzz_localmediainput PRIVATE PkgConfig::FFMPEG)
