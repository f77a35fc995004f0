# Xvfb, openbox and the application started again for every case: the
# matching rounds import 200 songs each.
set(SONGVANE_TEST_TIMEOUT 900)
