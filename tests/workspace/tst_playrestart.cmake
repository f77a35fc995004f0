# Both runs of the application get the development server's answers.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
