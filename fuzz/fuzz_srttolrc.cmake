songvane_fuzzer(fuzz_srttolrc
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_srttolrc.cpp
  ${CMAKE_SOURCE_DIR}/lyrics/LyricTextFormats.cpp)
