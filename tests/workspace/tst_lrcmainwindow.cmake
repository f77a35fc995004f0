# The development server's catalogue answers the real match; TagLib reads back what was written.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
