# Many tests, each with a real web engine and page loads: more time.
set(SONGVANE_TEST_TIMEOUT 600)
