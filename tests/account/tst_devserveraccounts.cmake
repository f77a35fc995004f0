# The development server's routes, with its account server, answer the real client.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
