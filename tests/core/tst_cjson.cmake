# The fuzz cases hit a leak inside Qt's JSON parser (a duplicated key loses
# the value it replaces), which we cannot reach; leak checking is off here.
if(SONGVANE_SANITIZE STREQUAL "address")
  set(SONGVANE_TEST_EXTRA_ENV "ASAN_OPTIONS=detect_leaks=0")
endif()
