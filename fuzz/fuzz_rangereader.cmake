songvane_fuzzer(fuzz_rangereader
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_rangereader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRangeServer.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/RangeReader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpSettings.cpp)
find_package(Threads REQUIRED)
target_link_libraries(fuzz_rangereader PRIVATE CURL::libcurl Threads::Threads)
