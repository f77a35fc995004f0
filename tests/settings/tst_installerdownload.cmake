# The disk image comes from the development server's routes through the real
# download library, loaded from the folder of the executable.
add_dependencies(${target} quarrioutil)
