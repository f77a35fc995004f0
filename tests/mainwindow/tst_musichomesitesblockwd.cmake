# The development server's answer to the grid is checked against the grid.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
