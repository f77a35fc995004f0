# The exit step is of the base layer: its test links that alone.
set(SONGVANE_TEST_SUPPORT songvane_coretestsupport)
