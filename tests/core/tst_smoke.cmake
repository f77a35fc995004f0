# Starts the built application against the development server's answers.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
add_dependencies(${target} Songvane)
