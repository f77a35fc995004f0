songvane_fuzzer(fuzz_readermessage
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_readermessage.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/MessageReader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaInfoMessage.cpp)
