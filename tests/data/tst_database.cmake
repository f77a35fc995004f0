# The layering test: the database's test links the base layer alone
# (core/, data/ and platform/, with the fresh-home support). Every object of
# the base layer is linked in, not only those the test calls, so that a call
# from the base layer into a folder above it fails this link.
set(SONGVANE_TEST_SUPPORT songvane_coretestsupport)
if(NOT APPLE)
  target_link_libraries(${target} PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:songvane_core> -Wl,--no-whole-archive)
  add_dependencies(${target} songvane_core)
endif()
