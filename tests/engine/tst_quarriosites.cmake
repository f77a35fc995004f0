# Loads the download library with dlopen from the folder of the executable.
add_dependencies(${target} quarrioutil)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
