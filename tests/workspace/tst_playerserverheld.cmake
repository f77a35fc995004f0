# The sound server is held still for up to a minute, four times.
set(SONGVANE_TEST_TIMEOUT 900)
