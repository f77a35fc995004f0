# Takes play lengths from the download library beside the executable.
add_dependencies(${target} quarrioutil)
