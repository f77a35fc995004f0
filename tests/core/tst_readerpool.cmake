# Runs the real reader and the misbehaving one (tests/support/FakeReader.cpp).
add_dependencies(${target} songvane-reader songvane-fakereader)
