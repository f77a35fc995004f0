# The disk image comes from the development server's routes through the real
# download library, loaded from the folder of the executable.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/devserver/DevServerRoutes.cpp)
add_dependencies(${target} quarrioutil)
