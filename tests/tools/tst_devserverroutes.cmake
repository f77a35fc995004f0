# The development server's routes, answered by the same code the server runs.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
