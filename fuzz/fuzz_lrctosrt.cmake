songvane_fuzzer(fuzz_lrctosrt
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_lrctosrt.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/LyricTextFormats.cpp)
