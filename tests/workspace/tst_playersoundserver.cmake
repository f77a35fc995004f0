# The sound server is killed, ended, held still for seconds and started
# again, round after round.
set(SONGVANE_TEST_TIMEOUT 900)
