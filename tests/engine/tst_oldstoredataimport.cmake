# Media lengths come from the download library, loaded from the folder of the executable.
add_dependencies(${target} quarrioutil)
