# The sound server is killed, ended or loses its sink and comes back, round
# after round.
set(SONGVANE_TEST_TIMEOUT 900)
