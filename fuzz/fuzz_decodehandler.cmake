songvane_fuzzer(fuzz_decodehandler
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_decodehandler.cpp
  ${CMAKE_SOURCE_DIR}/reader/DecodeHandler.cpp
  ${CMAKE_SOURCE_DIR}/reader/ReaderChannel.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/MessageReader.cpp)
target_link_libraries(fuzz_decodehandler PRIVATE PkgConfig::FFMPEG)
