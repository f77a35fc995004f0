# The development server answers for the vendor's servers in its own
# process, outside the measured process trees.
add_dependencies(${target} songvane-devserver)
target_compile_definitions(${target} PRIVATE SONGVANE_DEVSERVER_BINARY="$<TARGET_FILE:songvane-devserver>")
