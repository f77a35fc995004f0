songvane_fuzzer(fuzz_mp4tagbytes
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_mp4tagbytes.cpp
  ${CMAKE_SOURCE_DIR}/tags/Mp4TagBytes.cpp)
target_link_libraries(fuzz_mp4tagbytes PRIVATE PkgConfig::TAGLIB)
