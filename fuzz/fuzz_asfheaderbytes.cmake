songvane_fuzzer(fuzz_asfheaderbytes
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_asfheaderbytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/AsfHeaderBytes.cpp)
target_link_libraries(fuzz_asfheaderbytes PRIVATE PkgConfig::TAGLIB)
