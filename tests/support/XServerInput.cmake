# A test that presses through the X server (tests/support/XServerInput.h),
# as a user's mouse does: its definitions and the X libraries they call.
find_package(X11 REQUIRED)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/XServerInput.cpp)
target_link_libraries(${target} PRIVATE Qt5::X11Extras X11::X11 X11::Xtst)
