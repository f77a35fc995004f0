# The answers' functions live beside the network code they are called from;
# only what is named in fuzz_sitereader.cpp runs.
include(${CMAKE_SOURCE_DIR}/engine/quarrio/SiteAnswerSources.cmake)
songvane_fuzzer(fuzz_sitereader
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_sitereader.cpp
  ${QUARRIO_SITE_ANSWER_SOURCES}
  ${CMAKE_SOURCE_DIR}/core/ReaderMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/MessageReader.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderProcess.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderPool.cpp
  ${CMAKE_SOURCE_DIR}/core/ModuleDirectory.cpp)
find_package(Threads REQUIRED)
target_include_directories(fuzz_sitereader PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(fuzz_sitereader PRIVATE CURL::libcurl PkgConfig::PSL Threads::Threads ${CMAKE_DL_LIBS})
