songvane_fuzzer(fuzz_audiocontainer
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_audiocontainer.cpp
  ${CMAKE_SOURCE_DIR}/tags/AudioContainer.cpp
  ${CMAKE_SOURCE_DIR}/core/RegularFile.cpp)
