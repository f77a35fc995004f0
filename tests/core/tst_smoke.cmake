# Starts the built application against the development server's answers.
add_dependencies(${target} Songvane)
