songvane_fuzzer(fuzz_probeheaders
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_probeheaders.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Files.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpSettings.cpp
  ${CMAKE_SOURCE_DIR}/core/ModuleDirectory.cpp)
target_link_libraries(fuzz_probeheaders PRIVATE CURL::libcurl ${CMAKE_DL_LIBS})
