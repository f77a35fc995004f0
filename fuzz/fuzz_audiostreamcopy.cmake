songvane_fuzzer(fuzz_audiostreamcopy
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_audiostreamcopy.cpp
  ${CMAKE_SOURCE_DIR}/workspace/player/AudioStreamCopy.cpp
  ${CMAKE_SOURCE_DIR}/core/WorkingFile.cpp)
target_link_libraries(fuzz_audiostreamcopy PRIVATE PkgConfig::FFMPEG)
