songvane_fuzzer(fuzz_tagsplice
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_tagsplice.cpp
  ${CMAKE_SOURCE_DIR}/tags/AudioTagSplices.cpp
  ${SONGVANE_TAG_WRITER_SOURCES}
  ${CMAKE_SOURCE_DIR}/core/WorkingFile.cpp)
target_link_libraries(fuzz_tagsplice PRIVATE PkgConfig::TAGLIB)
