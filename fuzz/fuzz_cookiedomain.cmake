songvane_fuzzer(fuzz_cookiedomain
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_cookiedomain.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/CookieDomain.cpp)
target_link_libraries(fuzz_cookiedomain PRIVATE PkgConfig::PSL)
