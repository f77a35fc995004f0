# Dozens of page loads in a real web engine, a fresh page for most rows: on
# a loaded machine that is past the usual five minutes.
set(SONGVANE_TEST_TIMEOUT 600)
