# What an executable compiles in to call the answers the library builds of
# the site engine's JSON directly (a test, a fuzz target): the library
# exports only its C functions. Those answers live beside the network code
# they are called from, which comes with them.
set(QUARRIO_SITE_ANSWER_SOURCES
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
  ${CMAKE_SOURCE_DIR}/engine/quarrio/MediaInfoMessage.cpp)
