songvane_fuzzer(fuzz_creationtimetext
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_creationtimetext.cpp
  ${CMAKE_SOURCE_DIR}/data/CreationTimeText.cpp)
