# The manifest comes from the development server's route through the real
# download library, loaded from the folder of the executable.
add_dependencies(${target} quarrioutil)
