# Runs the application binary built beside it.
add_dependencies(${target} Songvane)
