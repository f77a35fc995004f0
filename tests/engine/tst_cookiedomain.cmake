# The cookie domain is compiled in: the download library exports only its C functions.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/engine/quarrio/CookieDomain.cpp)
target_link_libraries(${target} PRIVATE PkgConfig::PSL)
