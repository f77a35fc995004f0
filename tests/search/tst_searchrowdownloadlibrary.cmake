# Loads the download library from the folder of the executable.
add_dependencies(${target} quarrioutil)
