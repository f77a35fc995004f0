# The answers' functions live beside the network code they are called from;
# only what is named in fuzz_sitereader.cpp runs.
songvane_fuzzer(fuzz_sitereader
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_sitereader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteAnswers.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Listings.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaHeaders.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/JsonValue.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteLink.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/SiteTable.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Files.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/LinkParser.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/EngineRunner.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/CookieDomain.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Subprocess.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/Log.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpProbe.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/HttpSettings.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/RangeReader.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaProbe.cpp
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaInfoMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderMessage.cpp
  ${CMAKE_SOURCE_DIR}/core/MessageReader.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderProcess.cpp
  ${CMAKE_SOURCE_DIR}/core/ReaderPool.cpp
  ${CMAKE_SOURCE_DIR}/core/ModuleDirectory.cpp)
find_package(Threads REQUIRED)
target_include_directories(fuzz_sitereader PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(fuzz_sitereader PRIVATE CURL::libcurl PkgConfig::PSL Threads::Threads ${CMAKE_DL_LIBS})
