songvane_fuzzer(fuzz_id3v2head
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_id3v2head.cpp
  ${SONGVANE_TAG_WRITER_SOURCES})
target_link_libraries(fuzz_id3v2head PRIVATE PkgConfig::TAGLIB)
