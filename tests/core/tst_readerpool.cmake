# Runs the real reader and the misbehaving one (tests/support/FakeReader.cpp).
add_dependencies(${target} songvane-reader songvane-fakereader)
# The real reader reads a song whose tag it holds as some 600 MB, once for
# each of its requests and four times at once: on a machine loaded several
# times over that is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 900)
