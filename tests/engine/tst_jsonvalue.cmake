# The JSON reader is compiled in: the download library exports only its C functions.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/engine/quarrio/JsonValue.cpp)
